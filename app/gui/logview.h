// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/editcommands.h"
#include "core/logtable.h"
#include "widgets/logtablemodel.h"
#include "core/tableexport.h"

#include <QFrame>
#include <QString>

#include <memory>

class LogGrid;
class QMenu;
class QStackedLayout;
class ResponseLog;
class SettingsStore;
class TableHistory;

/**
 * The main area of the main window: the full response log and the grid of
 * the log table, one of them shown at a time over the whole area (the full
 * log from the start). It shows a LogTable it is given, takes the table's
 * colours and the full log's appearance from the settings it is handed, and
 * runs the reader and the checker on the table.
 *
 * Reading a log runs off the user-interface thread into a fresh table,
 * which takes the shown table's place when complete; meanwhile isLoading()
 * is true and nothing may act on the table (the main window locks its
 * commands and panes; the batch must wait for logLoaded()). A large log's
 * first FirstRecordsShown records are shown as soon as they are read, in a
 * table of their own, while the rest is read.
 */
class LogView : public QFrame {
    Q_OBJECT

public:
    /// More than a screen of rows, read before the rest of a log of at least FirstRecordsFileSize bytes.
    static constexpr std::size_t FirstRecordsShown = 1000;
    static constexpr qint64 FirstRecordsFileSize = qint64{2} << 20;

    /// `table` must outlive the view.
    explicit LogView(LogTable &table, QWidget *parent = nullptr);
    ~LogView() override;

    LogTable &table() { return m_table; }
    const LogTable &table() const { return m_table; }
    LogTableModel *model() const { return m_model.get(); }
    LogGrid *grid() const { return m_grid; }
    ResponseLog *fullLog() const { return m_fullLog; }
    /// The undo history of the table: cell edits, editing commands and Check
    /// Log are recorded by the view; opening a log clears it, Save Log As
    /// marks it saved.
    TableHistory *history() const { return m_history; }

    /// True shows the table in place of the full log, false the full log.
    void showTable(bool show);
    bool isTableShown() const;

    /// Applies the grid colours and the full log's appearance the store
    /// holds (the full log's background is FullWindow). Colours start from
    /// their defaults; the full log keeps what the store does not hold.
    void readSettings(const SettingsStore &store);

    /// Starts reading an ADIF file into the table (see the class comment).
    /// Its messages are shown when the read is complete. Does nothing while
    /// a read runs.
    void openLog(const QString &path);
    bool isLoading() const { return m_loading != nullptr; }
    /// Blocks until a running read has ended and its table is shown.
    void finishLoading();

    /// Checks the open log, colouring its cells; messages are shown as boxes.
    /// A check that ran ends with checked() and its summary.
    void checkLog();

    /// SaveSucceeded, SaveFailed, SaveUndelivered: asks for a file and
    /// appends the group's rows to it as ADIF records.
    void saveGroup(ExportGroup group);

    /// Asks for a file and writes the whole table there as an ADIF log of its
    /// own (see logFileText): a new file, or an existing one replaced whole
    /// once the dialog has asked. Says where it went, or why it did not.
    /// True when the log was written.
    bool saveLogAs();

    /**
     * The context menu of a right-click on a table cell (row 0 is the
     * header row), each item running its editing command on that cell; null
     * when the position is not a cell. The caller owns the menu.
     */
    QMenu *contextMenu(int row, int column);

signals:
    void loadingChanged(bool loading);
    /// A read has ended and its table (empty on failure) is shown.
    void logLoaded();
    /// Check Log ran; `summary` counts its verdicts ("Checked 10 rows: ...").
    void checked(const QString &summary);
    /// Save Log As wrote the whole table to `path`.
    void logSaved(const QString &path);

private:
    struct Loading;

    void completeLoad();
    void showFirstRecords(unsigned load, LogTable::Builder &&firstRecords);
    void showContextMenu(int row, int column, const QPoint &globalPos);

    QStackedLayout *m_stack;
    ResponseLog *m_fullLog;
    LogTable &m_table;
    std::unique_ptr<LogTableModel> m_model;
    LogGrid *m_grid;
    TableHistory *m_history;

    std::unique_ptr<Loading> m_loading;
    unsigned m_loads = 0; // loads started, so that a late word from an ended one is known
};
