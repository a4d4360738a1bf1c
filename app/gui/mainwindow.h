// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/commands.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <map>
#include <string_view>

class BriefLogDock;
class DesktopNotifier;
class ImportLogPane;
class LogView;
class NavigationBar;
class QslRoutePane;
class SendCardPane;
class ValidateUserPane;
class VerifyQsoPane;
class LogTable;
class QLabel;
class QProgressBar;
class QToolBar;
class ResponseLog;
class ServiceLink;
class SettingsStore;

/**
 * The program's only top-level window: the toolbar along the top, the status
 * bar along the bottom, the navigation bar on the left over the full height
 * between them, the brief log bar docked along the bottom right of it, and
 * the log view (the table or the full log) filling the rest.
 *
 * What the panes and the navigation bar ask of the window arrives at the
 * slots toggleDetails(), loadLog(), checkLog() and sendLog(). Every command
 * is a QAction reached by command(); updateCommandStates() applies the
 * enabled and ticked rules.
 *
 * The window shows a LogTable and talks to the service through a ServiceLink,
 * both made by its owner, which must outlive the window. The window reads
 * the settings for itself and its parts: at creation (readSettings(): the
 * window rectangle, the bars' sizes, the colours, the logs' appearance, the
 * Send pane's login) and after Preferences OK; it writes the bars' sizes at
 * close (writeSettings()) and the rectangle on Save Window Position.
 */
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    /// The navigation bar's folders, top to bottom.
    enum class Folder { Validate, Route, Verify, Send, Import };

    /// `settings` is read during construction only (the service link reads
    /// its own values before).
    MainWindow(LogTable &table, ServiceLink &serviceLink, const SettingsStore &settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    LogView *logView() const { return m_logView; }
    /// The log view's table.
    LogTable &table() const;
    ResponseLog *fullLog() const;
    ResponseLog *briefLog() const;
    BriefLogDock *briefBar() const { return m_briefBar; }
    NavigationBar *navigationBar() const { return m_navigationBar; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *command(Command id) const;

    /// Adds a line to the full log or the brief log. Texts are bytes, shown
    /// as UTF-8 when valid, else as Latin-1.
    void appendFullLog(std::string_view text);
    void appendBriefLog(std::string_view text);

    /// The five panes, each the page of its folder.
    ValidateUserPane *validatePane() const { return m_validatePane; }
    QslRoutePane *routePane() const { return m_routePane; }
    VerifyQsoPane *verifyPane() const { return m_verifyPane; }
    SendCardPane *sendPane() const { return m_sendPane; }
    ImportLogPane *importPane() const { return m_importPane; }

    /// The page a folder shows: its pane.
    QWidget *folderPage(Folder folder) const;

    /// The service bridge and the log sender: every pane's request and the
    /// batch upload go through it; the library is loaded on the first request.
    ServiceLink *serviceLink() const { return m_serviceLink; }
    /// Says on the desktop that a batch came to rest while the window was not active.
    DesktopNotifier *desktopNotifier() const { return m_notifier; }

    /// What the Preferences command runs after OK, in this order: the log
    /// view's settings (table colours, full log), the brief log's appearance,
    /// the Send pane's login, the service link's proxy settings and login.
    void reloadAfterPreferences();

    /// Writes the window's normal rectangle to the settings; the next start opens there.
    void saveWindowPosition();
    /// Deletes the stored rectangle; the next start lets the desktop place the window.
    void resetWindowPosition();

    /// Enables and ticks every command by the current state.
    void updateCommandStates();

    /**
     * Whether the open log may be closed or replaced: true at once when no
     * log is open or the table holds nothing unsaved (upload results, edits,
     * a batch under way);
     * otherwise asks "Save the log before closing?": Save runs Save Log As
     * and is true when the log was written, Discard is true, Cancel false.
     */
    bool mayLeaveLog();

public slots:
    /// True shows the table, false the full log.
    void toggleDetails(bool showTable);
    /**
     * Trims the path and reads its file status. Returns false,
     * having changed nothing and shown nothing, when the status cannot be
     * read (the caller tells the user, as the Import pane does). Otherwise
     * starts reading the file into the table and returns true; the log view
     * emits logLoaded() when the table is complete.
     */
    bool loadLog(const QString &path);
    /// Opens the Import Log folder and the log at `path` in its pane, as for
    /// a file named on the command line.
    void openLogInImportPane(const QString &path);
    /// Checks the open log (Check Log).
    void checkLog();
    /// Starts the batch upload (Send Log); nothing while a log is read.
    void sendLog();

protected:
    void closeEvent(QCloseEvent *event) override;
    /// A .adi or .adif file dragged onto the window opens as the log.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    void createCommands();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createBars();
    void createFolders();
    void connectServiceLink();
    void readSettings(const SettingsStore &store);
    /// What readSettings() and reloadAfterPreferences() share.
    void readAppearance(const SettingsStore &store);
    void writeSettings();
    void showLoading(bool loading);
    /// After a read: the title names the log, and the log joins the recent ones.
    void showLoadedLog();
    void fillRecentLogsMenu();
    void openRecentLog(const QString &path);
    void updateLockKeys();
    /// The Undo and Redo commands name the step they take back or do again.
    void updateUndoCommands();
    /// A batch came to rest: a desktop notification when the user looks elsewhere.
    void notifyBatchEnd(const QString &body);

    void repeat();
    void stop();
    void preferences();
    void about();

    LogView *m_logView = nullptr;
    /// Keyring notices given before the brief log existed.
    QStringList m_earlyNotices;
    BriefLogDock *m_briefBar = nullptr;
    NavigationBar *m_navigationBar = nullptr;
    ValidateUserPane *m_validatePane = nullptr;
    QslRoutePane *m_routePane = nullptr;
    VerifyQsoPane *m_verifyPane = nullptr;
    SendCardPane *m_sendPane = nullptr;
    ImportLogPane *m_importPane = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolBar *m_navigationHolder = nullptr;
    QMenu *m_recentLogsMenu = nullptr;
    QString m_readingPath; ///< the log being read, or read last
    int m_rowWithoutAnswer = 0; ///< the batch row whose exchange is ending without an answer
    QLabel *m_messagePane = nullptr;
    QLabel *m_capsPane = nullptr;
    QLabel *m_numPane = nullptr;
    QLabel *m_scrollPane = nullptr;
    QProgressBar *m_loadProgress = nullptr;
    QProgressBar *m_batchProgress = nullptr;
    ServiceLink *m_serviceLink;
    DesktopNotifier *m_notifier;
    std::map<Command, QAction *> m_commands;
};
