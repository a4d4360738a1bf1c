// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/panes/actionpane.h"

#include <functional>

class QLineEdit;
class QPushButton;

/**
 * The "Import Log" pane: the user's handle on the log table. It holds no log
 * data; each button asks the main window for one thing:
 *
 * - Browse asks for an ADIF file, shows its path, and has the main window
 *   open it through the installed LogLoader.
 * - Check Log emits checkLog().
 * - Send Log, and Enter anywhere but on another button, emit sendLog();
 *   Enter in the path edit while it names another file than the open log
 *   opens that file instead (a user who typed a new path means that log).
 * - Show/Hide Details emits toggleDetails() with the pane's own details flag
 *   and then flips the flag, whatever the navigation bar has shown since.
 */
class ImportLogPane : public ActionPane {
    Q_OBJECT

public:
    /**
     * How the main window opens a log: it reads the file at
     * `path` into the table and returns true, or returns false, having loaded
     * and shown nothing, when the file cannot be opened (its status cannot
     * be read). On false the pane shows "Cannot open selected file" (caption
     * "ERROR", stop icon) and puts the focus on the path edit, as it does
     * when its own check of the chosen file fails. Messages about the file's
     * content ("No valid entries found") remain the loader's.
     */
    using LogLoader = std::function<bool(const QString &path)>;

    explicit ImportLogPane(QWidget *parent = nullptr);

    /// Without a loader, Browse still shows and checks the path but opens nothing.
    void setLogLoader(LogLoader loader);
    /// Asked before a log is opened whether the open one may be left; on
    /// false nothing is opened, shown or refused.
    void setLeaveCheck(std::function<bool()> mayLeave) { m_mayLeave = std::move(mayLeave); }

    void browse();
    /// Shows `path` in the path edit and opens it as Browse opens the file
    /// the user chose, refusing a path that does not exist the same way.
    void openLog(const QString &path);
    /// The value the next Show/Hide Details press sends; false at start.
    bool detailsFlag() const { return m_detailsFlag; }

signals:
    void checkLog();
    void sendLog();
    /// true: show the table in place of the full log; false: the full log.
    void toggleDetails(bool showTable);

protected:
    void enterPressed() override;

private:
    void toggleDetailsPressed();
    void refusePath();

    LogLoader m_loadLog;
    std::function<bool()> m_mayLeave;
    QString m_openedPath; ///< the path of the last log the loader took
    bool m_detailsFlag = false;
    QLineEdit *m_path;
    QPushButton *m_browse;
    QPushButton *m_checkLog;
    QPushButton *m_sendLog;
    QPushButton *m_details;
};
