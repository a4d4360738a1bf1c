// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/brieflogdock.h"
#include "guitesting.h"
#include "widgets/loggrid.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "programwindow.h"
#include "widgets/navigationbar.h"
#include "widgets/responselog.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace guitest;

namespace {

// Gives back a window that is already on screen, or null when it is not exposed before the wait
// times out, so callers verify the pointer before using it. The object is a ProgramWindow held
// through its MainWindow base.
std::unique_ptr<MainWindow> shownFrame()
{
    auto frame = std::make_unique<ProgramWindow>();
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return nullptr;
    return frame;
}

// Translates the widget's top left corner into window coordinates so that rectangles of widgets
// with different parents can be compared. The widget has to be a descendant of the frame, as mapTo
// requires.
QRect inFrame(const MainWindow &frame, const QWidget *widget)
{
    return QRect(widget->mapTo(&frame, QPoint(0, 0)), widget->size());
}

// A menu as texts: "-" for a separator, a submenu as "title>".
QStringList entries(const QMenu *menu)
{
    QStringList list;
    // A plain entry yields both its text and its object name, for example "Exit=exitAction", so
    // one comparison covers the wording and the action behind it. A submenu contributes only its
    // title; its own entries need a separate call.
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            list << QStringLiteral("-");
        else if (action->menu())
            list << action->text() + QLatin1Char('>');
        else
            list << QStringLiteral("%1=%2").arg(action->text(), action->objectName());
    }
    return list;
}

// Titles are matched with their mnemonic ampersand, so "&File" is found and "File" is not. The
// result is null when no title matches.
QMenu *menuTitled(const MainWindow &frame, const QString &title)
{
    for (QAction *action : frame.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Clicks the middle of a folder button and waits for the slide to end, so that callers look at the
// settled state. A timeout in QTRY_VERIFY records the failure but returns only from this helper,
// not from the calling test.
void clickFolder(NavigationBar *bar, int folder)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->folderButtonRect(folder).center());
    QTRY_VERIFY(!bar->isSliding());
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Every test that builds a window declares its TemporaryLocations first:
// it is then in place before the window reads its settings, and it is destroyed after the window.
// Keep that order in new tests.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void emptyStoreOpensTheFullLogWithTheBarsAtTheirSizes()
    {
        // Nothing is written to the store here, so the sizes below are the defaults: 120 for the
        // brief bar's height and 200 for the navigation bar's width.
        TemporaryLocations settings;
        auto frame = shownFrame();
        QVERIFY(frame);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Tarvik"));
        QCOMPARE(frame->briefBar()->height(), 120);
        QCOMPARE(frame->navigationBar()->width(), 200);
        QCOMPARE(frame->navigationBar()->selectedFolder(), 0);
        QCOMPARE(frame->navigationBar()->title(), QStringLiteral("Validate User"));
        QVERIFY(!frame->logView()->isTableShown());
        QVERIFY(frame->fullLog()->isVisible());

        // Toolbar on top, status bar at the bottom, the navigation bar at the
        // left between them, the brief bar docked at the bottom right of it.
        const QRect tools = inFrame(*frame, frame->toolBar());
        const QRect status = inFrame(*frame, frame->statusBar());
        const QRect navigation = inFrame(*frame, frame->navigationBar());
        const QRect brief = inFrame(*frame, frame->briefBar());
        const QRect view = inFrame(*frame, frame->logView());
        QCOMPARE(navigation.left(), 0);
        // QRect::bottom() is top + height - 1, so two bars that touch differ by 1 here. The limit
        // of 4 leaves room for a few pixels of style spacing.
        QVERIFY(navigation.top() >= tools.bottom() && navigation.top() - tools.bottom() <= 4);
        QVERIFY(navigation.bottom() < status.top() && status.top() - navigation.bottom() <= 4);
        QVERIFY(brief.left() > navigation.right());
        QVERIFY(brief.bottom() < status.top());
        // The log view takes what is left: right of the navigation bar, under the toolbar and
        // above the brief bar.
        QVERIFY(view.left() > navigation.right() && view.bottom() < brief.top() && view.top() > tools.bottom());
    }

    void menusHoldEveryCommandInOrder_data()
    {
        // The column names must equal the names given to QFETCH in the test, and the types must
        // match, or the fetch fails at run time.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << "&File"
                              << QStringList{"Open Log...=openLogAction", "Recent Logs>", "Save Log As...=saveLogAsAction", "-",
                                             "Save Full Log=saveFullLogAction", "Save Brief Log=saveBriefLogAction",
                                             "Save Kardo Table>", "-", "Exit=exitAction"};
        QTest::newRow("Edit") << "&Edit"
                              << QStringList{"Undo=undoAction", "Redo=redoAction", "-", "Copy Full Log=copyFullLogAction", "Copy Brief Log=copyBriefLogAction", "-",
                                             "Clear Full Log=clearFullLogAction", "Clear Brief Log=clearBriefLogAction"};
        QTest::newRow("View") << "&View"
                              << QStringList{"&Toolbar=toggleToolbarAction", "&Status Bar=toggleStatusBarAction", "-",
                                             "&Response Bar=toggleResponseBarAction"};
        QTest::newRow("Navigate") << "&Navigate"
                                  << QStringList{"Repeat=repeatAction", "Stop=stopAction", "-",
                                                 "&Validate User=openValidateUserAction",
                                                 "Get QSL &Route=openQslRouteAction", "Verify &QSO=openVerifyQsoAction",
                                                 "Send &Kardo=openSendCardAction", "&Import Log=openImportLogAction"};
        QTest::newRow("Settings") << "&Settings"
                                  << QStringList{"Save Window Position=saveWindowPositionAction",
                                                 "Reset Window Position=resetWindowPositionAction", "-",
                                                 "Preferences=preferencesAction"};
        QTest::newRow("Help") << "&Help" << QStringList{"&About Tarvik...=aboutAction"};
    }

    // Runs once per menu row. The window is never shown, because the menus are complete as soon as
    // it is constructed.
    void menusHoldEveryCommandInOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        TemporaryLocations settings;
        ProgramWindow frame;
        const QMenu *found = menuTitled(frame, menu);
        QVERIFY(found);
        QCOMPARE(entries(found), items);
        // The File row lists the table submenu only as "Save Kardo Table>", so its three entries
        // are checked here, with the submenu looked up by object name.
        if (menu == QLatin1String("&File")) {
            const QMenu *table = frame.findChild<QMenu *>(QStringLiteral("saveKardoTableMenu"));
            // The extra parentheses around the list are needed: QCOMPARE is a macro, and the
            // commas inside bare braces would be taken as argument separators.
            QCOMPARE(entries(table), (QStringList{"Succeeded=saveSucceededAction", "Failed=saveFailedAction",
                                            "Undelivered=saveUndeliveredAction"}));
        }
    }

    void menuBarTitlesAreInOrder()
    {
        TemporaryLocations settings;
        ProgramWindow frame;
        QStringList titles;
        for (const QAction *action : frame.menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Navigate", "&Settings", "&Help"}));
    }

    void commandsCarryTheirPromptsTipsAndImages()
    {
        TemporaryLocations settings;
        ProgramWindow frame;
        QAction *save = frame.command(Command::SaveBriefLog);
        QCOMPARE(save->statusTip(), QStringLiteral("Save the Brief log to a file"));
        QCOMPARE(save->toolTip(), QStringLiteral("Save Brief Log"));
        QCOMPARE(frame.command(Command::Stop)->toolTip(), QStringLiteral("Break"));
        QCOMPARE(frame.command(Command::About)->statusTip(),
                 QStringLiteral("Display program information, version number and copyright"));
        // Checks the commands that carry an image. The object name is passed as the message, so a
        // failure tells which command of the loop lacks its icon.
        for (Command id : {Command::SaveBriefLog, Command::SaveFullLog, Command::Exit, Command::CopyFullLog,
                             Command::CopyBriefLog, Command::ClearFullLog, Command::ClearBriefLog,
                             Command::Repeat, Command::Stop, Command::SaveWindowPosition,
                             Command::ResetWindowPosition, Command::Preferences, Command::About})
            QVERIFY2(!frame.command(id)->icon().isNull(), qPrintable(frame.command(id)->objectName()));
        // The table save commands are the counterpart: this one has to stay without an image.
        QVERIFY(frame.command(Command::SaveSucceeded)->icon().isNull());

        QStringList buttons;
        // Separators are written as "-", so the grouping of the buttons is compared along with
        // their order.
        for (const QAction *action : frame.toolBar()->actions())
            buttons << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        QCOMPARE(buttons, (QStringList{"saveBriefLogAction", "-", "repeatAction", "stopAction", "-", "preferencesAction", "-",
                                        "aboutAction"}));
        QCOMPARE(frame.toolBar()->iconSize(), QSize(24, 24));
    }

    void commandsFollowTheEnabledAndTickedRules()
    {
        TemporaryLocations settings;
        auto frame = shownFrame();
        QVERIFY(frame);
        auto enabled = [&](Command id) { return frame->command(id)->isEnabled(); };
        auto ticked = [&](Command id) { return frame->command(id)->isChecked(); };
        // The three table save commands depend on the table being shown, and the window starts
        // with the full log.
        QVERIFY(!enabled(Command::SaveSucceeded) && !enabled(Command::SaveFailed)
                && !enabled(Command::SaveUndelivered));
        QVERIFY(enabled(Command::SaveBriefLog));
        QVERIFY(ticked(Command::ToggleToolbar) && ticked(Command::ToggleStatusBar)
                && ticked(Command::ToggleResponseBar));

        // Switching the view directly, without a folder click, must update the same commands in
        // both directions.
        frame->toggleDetails(true);
        QVERIFY(enabled(Command::SaveSucceeded) && enabled(Command::SaveFailed)
                && enabled(Command::SaveUndelivered));
        frame->toggleDetails(false);
        QVERIFY(!enabled(Command::SaveSucceeded));

        // Triggering a checkable action flips its tick, so the first trigger hides the bar and the
        // one further down shows it again.
        frame->command(Command::ToggleResponseBar)->trigger();
        QVERIFY(frame->briefBar()->isHidden());
        QVERIFY(!ticked(Command::ToggleResponseBar));
        // Saving the brief log is tied to the bar being visible, unlike copying and clearing.
        QVERIFY(!enabled(Command::SaveBriefLog));
        // Copy and clear keep working on the hidden brief log.
        QVERIFY(enabled(Command::CopyBriefLog) && enabled(Command::ClearBriefLog));
        // Text is added while the bar is hidden so that the clear command has something to remove;
        // a length of 0 afterwards shows that it acts on the hidden log.
        frame->appendBriefLog("hidden text");
        frame->command(Command::ClearBriefLog)->trigger();
        QCOMPARE(frame->briefLog()->logLength(), 0);
        frame->command(Command::ToggleResponseBar)->trigger();
        QVERIFY(frame->briefBar()->isVisible());
        QVERIFY(enabled(Command::SaveBriefLog));

        frame->command(Command::ToggleToolbar)->trigger();
        QVERIFY(frame->toolBar()->isHidden());
        QVERIFY(!ticked(Command::ToggleToolbar));
        frame->command(Command::ToggleStatusBar)->trigger();
        QVERIFY(frame->statusBar()->isHidden());
        QVERIFY(!ticked(Command::ToggleStatusBar));
    }

    void folderButtonsSwitchBetweenTheTableAndTheFullLog()
    {
        TemporaryLocations settings;
        auto frame = shownFrame();
        QVERIFY(frame);
        NavigationBar *bar = frame->navigationBar();
        clickFolder(bar, 4);
        QVERIFY(frame->logView()->isTableShown());
        QVERIFY(frame->command(Command::SaveSucceeded)->isEnabled());
        // A second click on the folder already open must leave the table in place rather than
        // toggle back to the full log.
        clickFolder(bar, 4);
        QVERIFY(frame->logView()->isTableShown());
        clickFolder(bar, 2);
        QVERIFY(!frame->logView()->isTableShown());
        QVERIFY(!frame->command(Command::SaveSucceeded)->isEnabled());
    }

    void releasingOverAFolderButtonShowsTheTableOnlyForImportLog_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<bool>("showTable");
        const char *const captions[] = {"Validate User", "Get QSL Route", "Verify QSO", "Send Kardo", "Import Log"};
        // Only the row whose index equals Folder::Import expects the table; row 0, "Validate
        // User", expects false.
        for (int i = 0; i < 5; ++i)
            QTest::newRow(captions[i]) << i << (i == int(MainWindow::Folder::Import));
    }

    void releasingOverAFolderButtonShowsTheTableOnlyForImportLog()
    {
        QFETCH(int, folder);
        QFETCH(bool, showTable);
        TemporaryLocations settings;
        auto frame = shownFrame();
        QVERIFY(frame);
        // Starts from the opposite view, so the click itself has to cause the change. For folder 0
        // the table is shown first and the click must bring back the full log, even though folder
        // 0 is the one selected at start.
        frame->toggleDetails(!showTable);
        clickFolder(frame->navigationBar(), folder);
        QCOMPARE(frame->logView()->isTableShown(), showTable);
    }

    void navigationBarWidthComesFromTheSettingsAndGoesBack()
    {
        TemporaryLocations settings;
        // A temporary window, never shown and destroyed at the end of the statement, is enough to
        // read the default width.
        QCOMPARE(ProgramWindow().navigationBar()->barWidth(), 200);
        {
            // The inner block destroys the store object before the window is built and reads the
            // value.
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeNumber(Setting::NavigationBarWidth.name, 2);
        }
        auto frame = shownFrame();
        QVERIFY(frame);
        // The stored 2 is below the smallest width, so the bar comes up at 4.
        QCOMPARE(frame->navigationBar()->barWidth(), 4);
        frame->navigationBar()->setBarWidth(180);
        QVERIFY(frame->close());
        // readNumber returns an optional, so a missing value also fails the comparison instead of
        // passing as a number.
        QCOMPARE(SettingsStore::openExisting().readNumber(Setting::NavigationBarWidth.name),
                 std::optional<std::int32_t>(180));
    }

    void aCollapsedNavigationBarTakesFourPixelsAndAllOfThemDrag()
    {
        TemporaryLocations settings;
        auto frame = shownFrame();
        QVERIFY(frame);
        NavigationBar *bar = frame->navigationBar();
        // Drag the splitter as far left as it goes.
        const QPoint splitter(bar->width() - 2, 100);
        // With the default width of 200 the press lands at x = 198, two pixels from the right
        // edge. The drag ends at 0, and the width stops at CollapsedWidth instead of vanishing.
        QTest::mousePress(bar, Qt::LeftButton, {}, splitter);
        QTest::mouseMove(bar, QPoint(0, 100));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(0, 100));
        QCOMPARE(bar->width(), NavigationBar::CollapsedWidth);
        // The bar changes its width at once, but the log view moves when the layout is next
        // applied, so this check retries while events are processed.
        QTRY_COMPARE(inFrame(*frame, frame->logView()).left(), NavigationBar::CollapsedWidth);

        // Every column left of the log view is the bar's, and a press there
        // starts a resize.
        const int y = inFrame(*frame, frame->logView()).center().y();
        // Asks the window which child lies under each column, so a neighbour overlapping the
        // collapsed bar would be noticed.
        for (int x = 0; x < NavigationBar::CollapsedWidth; ++x)
            QCOMPARE(frame->childAt(x, y), bar);
        // The press at x = 3 is one pixel inside the width of 4, and that distance is kept:
        // released at 120, the bar becomes 121 wide. No move event is sent, so the release alone
        // must apply the new width.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(3, 100));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(120, 100));
        QCOMPARE(bar->width(), 121);
        QTRY_COMPARE(inFrame(*frame, frame->logView()).left(), 121);
    }

    void barSizesAreReadAtStartAndWrittenAtClose()
    {
        TemporaryLocations settings;
        {
            SettingsStore store = SettingsStore::openOrCreate();
            // The height of 10 is too small and is raised to 32 on reading, while the width of 150
            // is taken as it stands.
            store.writeNumber(Setting::BriefBarHeight.name, 10);
            store.writeNumber(Setting::NavigationBarWidth.name, 150);
        }
        auto frame = shownFrame();
        QVERIFY(frame);
        QCOMPARE(frame->briefBar()->height(), 32);
        QCOMPARE(frame->navigationBar()->width(), 150);

        frame->resizeDocks({frame->briefBar()}, {200}, Qt::Vertical);
        // The dock layout may take effect later than the resizeDocks call. Waiting for 200 here
        // ensures that closing the window writes the new height.
        QTRY_COMPARE(frame->briefBar()->height(), 200);
        frame->navigationBar()->setBarWidth(4);
        QVERIFY(frame->close());
        const SettingsStore store = SettingsStore::openExisting();
        QCOMPARE(store.readNumber(Setting::BriefBarHeight.name), std::optional<std::int32_t>(200));
        QCOMPARE(store.readNumber(Setting::NavigationBarWidth.name), std::optional<std::int32_t>(4));
    }

    void windowPositionIsSavedForTheNextStartAndReset()
    {
        TemporaryLocations settings;
        const QRect placed(100, 120, 800, 600);
        {
            ProgramWindow frame;
            frame.setGeometry(placed);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            // The position is stored by this command, while the window is open; the frame is then
            // destroyed without a call to close().
            frame.command(Command::SaveWindowPosition)->trigger();
        }
        QCOMPARE(SettingsStore::openExisting().readWindowRect(), std::optional<QRect>(placed));
        {
            ProgramWindow frame;
            // The stored rectangle is applied during construction, before the window is shown.
            QCOMPARE(frame.geometry(), placed);
            frame.command(Command::ResetWindowPosition)->trigger();
            // Resetting only forgets the stored rectangle. The open window stays where it is, and
            // the next one built falls back to another placement.
            QCOMPARE(frame.geometry(), placed);
        }
        QCOMPARE(SettingsStore::openExisting().readWindowRect(), std::nullopt);
        ProgramWindow frame;
        QVERIFY(frame.geometry() != placed);
    }

    void statusBarShowsPromptsAndOtherwiseReady()
    {
        TemporaryLocations settings;
        auto frame = shownFrame();
        QVERIFY(frame);
        auto *ready = frame->statusBar()->findChild<QLabel *>(QStringLiteral("messagePane"));
        QVERIFY(ready && ready->isVisible());
        QCOMPARE(ready->text(), QStringLiteral("Ready"));
        // Sends the action's status tip to the window as hovering would. A temporary message hides
        // the ordinary status bar widgets, so the ready label disappears until the message is
        // cleared.
        frame->command(Command::Repeat)->showStatusText(frame.get());
        QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Repeat last action"));
        QVERIFY(!ready->isVisible());
        frame->statusBar()->clearMessage();
        QVERIFY(ready->isVisible());
        // Only the presence of these panes is checked, not their text, which could depend on the
        // keyboard state of the machine.
        for (const char *name : {"capsPane", "numPane", "scrollPane"})
            QVERIFY(frame->statusBar()->findChild<QLabel *>(QLatin1String(name)));
    }

    void loadLogChecksThePathAndLocksTheWindowWhileReading()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        auto frame = shownFrame();
        QVERIFY(frame);
        // A path that does not exist is refused through the return value alone: no message box
        // appears and no read begins.
        QVERIFY(!frame->loadLog(settings.path("missing.adi")));
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!frame->logView()->isLoading());

        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC")));
        // The spy is connected before the load starts, so the signal cannot be missed.
        QSignalSpy loaded(frame->logView(), &LogView::logLoaded);
        // Blanks and tabs around the path must be ignored, so the padded path still opens the
        // file.
        QVERIFY(frame->loadLog(QStringLiteral("  ") + path + QStringLiteral(" \t")));
        // loadLog returns while the read is still in progress. Until logLoaded arrives, the menus,
        // the navigation bar and the grid stay disabled.
        QVERIFY(frame->logView()->isLoading());
        QVERIFY(!frame->menuBar()->isEnabled());
        QVERIFY(!frame->navigationBar()->isEnabled());
        QVERIFY(!frame->logView()->grid()->isEnabled());
        QVERIFY(loaded.wait(10000));
        QVERIFY(frame->menuBar()->isEnabled());
        QVERIFY(frame->navigationBar()->isEnabled());
        QVERIFY(frame->logView()->grid()->isEnabled());
        // The table holds one row more than the file has contacts: 1 contact gives 2 rows, and
        // 2000 give 2001 in the next test.
        QCOMPARE(frame->table().rowCount(), 2);
        QVERIFY(boxes.boxes.empty());
    }

    void closingDuringAReadWaitsForItAndStillWritesTheBarSizes()
    {
        TemporaryLocations settings;
        const QString path = settings.path("log.adi");
        std::string text;
        // Enough contacts are written that the read should still be running when close() is
        // called.
        for (int i = 0; i < 2000; ++i)
            text += contact("DL" + std::to_string(i));
        QVERIFY(writeFile(path, text));
        auto frame = shownFrame();
        QVERIFY(frame);
        QVERIFY(frame->loadLog(path));
        QVERIFY(frame->close());
        // No event loop runs between close() and this check, so the read must have finished inside
        // close(). The full row count shows that it was completed, not dropped.
        QVERIFY(!frame->logView()->isLoading());
        QCOMPARE(frame->table().rowCount(), 2001);
        QVERIFY(SettingsStore::openExisting().readNumber(Setting::BriefBarHeight.name));
    }

    void logLinesAreBytesShownAsUtf8OrLatin1()
    {
        TemporaryLocations settings;
        ProgramWindow frame;
        // The bytes c3 a9 are the UTF-8 form of é. A lone e9 at the end is not valid UTF-8, so the
        // second line is read as Latin-1, where it is the same letter. Both logs end the line with
        // CR LF.
        frame.appendFullLog("caf\xc3\xa9");
        frame.appendBriefLog("caf\xe9");
        QCOMPARE(frame.fullLog()->logText(), QStringLiteral("café\r\n"));
        QCOMPARE(frame.briefLog()->logText(), QStringLiteral("café\r\n"));
    }
};

// Supplies main() with an application object and runs the class. The moc file is included
// afterwards because a Q_OBJECT class defined in a source file needs its generated code in the
// same unit.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
