// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow.h"

#include "gui/recentfiles.h"
#include "gui/tablehistory.h"
#include "widgets/messageboxes.h"

#include "core/adifreader.h"
#include "gui/aboutdialog.h"
#include "gui/brieflogdock.h"
#include "gui/desktopnotifier.h"
#include "widgets/bytetext.h"
#include "resources/icons.h"
#include "gui/panes/importlogpane.h"
#include "gui/lockkeys.h"
#include "widgets/loggrid.h"
#include "gui/logview.h"
#include "widgets/navigationbar.h"
#include "gui/navigationholder.h"
#include "gui/preferencesdialog.h"
#include "widgets/responselog.h"
#include "gui/panes/qslroutepane.h"
#include "gui/panes/sendcardpane.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"
#include <telvane/telvane.h>
#include "core/usermessage.h"
#include "gui/panes/validateuserpane.h"
#include "gui/panes/verifyqsopane.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

// Builds the main window around a LogView and carries commands, dropped files and service signals
// between the view, the panes and the service link. Each entry of the command table becomes one
// QAction in m_commands, shared by menus and toolbar, so a change of its state shows in both. Logs
// are opened through the import pane, which has loadLog() as its loader; the view's loadingChanged
// and logLoaded then lock the window, unlock it and set its title. Commands are created before the
// menus and bars that look them up, and settings are read once the widgets they touch exist.
struct FolderInfo {
    MainWindow::Folder folder;
    const char *caption;
    const char *icon;
    const char *group;
    Command open; ///< the Navigate menu's command that opens the folder
};

// createCommands(), createMenus() and createFolders() all loop over this table, so a row's place
// decides its shortcut, its menu position and its place in the navigation bar together.
constexpr FolderInfo Folders[] = {
    {MainWindow::Folder::Validate, "Validate User", "validate-user", "User Data:", Command::OpenValidateUser},
    {MainWindow::Folder::Route, "Get QSL Route", "qsl-route", "User Data:", Command::OpenQslRoute},
    {MainWindow::Folder::Verify, "Verify QSO", "verify-qso", "QSO Data:", Command::OpenVerifyQso},
    {MainWindow::Folder::Send, "Send Kardo", "send-card", "QSO Data:", Command::OpenSendCard},
    {MainWindow::Folder::Import, "Import Log", "import-log", "ADIF Log:", Command::OpenImportLog},
};
// Folder is also the navigation bar's index of the folder.
static_assert([] {
    // A row out of step stops the build: with Route in row 2, its value 1 would differ from the
    // index 2.
    for (std::size_t i = 0; i < std::size(Folders); ++i)
        if (std::size_t(Folders[i].folder) != i)
            return false;
    return true;
}());

/// The pane inside a scroll area of the folder, so that a folder too low for
/// it (a small screen, a large scale factor) scrolls instead of hiding its
/// buttons.
QScrollArea *scrollable(QWidget *pane)
{
    // Created without a parent, for the navigation bar to take in; the area in turn takes
    // ownership of the pane. folderPage() undoes this wrapping for callers that want the pane
    // itself.
    auto *area = new QScrollArea;
    area->setObjectName(pane->objectName() + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(pane);
    // Tab goes to the pane's controls, not to the area (which still scrolls
    // to the focused control).
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

/// `rect` moved and shrunk as little as needed to lie inside `available`.
QRect fittedInto(QRect rect, const QRect &available)
{
    // The size has to be bounded first: with a rectangle larger than `available`, the upper limits
    // below would lie under the lower ones, which std::clamp does not allow.
    rect.setSize(rect.size().boundedTo(available.size()));
    // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a rectangle
    // 1024 wide may start at 1919 - 1024 + 1 = 896 at most; one starting at 1200 is moved to 896
    // and ends at 1919.
    rect.moveLeft(std::clamp(rect.left(), available.left(), available.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), available.top(), available.bottom() - rect.height() + 1));
    return rect;
}

// The size the window opens at when no rectangle is stored; the desktop places it.
constexpr QSize DefaultWindowSize(1024, 720);
// The lock keys are polled, so a pane can trail its key by about a quarter of a second.
constexpr int LockKeyPollMs = 250;

} // namespace

// The table and the service link are borrowed, not owned: both must outlive the window.
MainWindow::MainWindow(LogTable &table, ServiceLink &serviceLink, const SettingsStore &settings, QWidget *parent)
    : QMainWindow(parent), m_serviceLink(&serviceLink), m_notifier(new DesktopNotifier(this))
{
    // Where the password went when the desktop keyring was not there; set
    // first, so that nothing the window makes can miss it.
    SettingsStore::setKeyringNotice([this](const QString &sentence) {
        // Until createBars() has made the brief log there is nowhere to write, so sentences wait
        // in m_earlyNotices and the constructor appends them once the settings are read.
        if (m_briefBar)
            briefLog()->appendLine(sentence);
        else
            m_earlyNotices << sentence;
    });
    m_logView = new LogView(table, this);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(textFromBytes(ApplicationTitle));
    setWindowIcon(Icons::application());
    setDockOptions(QMainWindow::AnimatedDocks);

    setCentralWidget(m_logView);
    // The window passes the keyboard focus on to the log view.
    setFocusProxy(m_logView);
    createCommands();
    createMenus();
    createToolBar();
    createStatusBar();
    createBars();
    createFolders();
    connectServiceLink();
    readSettings(settings);
    for (const QString &sentence : std::exchange(m_earlyNotices, {}))
        briefLog()->appendLine(sentence);
    // Said once, when the window has come up: a settings or key file that
    // another user could have written is not used.
    if (const QStringList problems = SettingsStore::trustProblems(); !problems.isEmpty()) {
        // A zero timer fires only once the event loop runs, so the box does not hold up the
        // constructor. The list is captured by value because the local one is gone by then.
        QTimer::singleShot(0, this, [this, problems] {
            MessageBoxes::show(this, problems.join(QLatin1Char('\n')), textFromBytes(ApplicationTitle),
                               MessageIcon::Warning);
        });
    }

    connect(m_logView, &LogView::loadingChanged, this, &MainWindow::showLoading);
    connect(m_logView, &LogView::logLoaded, this, &MainWindow::showLoadedLog);
    setAcceptDrops(true);
    for (ResponseLog *log : {fullLog(), briefLog()}) {
        log->setSaveFolder(RecentFiles::lastFolder(RecentFiles::Kind::Text));
        // Both logs share one folder: a save from either is remembered and sets the starting
        // folder of the other too.
        connect(log, &ResponseLog::saved, this, [this](const QString &path) {
            RecentFiles::rememberFolder(RecentFiles::Kind::Text, path);
            for (ResponseLog *each : {fullLog(), briefLog()})
                each->setSaveFolder(QFileInfo(path).absolutePath());
        });
    }
    connect(m_logView, &LogView::logSaved, this, [this](const QString &path) {
        m_messagePane->setText(tr("Log saved to %1").arg(QDir::toNativeSeparators(path)));
    });
    connect(m_logView, &LogView::checked, this, [this](const QString &summary) {
        m_messagePane->setText(summary);
        briefLog()->appendLine(summary);
    });
    // Comes last because it reads the view, both bars, the status bar and the recent logs menu,
    // which must all exist.
    updateCommandStates();
}

MainWindow::~MainWindow()
{
    // The notice is a static setting that captures this window; left in place, it would be called
    // on a destroyed object.
    SettingsStore::setKeyringNotice(nullptr);
    // The bars report their hiding while the window is torn down, after the
    // commands are gone.
    disconnect(m_briefBar, nullptr, this, nullptr);
    disconnect(m_toolBar, nullptr, this, nullptr);
}

LogTable &MainWindow::table() const
{
    return m_logView->table();
}

ResponseLog *MainWindow::fullLog() const
{
    return m_logView->fullLog();
}

ResponseLog *MainWindow::briefLog() const
{
    return m_briefBar->log();
}

// Gives null for an id that has no row in commandTable(). The callers here use the result without
// a test, so each Command they name needs its row.
QAction *MainWindow::command(Command id) const
{
    auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second;
}

void MainWindow::appendFullLog(std::string_view text)
{
    fullLog()->appendLine(textFromBytes(text));
}

void MainWindow::appendBriefLog(std::string_view text)
{
    briefLog()->appendLine(textFromBytes(text));
}

void MainWindow::readSettings(const SettingsStore &store)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> stored = store.readWindowRect();
    if (stored && stored->isValid()) {
        // A rectangle stored on a larger screen, or at a smaller scale
        // factor, is shrunk to the screen it opens on, so that the status bar
        // stays in reach; one that fits is put back where it was.
        const QScreen *target = QGuiApplication::screenAt(stored->center());
        // The stored centre may lie on no present screen, for example after a monitor was
        // unplugged; the primary screen then gives the limits. With no screen at all, the
        // rectangle is used as stored.
        if (!target)
            target = screen;
        const bool tooLarge = target && (stored->width() > target->availableGeometry().width()
                                         || stored->height() > target->availableGeometry().height());
        // With 1920 x 1040 available, a stored 2560 x 1400 becomes 1920 x 1040 and fills the area.
        // Being too large in one direction is enough to have the rectangle fitted.
        setGeometry(tooLarge ? fittedInto(*stored, target->availableGeometry()) : *stored);
    } else {
        QSize size = DefaultWindowSize;
        // On a screen with 1366 x 700 available, the default 1024 x 720 becomes 1024 x 700.
        if (screen)
            size = size.boundedTo(screen->availableSize());
        resize(size);
    }

    // A width wider than all screens together (a damaged store) would put the
    // splitter out of reach for good, with no way back in the program: such a
    // width counts as absent.
    const int width = store.read(Setting::NavigationBarWidth);
    // Two screens of 1920 side by side span 3840: a stored 5000 is replaced by the default width,
    // while 3840 itself is still accepted.
    m_navigationBar->setBarWidth(screen && width > screen->virtualGeometry().width() ? NavigationBar::DefaultWidth
                                                                                     : width);
    // A stored height below the minimum is raised to it, so the brief log cannot come up too low
    // to use.
    m_briefBar->setDockedHeight(std::max(store.read(Setting::BriefBarHeight), Setting::BriefBarMinimumHeight));

    readAppearance(store);
}

// The part of the settings that can be applied again to a running window. reloadAfterPreferences()
// calls it alone, so accepting the preferences moves neither the window nor the bars.
void MainWindow::readAppearance(const SettingsStore &store)
{
    m_logView->readSettings(store);
    m_briefBar->readAppearance(store);
    m_sendPane->readLogin(store);
}

// Called when the window closes, and stores only the sizes of the two bars. The window's rectangle
// is written by saveWindowPosition() alone, at the user's command.
void MainWindow::writeSettings()
{
    SettingsStore store = SettingsStore::openOrCreate();
    store.writeNumber(Setting::BriefBarHeight.name, m_briefBar->dockedHeight());
    store.writeNumber(Setting::NavigationBarWidth.name, m_navigationBar->barWidth());
}

void MainWindow::createCommands()
{
    for (const CommandInfo &info : commandTable()) {
        auto *action = new QAction(QString::fromLatin1(info.text), this);
        action->setObjectName(QLatin1String(info.objectName));
        action->setStatusTip(QString::fromLatin1(info.prompt));
        // Tests for an empty text, not for a null pointer, so the table must give "" where a
        // command has no tip or icon. Without a tip of its own, a QAction uses its menu text.
        if (*info.tip)
            action->setToolTip(QString::fromLatin1(info.tip));
        if (*info.icon)
            action->setIcon(Icons::named(info.icon));
        action->setCheckable(info.checkable);
        m_commands[info.command] = action;
    }

    // Looks the action up at once, so it can be used only after the loop above has filled
    // m_commands. The window is the connection's context, so no slot runs after it is gone.
    auto on = [this](Command id, auto &&slot) { connect(command(id), &QAction::triggered, this, slot); };
    on(Command::OpenLog, [this] {
        m_navigationBar->openFolder(int(Folder::Import));
        toggleDetails(true);
        m_importPane->browse();
    });
    on(Command::SaveLogAs, [this] { m_logView->saveLogAs(); });
    // The desktop's standard keys, and the usual ones where its theme names none.
    const auto standardKeys = [](QKeySequence::StandardKey key, QKeySequence usual) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        return keys.isEmpty() ? QList<QKeySequence>{usual} : keys;
    };
    command(Command::SaveLogAs)->setShortcuts(standardKeys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    command(Command::OpenLog)->setShortcuts(standardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    command(Command::Exit)->setShortcuts(standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    command(Command::About)->setShortcut(QKeySequence(Qt::Key_F1));
    on(Command::SaveFullLog, [this] { fullLog()->saveLog(); });
    on(Command::SaveBriefLog, [this] { briefLog()->saveLog(); });
    on(Command::SaveSucceeded, [this] { m_logView->saveGroup(ExportGroup::Succeeded); });
    on(Command::SaveFailed, [this] { m_logView->saveGroup(ExportGroup::Failed); });
    on(Command::SaveUndelivered, [this] { m_logView->saveGroup(ExportGroup::Undelivered); });
    on(Command::Exit, [this] { close(); });
    // Tested here as well as in updateUndoCommands(): undoing during a read would change rows that
    // are about to be replaced.
    on(Command::Undo, [this] {
        if (!m_logView->isLoading())
            m_logView->history()->undo();
    });
    on(Command::Redo, [this] {
        if (!m_logView->isLoading())
            m_logView->history()->redo();
    });
    command(Command::Undo)->setShortcuts(QKeySequence::Undo);
    command(Command::Redo)->setShortcuts(QKeySequence::Redo);
    connect(m_logView->history(), &TableHistory::changed, this, &MainWindow::updateUndoCommands);
    // The signal reports later changes only; this call sets the first state and text.
    updateUndoCommands();
    on(Command::CopyFullLog, [this] { fullLog()->copyLog(); });
    on(Command::CopyBriefLog, [this] { briefLog()->copyLog(); });
    on(Command::ClearFullLog, [this] { fullLog()->clearLog(); });
    on(Command::ClearBriefLog, [this] { briefLog()->clearLog(); });
    on(Command::ToggleToolbar, [this] {
        // isHidden() is the bar's own flag. isVisible() would also be false whenever the window
        // itself is not shown, and the toggle would then go the wrong way.
        m_toolBar->setVisible(m_toolBar->isHidden());
        updateCommandStates();
    });
    on(Command::ToggleStatusBar, [this] {
        statusBar()->setVisible(statusBar()->isHidden());
        updateCommandStates();
    });
    on(Command::ToggleResponseBar, [this] {
        m_briefBar->setVisible(m_briefBar->isHidden());
        updateCommandStates();
    });
    on(Command::Repeat, [this] { repeat(); });
    on(Command::Stop, [this] { stop(); });
    on(Command::SaveWindowPosition, [this] { saveWindowPosition(); });
    on(Command::ResetWindowPosition, [this] { resetWindowPosition(); });
    on(Command::Preferences, [this] { preferences(); });
    on(Command::About, [this] { about(); });
    // Ctrl+1 to Ctrl+5 open the folders top to bottom, as their buttons do.
    for (const FolderInfo &info : Folders) {
        const int folder = int(info.folder);
        // Folder values start at 0 and the digit keys follow one another: Verify is 2, Key_1 + 2
        // is Key_3, so it opens with Ctrl+3.
        command(info.open)->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + folder))));
        on(info.open, [this, folder] { m_navigationBar->activateFolder(folder); });
    }
}

void MainWindow::createMenus()
{
    auto add = [this](QMenu *menu, Command id) { menu->addAction(command(id)); };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, Command::OpenLog);
    m_recentLogsMenu = file->addMenu(QStringLiteral("Recent Logs"));
    m_recentLogsMenu->setObjectName(QStringLiteral("recentLogsMenu"));
    // Filled each time it opens, so logs added or removed since then need no update here.
    connect(m_recentLogsMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentLogsMenu);
    add(file, Command::SaveLogAs);
    file->addSeparator();
    add(file, Command::SaveFullLog);
    add(file, Command::SaveBriefLog);
    QMenu *table = file->addMenu(QStringLiteral("Save Kardo Table"));
    table->setObjectName(QStringLiteral("saveKardoTableMenu"));
    add(table, Command::SaveSucceeded);
    add(table, Command::SaveFailed);
    add(table, Command::SaveUndelivered);
    file->addSeparator();
    add(file, Command::Exit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, Command::Undo);
    add(edit, Command::Redo);
    edit->addSeparator();
    add(edit, Command::CopyFullLog);
    add(edit, Command::CopyBriefLog);
    edit->addSeparator();
    add(edit, Command::ClearFullLog);
    add(edit, Command::ClearBriefLog);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, Command::ToggleToolbar);
    add(view, Command::ToggleStatusBar);
    view->addSeparator();
    add(view, Command::ToggleResponseBar);

    QMenu *navigate = menuBar()->addMenu(QStringLiteral("&Navigate"));
    add(navigate, Command::Repeat);
    add(navigate, Command::Stop);
    navigate->addSeparator();
    for (const FolderInfo &info : Folders)
        add(navigate, info.open);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    add(settings, Command::SaveWindowPosition);
    add(settings, Command::ResetWindowPosition);
    settings->addSeparator();
    add(settings, Command::Preferences);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, Command::About);

    // States are derived again just before a menu opens, which covers changes that did not call
    // updateCommandStates() themselves. The recent logs menu is left out because it has its own
    // handler.
    for (QMenu *menu : {file, table, edit, view, navigate, settings, help})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommandStates);
}

void MainWindow::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_toolBar->setFloatable(false);
    m_toolBar->addAction(command(Command::SaveBriefLog));
    m_toolBar->addSeparator();
    m_toolBar->addAction(command(Command::Repeat));
    m_toolBar->addAction(command(Command::Stop));
    m_toolBar->addSeparator();
    m_toolBar->addAction(command(Command::Preferences));
    m_toolBar->addSeparator();
    m_toolBar->addAction(command(Command::About));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Keeps the View menu's check mark right when the bar is shown or hidden by something other
    // than its command.
    connect(m_toolBar, &QToolBar::visibilityChanged, this, &MainWindow::updateCommandStates);
}

void MainWindow::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    // A normal widget: the bar hides it while it shows a prompt, so "Ready"
    // comes back by itself when the pointer leaves a command.
    m_messagePane = new QLabel(QStringLiteral("Ready"), bar);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    m_messagePane->setAccessibleName(QStringLiteral("Status"));
    // The stretch of 1 gives this pane the spare width, since the progress bars beside it have
    // none.
    bar->addWidget(m_messagePane, 1);

    m_loadProgress = new QProgressBar(bar);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    m_loadProgress->setAccessibleName(QStringLiteral("Reading the log"));
    // Equal limits make a busy indicator without a percentage; the view reports only that a read
    // starts and ends, not how far it is.
    m_loadProgress->setRange(0, 0);
    m_loadProgress->setMaximumWidth(160);
    m_loadProgress->hide();
    bar->addWidget(m_loadProgress);

    auto lockPane = [bar](const char *name, const QString &text, const QString &accessibleName) {
        auto *pane = new QLabel(bar);
        pane->setObjectName(QLatin1String(name));
        pane->setAccessibleName(accessibleName);
        pane->setAlignment(Qt::AlignCenter);
        // Measured with the text although the label starts empty, so the status bar does not shift
        // when a key is switched. The 12 pixels leave room around the text.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Permanent widgets stay at the right end and are not covered by temporary prompts.
        bar->addPermanentWidget(pane);
        return pane;
    };
    m_capsPane = lockPane("capsPane", QStringLiteral("CAP"), QStringLiteral("Caps Lock"));
    m_numPane = lockPane("numPane", QStringLiteral("NUM"), QStringLiteral("Num Lock"));
    m_scrollPane = lockPane("scrollPane", QStringLiteral("SCRL"), QStringLiteral("Scroll Lock"));
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &MainWindow::updateLockKeys);
    poll->start(LockKeyPollMs);
    // Fills the panes at once instead of after the first interval.
    updateLockKeys();
}

void MainWindow::updateLockKeys()
{
    // Where the lock keys cannot be read, all three count as off and the panes stay blank.
    const LockKeys keys = readLockKeys().value_or(LockKeys{});
    const auto show = [](QLabel *pane, bool on, const QString &text) {
        pane->setText(on ? text : QString());
        // A screen reader hears the key's state, not an empty label.
        const QString state = on ? QStringLiteral("on") : QStringLiteral("off");
        // Written only on a change: the timer comes by four times a second, and repeated writes
        // could make a screen reader announce the same state again.
        if (pane->accessibleDescription() != state)
            pane->setAccessibleDescription(state);
    };
    show(m_capsPane, keys.caps, QStringLiteral("CAP"));
    show(m_numPane, keys.num, QStringLiteral("NUM"));
    show(m_scrollPane, keys.scroll, QStringLiteral("SCRL"));
}

void MainWindow::createBars()
{
    m_briefBar = new BriefLogDock(this);
    connect(m_briefBar, &QDockWidget::visibilityChanged, this, &MainWindow::updateCommandStates);

    // The navigation bar is a fixed part of the frame, not a dock: a toolbar
    // area spans the full height between the toolbar and the status bar, and
    // the bottom dock area keeps to its right.
    m_navigationBar = new NavigationBar(this);
    m_navigationHolder = new NavigationHolder(QStringLiteral("Navigation"), m_navigationBar, this);
    m_navigationHolder->setObjectName(QStringLiteral("navigationHolder"));
    m_navigationHolder->setMovable(false);
    m_navigationHolder->setFloatable(false);
    m_navigationHolder->setAllowedAreas(Qt::LeftToolBarArea);
    m_navigationHolder->setContentsMargins(0, 0, 0, 0);
    m_navigationHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_navigationHolder->layout()->setSpacing(0);
    m_navigationHolder->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; margin: 0px; spacing: 0px; }"));
    m_navigationHolder->addWidget(m_navigationBar);
    // Keeps the entry that would hide the navigation bar out of sight in menus that show this
    // action.
    m_navigationHolder->toggleViewAction()->setVisible(false);
    addToolBar(Qt::LeftToolBarArea, m_navigationHolder);

    addDockWidget(Qt::BottomDockWidgetArea, m_briefBar);
}

void MainWindow::createFolders()
{
    m_validatePane = new ValidateUserPane;
    m_routePane = new QslRoutePane;
    m_verifyPane = new VerifyQsoPane;
    m_sendPane = new SendCardPane;
    m_importPane = new ImportLogPane;
    // at() below throws for a folder missing from this map, so a new Folder needs an entry here as
    // well as a row in Folders.
    const std::map<Folder, QWidget *> panes{
        {Folder::Validate, m_validatePane}, {Folder::Route, m_routePane}, {Folder::Verify, m_verifyPane},
        {Folder::Send, m_sendPane}, {Folder::Import, m_importPane}};
    for (const FolderInfo &info : Folders) {
        QWidget *page = panes.at(info.folder);
        // Keep these three calls together and in this order: the group and the item are added
        // without naming the folder they belong to.
        m_navigationBar->addFolder(QString::fromLatin1(info.caption), Icons::named(info.icon));
        m_navigationBar->addGroup(QString::fromLatin1(info.group));
        m_navigationBar->addItem(scrollable(page));
    }
    // Opening Import Log shows the table, any other folder the full log.
    connect(m_navigationBar, &NavigationBar::folderClicked, this,
            [this](int folder) { toggleDetails(Folder(folder) == Folder::Import); });

    // These two are callbacks rather than signals because the pane needs an answer: whether a read
    // was started, and whether the present log may be left.
    m_importPane->setLogLoader([this](const QString &path) { return loadLog(path); });
    m_importPane->setLeaveCheck([this] { return mayLeaveLog(); });
    connect(m_importPane, &ImportLogPane::checkLog, this, &MainWindow::checkLog);
    connect(m_importPane, &ImportLogPane::sendLog, this, &MainWindow::sendLog);
    connect(m_importPane, &ImportLogPane::toggleDetails, this, &MainWindow::toggleDetails);
}

// Gives the pane and not the scroll area that scrollable() put around it, or null when the folder
// has no window.
QWidget *MainWindow::folderPage(Folder folder) const
{
    const std::vector<QWidget *> windows = m_navigationBar->folderWindows(int(folder));
    if (windows.empty())
        return nullptr;
    auto *area = qobject_cast<QScrollArea *>(windows.front());
    return area ? area->widget() : windows.front();
}

// Works out every state from the widgets themselves and keeps none of its own, so it may be called
// at any time and any number of times once they exist. Undo and Redo are handled by
// updateUndoCommands().
void MainWindow::updateCommandStates()
{
    const bool tableShown = m_logView->isTableShown();
    // The three group exports work on the table's rows and are offered only while the table is in
    // view.
    for (Command id : {Command::SaveSucceeded, Command::SaveFailed, Command::SaveUndelivered})
        command(id)->setEnabled(tableShown);
    command(Command::SaveBriefLog)->setEnabled(!m_briefBar->isHidden());
    command(Command::SaveLogAs)->setEnabled(table().isLogOpen() && !m_logView->isLoading());
    m_recentLogsMenu->setEnabled(!RecentFiles::recentLogs().isEmpty());
    command(Command::ToggleToolbar)->setChecked(!m_toolBar->isHidden());
    command(Command::ToggleStatusBar)->setChecked(!statusBar()->isHidden());
    command(Command::ToggleResponseBar)->setChecked(!m_briefBar->isHidden());
}

void MainWindow::updateUndoCommands()
{
    const TableHistory *history = m_logView->history();
    QUndoStack *stack = m_logView->history()->stack();
    const bool loading = m_logView->isLoading();
    command(Command::Undo)->setEnabled(history->canUndo() && !loading);
    command(Command::Redo)->setEnabled(history->canRedo() && !loading);
    // The text names the step, for example "Undo Check Log", and falls back to plain "Undo" when
    // there is none. During a read the step's name stays but the command is disabled.
    command(Command::Undo)->setText(history->canUndo() ? tr("Undo %1").arg(stack->undoText()) : tr("Undo"));
    command(Command::Redo)->setText(history->canRedo() ? tr("Redo %1").arg(stack->redoText()) : tr("Redo"));
}

void MainWindow::toggleDetails(bool showTable)
{
    m_logView->showTable(showTable);
    updateCommandStates();
}

// Returns false when no file path can be made of `path`, and nothing is started then. True means
// only that the path was handed to the view; the result comes later through showLoadedLog().
bool MainWindow::loadLog(const QString &path)
{
    const std::optional<std::string> file = logFilePath(QFile::encodeName(path).toStdString());
    if (!file)
        return false;
    // Kept in a member because the title and the recent logs need it when the read has ended.
    m_readingPath = QFile::decodeName(QByteArray::fromStdString(*file));
    m_logView->openLog(m_readingPath);
    return true;
}

void MainWindow::showLoadedLog()
{
    const QString title = textFromBytes(ApplicationTitle);
    if (!table().isLogOpen()) {
        setWindowTitle(title);
        return;
    }
    // For /home/op/june.adi the title starts with "june.adi - ", followed by the program's own
    // title.
    setWindowTitle(QFileInfo(m_readingPath).fileName() + QStringLiteral(" - ") + title);
    RecentFiles::addRecentLog(m_readingPath);
    updateCommandStates();
}

void MainWindow::fillRecentLogsMenu()
{
    m_recentLogsMenu->clear();
    for (const QString &path : RecentFiles::recentLogs()) {
        QAction *entry = m_recentLogsMenu->addAction(QDir::toNativeSeparators(path));
        // The path is captured by value, since the entry is triggered after this loop has ended.
        connect(entry, &QAction::triggered, this, [this, path] { openRecentLog(path); });
    }
}

void MainWindow::openRecentLog(const QString &path)
{
    // Also true for a directory that now bears the name, so that entry is dropped as well.
    if (!QFileInfo(path).isFile()) {
        RecentFiles::removeRecentLog(path);
        // Removing the last entry leaves the list empty, and this then disables its menu.
        updateCommandStates();
        MessageBoxes::show(this, tr("The log %1 is no longer there; it was taken off the recent logs.")
                                     .arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("ERROR"), MessageIcon::Stop);
        return;
    }
    openLogInImportPane(path);
}

namespace {

/// The one local .adi or .adif file a drag carries, or empty.
QString draggedLog(const QMimeData *data)
{
    // The tests run left to right, so front() is reached only when there is exactly one URL.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    // Lower case lets JUNE.ADI through. suffix() takes what follows the last dot, so june.adi.gz
    // gives "gz" and is refused.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("adi") || suffix == QLatin1String("adif") ? path : QString();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_logView->isLoading() && !draggedLog(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = draggedLog(event->mimeData());
    // Tested again, because a read may have started since the drag entered the window.
    if (path.isEmpty() || m_logView->isLoading())
        return;
    event->acceptProposedAction();
    openLogInImportPane(path);
}

void MainWindow::openLogInImportPane(const QString &path)
{
    // As a click on the folder's button: the folder opens and the table shows.
    m_navigationBar->openFolder(int(Folder::Import));
    toggleDetails(true);
    m_importPane->openLog(path);
}

void MainWindow::checkLog()
{
    m_logView->checkLog();
}

void MainWindow::sendLog()
{
    if (m_logView->isLoading())
        return;
    // The marks of the batch become one undo step when it comes to rest.
    m_logView->history()->beginCapture(tr("Send Log"));
    // Started after the capture is opened, so that even the first row's marks fall inside it.
    // batchFinished or rowNotAnswered closes the capture.
    m_serviceLink->sendLog();
}

// Sends again from the request pane that is in view. The import pane is not in the list, so with
// its folder open nothing is sent.
void MainWindow::repeat()
{
    for (RequestPane *pane : std::initializer_list<RequestPane *>{m_validatePane, m_routePane, m_verifyPane, m_sendPane}) {
        if (pane->isVisible()) {
            pane->sendRequest();
            return;
        }
    }
}

void MainWindow::stop()
{
    m_serviceLink->stop();
}

void MainWindow::connectServiceLink()
{
    connect(m_serviceLink, &ServiceLink::fullLogText, this,
            [this](const QByteArray &text) { appendFullLog(std::string_view(text.constData(), text.size())); });
    connect(m_serviceLink, &ServiceLink::briefLogText, this,
            [this](const QByteArray &text) { appendBriefLog(std::string_view(text.constData(), text.size())); });
    for (RequestPane *pane : std::initializer_list<RequestPane *>{m_validatePane, m_routePane, m_verifyPane, m_sendPane})
        connect(pane, &RequestPane::requestPacket, m_serviceLink, &ServiceLink::sendPacket);

    m_batchProgress = new QProgressBar(statusBar());
    m_batchProgress->setObjectName(QStringLiteral("batchProgress"));
    m_batchProgress->setAccessibleName(QStringLiteral("Upload progress"));
    m_batchProgress->setMaximumWidth(160);
    m_batchProgress->hide();
    statusBar()->addWidget(m_batchProgress);
    connect(m_serviceLink, &ServiceLink::batchProgress, this, [this](int row, int rowCount) {
        m_messagePane->setText(tr("row %1 of %2").arg(row).arg(rowCount));
        // Rows count from 1, so at row 30 of 120 the bar is a quarter full and the last row fills
        // it.
        m_batchProgress->setRange(0, rowCount);
        m_batchProgress->setValue(row);
        m_batchProgress->show();
        // A row out of view is brought to the middle, so that the rows after
        // it follow without scrolling the grid (and repainting it) for each.
        LogGrid *grid = m_logView->grid();
        // The model's index counts from 0: batch row 1 is index 0.
        const QModelIndex index = m_logView->model()->index(row - 1, 0);
        // The cell must lie wholly inside the viewport; one that is cut off at the edge counts as
        // out of view.
        if (!grid->viewport()->rect().contains(grid->visualRect(index)))
            grid->scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
    connect(m_serviceLink, &ServiceLink::batchFinished, this, [this](BatchEnd end) {
        m_logView->history()->endCapture();
        notifyBatchEnd(end == BatchEnd::Complete ? tr("The log is sent: the brief log has each row's answer.")
                                                 : tr("The upload stopped: the window says why."));
        m_batchProgress->hide();
        m_messagePane->setText(QStringLiteral("Ready"));
    });
    // Without this the batch would rest silently, waiting for an answer that never comes.
    connect(m_serviceLink, &ServiceLink::rowNotAnswered, this, [this](int row, RowFailure failure) {
        // A batch that breaks off must close the capture too, or later edits would fall into the
        // step for sending the log.
        m_logView->history()->endCapture();
        notifyBatchEnd(failure == RowFailure::Stopped ? tr("The upload stopped before row %1.").arg(row)
                                                      : tr("The upload stopped: row %1 got no answer.").arg(row));
        m_batchProgress->hide();
        switch (failure) {
        case RowFailure::Stopped:
            m_messagePane->setText(tr("Row %1: not sent, the batch is stopped").arg(row));
            break;
        case RowFailure::LibraryUnavailable:
            m_messagePane->setText(tr("Row %1: not sent, %2 could not be loaded").arg(row).arg(TELVANE_LIBRARY_FILE));
            break;
        default:
            m_messagePane->setText(tr("Row %1: no answer, see the full log").arg(row));
            // Remembered for requestUnanswered, which can then name the row together with the
            // reason.
            m_rowWithoutAnswer = row;
        }
    });
    // While the library works on a request the status bar says so and the
    // panes' request buttons wait; an exchange without an answer says why.
    connect(m_serviceLink, &ServiceLink::exchangeRunning, this, [this](bool running) {
        for (RequestPane *pane : std::initializer_list<RequestPane *>{m_validatePane, m_routePane, m_verifyPane, m_sendPane})
            pane->setRequestEnabled(!running);
        // When the exchange ends, "Ready" replaces only the waiting text itself. A row count or a
        // failure written in the meantime stays readable.
        if (running) {
            m_rowWithoutAnswer = 0;
            m_messagePane->setText(tr("Waiting for the service..."));
        }
        else if (m_messagePane->text() == tr("Waiting for the service..."))
            m_messagePane->setText(QStringLiteral("Ready"));
    });
    connect(m_serviceLink, &ServiceLink::requestUnanswered, this, [this](const QString &reason) {
        // Rows start at 1, so 0 is free to mean that no batch row is waiting for its reason. It is
        // set back to 0 after use, and also when a new exchange starts.
        if (m_rowWithoutAnswer > 0)
            m_messagePane->setText(tr("Row %1: no answer: %2").arg(m_rowWithoutAnswer).arg(reason));
        else
            m_messagePane->setText(tr("No answer: %1").arg(reason));
        m_rowWithoutAnswer = 0;
    });
    // A table being replaced must not receive the old batch's answers.
    connect(m_logView, &LogView::loadingChanged, this, [this](bool loading) {
        if (loading)
            m_serviceLink->abandonBatch();
    });
}

// A user who has the window in front sees the status bar change; the desktop notification is for
// when another window is active.
void MainWindow::notifyBatchEnd(const QString &body)
{
    if (!isActiveWindow())
        m_notifier->notify(tr("Tarvik: upload ended"), body);
}

void MainWindow::preferences()
{
    PreferencesDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        reloadAfterPreferences();
}

void MainWindow::about()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::reloadAfterPreferences()
{
    const SettingsStore store = SettingsStore::openExisting();
    readAppearance(store);
    m_serviceLink->reloadSettings(store);
}

void MainWindow::saveWindowPosition()
{
    // For a maximised window this is the rectangle it returns to, not the maximised one. The
    // current geometry serves where no normal one is known.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    SettingsStore store = SettingsStore::openOrCreate();
    store.writeWindowRect(normal);
}

// Removes only the stored rectangle; the open window stays where it is, and the default size
// applies at the next start.
void MainWindow::resetWindowPosition()
{
    SettingsStore store = SettingsStore::openExisting();
    store.removeWindowRect();
}

void MainWindow::showLoading(bool loading)
{
    // While a log is read nothing may act on the table.
    menuBar()->setEnabled(!loading);
    m_toolBar->setEnabled(!loading);
    m_navigationBar->setEnabled(!loading);
    m_logView->grid()->setEnabled(!loading);
    m_loadProgress->setVisible(loading);
    // The history does not announce a read, yet isLoading() decides whether Undo and Redo are
    // enabled, so they are updated here.
    updateUndoCommands();
    m_messagePane->setText(loading ? tr("Reading the log...") : QStringLiteral("Ready"));
}

// True means that the caller may go on and drop the table. The import pane asks this as well as
// closeEvent().
bool MainWindow::mayLeaveLog()
{
    // Without an open log there is nothing Save Log As could write.
    if (m_logView->isLoading() || !table().isLogOpen() || !m_logView->history()->isModified())
        return true;
    switch (MessageBoxes::askToSave(this, tr("Save the log before closing?"), textFromBytes(ApplicationTitle))) {
    // A cancelled file dialog or a failed write gives false, so choosing Save never loses the
    // changes by closing anyway.
    case MessageBoxes::SaveChoice::Save: return m_logView->saveLogAs();
    case MessageBoxes::SaveChoice::Discard: return true;
    case MessageBoxes::SaveChoice::Cancel: break;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Has to come before the question: during a read mayLeaveLog() answers true without asking. It
    // also makes sure the worker has ended before the window closes.
    m_logView->finishLoading();
    // Asked before anything stops: Cancel leaves a batch running.
    if (!mayLeaveLog()) {
        event->ignore();
        return;
    }
    // From here on the close goes through, so the service link is shut down and the bar sizes are
    // stored.
    m_serviceLink->close();
    writeSettings();
    QMainWindow::closeEvent(event);
}

QMenu *MainWindow::createPopupMenu()
{
    // The bars are shown and hidden from the View menu only.
    return nullptr;
}
