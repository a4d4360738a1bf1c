// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/aboutdialog.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "gui/panes/importlogpane.h"
#include "gui/preferencesdialog.h"
#include "guitesting.h"
#include "programwindow.h"
#include "widgets/colordialogs.h"
#include "widgets/colorswatch.h"
#include "widgets/loggrid.h"
#include "widgets/navigationbar.h"
#include "widgets/responselog.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace guitest;

namespace {

// The index here is the folder number used throughout: 0 is Validate User and 4 is Import Log, the
// one folder that shows the table. The size drives the folder loops, and the tab names are
// compared with this list as it stands, so order and spelling both count.
const QStringList Captions{"Validate User", "Get QSL Route", "Verify QSO", "Send Kardo", "Import Log"};

// Qt keeps ownership of the interface returned, so callers must not delete it. The result is null
// for a null object.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A missing interface gives an empty name, so a control that exposes nothing to assistive tools is
// reported just like one with an empty name.
QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every widget of `window` the keyboard can reach as it stands now.
QList<QWidget *> focusable(QWidget *window)
{
    // A widget with a focus proxy is passed over because the focus lands on the proxy instead. The
    // window comparison is needed since findChildren() also descends into dialogs parented to the
    // window, whose controls belong to another tab order.
    QList<QWidget *> found;
    for (QWidget *widget : window->findChildren<QWidget *>())
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()
            && !widget->focusProxy() && widget->window() == window)
            found << widget;
    return found;
}

// The class name stands beside the object name because the latter may be empty, and a failure
// message must still point to something.
QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 '%2'").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

// Names are trimmed first, so one made only of spaces counts as missing. The result is a list
// rather than a flag so that the failing check can print the offenders.
QStringList unnamed(QWidget *window)
{
    QStringList missing;
    for (QWidget *widget : focusable(window))
        if (nameOf(widget).trimmed().isEmpty())
            missing << describe(widget);
    return missing;
}

// Returns null if the window never becomes active. The QVERIFY macro leaves its function with a
// bare return, which a function with a result can't do, so callers have to check the pointer
// themselves.
std::unique_ptr<MainWindow> activeFrame()
{
    auto frame = std::make_unique<ProgramWindow>();
    frame->show();
    frame->activateWindow();
    // Focus belongs to the active window: before activation QApplication::focusWidget() can be
    // null, and the simulated keys would have nowhere to go.
    if (!QTest::qWaitForWindowActive(frame.get()))
        return nullptr;
    return frame;
}

// Looked up afresh at each call, since nearly every key press in these tests moves the focus. Null
// when no widget of the program has it.
QWidget *focused()
{
    return QApplication::focusWidget();
}

/// Presses Tab on the focused widget until `target` has the focus; false after `limit` presses.
bool tabTo(QWidget *target, int limit = 60)
{
    // The target is compared before each press, so a target that already has the focus costs none.
    // Each Tab goes to the widget the previous one reached, as a user's would.
    for (int i = 0; i < limit && focused() != target; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    return focused() == target;
}

/// Opens a folder from the keyboard alone: Home, Down as often as needed, Enter.
void openFolderByKeys(NavigationBar *bar, int folder)
{
    // Home makes the starting point independent of where the keyboard was: folder 3 is then Home,
    // three times Down and Return.
    QTest::keyClick(bar, Qt::Key_Home);
    for (int i = 0; i < folder; ++i)
        QTest::keyClick(bar, Qt::Key_Down);
    QTest::keyClick(bar, Qt::Key_Return);
    // A failure here leaves only this helper, not the test that called it, so the caller goes on
    // to compare selectedFolder() itself.
    QTRY_VERIFY(!bar->isSliding());
}

} // namespace

// Drives the real main window and its dialogs in two ways: through the accessibility interfaces,
// as a screen reader would, and through simulated keys. Each test builds its own window, so none
// depends on the folder or focus another left behind. Opening a folder starts a slide, and the
// tests wait for isSliding() to turn false before they look at the page.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Each folder open in turn (the table shows with Import Log), then the dialogs.
    void everyFocusableControlHasAName()
    {
        // Declared ahead of the frame in each test, so that it is destroyed after it: whatever the
        // window does while closing still happens within the lifetime of these locations.
        TemporaryLocations settings;
        auto frame = activeFrame();
        QVERIFY(frame);
        for (int folder = 0; folder < int(Captions.size()); ++folder) {
            frame->navigationBar()->activateFolder(folder);
            QTRY_VERIFY(!frame->navigationBar()->isSliding());
            // Without a lower bound, an empty list of controls would pass the name check below
            // while proving nothing.
            QVERIFY2(focusable(frame.get()).size() > 4, qPrintable(Captions[folder]));
            QVERIFY2(unnamed(frame.get()).isEmpty(), qPrintable(Captions[folder] + ": " + unnamed(frame.get()).join(", ")));
        }
        // The lists are named by what they choose; their entry is the value.
        struct List {
            const char *objectName;
            const char *name;
            const char *value;
        };
        // Name and value are separate texts: the band list must be called "Band" and report "160M"
        // as its value. A list named by its current entry would fail the first comparison.
        for (const List list : {List{"band", "Band", "160M"}, List{"mode", "Mode", "SSB"}}) {
            QWidget *box = frame->folderPage(MainWindow::Folder::Send)->findChild<QWidget *>(QLatin1String(list.objectName));
            QCOMPARE(nameOf(box), QLatin1String(list.name));
            QCOMPARE(accessible(box)->text(QAccessible::Value), QLatin1String(list.value));
        }
        // A pane that can't be found gives a null object, hence an empty name, so this fails with
        // the pane's object name instead of crashing.
        for (const char *pane : {"capsPane", "numPane", "scrollPane", "messagePane"})
            QVERIFY2(!nameOf(frame->findChild<QWidget *>(QLatin1String(pane))).isEmpty(), pane);

        PreferencesDialog preferences(frame.get());
        preferences.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preferences));
        // The same guard as for the folders: enough controls must be found for the empty list of
        // unnamed ones to mean something.
        QVERIFY(focusable(&preferences).size() > 15);
        QVERIFY2(unnamed(&preferences).isEmpty(), qPrintable(unnamed(&preferences).join(", ")));
        QCOMPARE(nameOf(preferences.findChild<QWidget *>("fontButton")), QStringLiteral("Choose font"));
        preferences.close();

        AboutDialog about(frame.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // An exact count, unlike the bounds above: the close button and the two links, the stops
        // aboutLinksTakeTheFocusAndTheBoxHasAClose() walks through.
        QCOMPARE(focusable(&about).size(), 3);
        QVERIFY2(unnamed(&about).isEmpty(), qPrintable(unnamed(&about).join(", ")));
    }

    void navigationBarIsAPageTabListWhoseTabsOpenTheirFolders()
    {
        TemporaryLocations settings;
        auto frame = activeFrame();
        QVERIFY(frame);
        NavigationBar *bar = frame->navigationBar();
        QAccessibleInterface *list = accessible(bar);
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QVERIFY(!list->text(QAccessible::Name).isEmpty());
        // At least as many children as captions, not exactly as many, because the open folder's
        // page is a further child after the tabs.
        QVERIFY(list->childCount() >= int(Captions.size()));

        QStringList names;
        for (int i = 0; i < int(Captions.size()); ++i) {
            QAccessibleInterface *tab = list->child(i);
            QVERIFY(tab);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            // Parent and index must lead back to where the tab came from, since a screen reader
            // moves through the tree in both directions.
            QCOMPARE(tab->parent(), list);
            QCOMPARE(list->indexOfChild(tab), i);
            QVERIFY(!tab->rect().isEmpty());
            // Nothing has been opened yet, so the first folder has to be the selected one in a new
            // window.
            QCOMPARE(bool(tab->state().selected), i == 0);
            names << tab->text(QAccessible::Name);
        }
        QCOMPARE(names, Captions);
        // The open folder's page follows the tabs in the tree.
        auto *page = qobject_cast<QWidget *>(list->child(int(Captions.size()))->object());
        QVERIFY(page);
        // The child may be the folder's page itself or a container around it, so both are
        // accepted.
        QVERIFY(page == frame->folderPage(MainWindow::Folder::Validate)
                || page->isAncestorOf(frame->folderPage(MainWindow::Folder::Validate)));

        // Records the signal so that a press through the accessibility interface is shown to take
        // the same route as a click, not just to change the selection.
        QSignalSpy clicked(bar, &NavigationBar::folderClicked);
        struct Press {
            int folder;
            bool table;
        };
        // The window starts at folder 0, so the order 2, 4, 0 makes each press a real change, and
        // the table has to appear and then go away again.
        for (const Press press : {Press{2, false}, Press{4, true}, Press{0, false}}) {
            QAccessibleActionInterface *action = list->child(press.folder)->actionInterface();
            QVERIFY(action);
            QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
            action->doAction(QAccessibleActionInterface::pressAction());
            QTRY_VERIFY(!bar->isSliding());
            QCOMPARE(bar->selectedFolder(), press.folder);
            QCOMPARE(frame->logView()->isTableShown(), press.table);
            // takeLast() removes the record, so each round looks at the signal of its own press.
            QCOMPARE(clicked.takeLast().at(0).toInt(), press.folder);
            // Checks the other tabs too: the one opened before must have lost its selected state.
            for (int i = 0; i < int(Captions.size()); ++i)
                QCOMPARE(bool(list->child(i)->state().selected), i == press.folder);
        }

        // The focused tab is the one the keyboard is on.
        QVERIFY(tabTo(bar));
        // Folder 0 was the last one opened and End goes to tab 4, so a focused state that merely
        // copied that selection would be caught on tab 0.
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(list->focusChild(), list->child(int(Captions.size()) - 1));
        QVERIFY(list->focusChild()->state().focused);
        QVERIFY(!list->child(0)->state().focused);
    }

    // From the window's first focus: Tab reaches the bar, the keys open each
    // folder, Tab then visits every control of its page and comes back to
    // the bar, through the table when it is shown.
    void keyboardAloneReachesEveryFolderAndEveryControl()
    {
        TemporaryLocations settings;
        auto frame = activeFrame();
        QVERIFY(frame);
        NavigationBar *bar = frame->navigationBar();
        QVERIFY(tabTo(bar));

        for (int folder = 0; folder < int(Captions.size()); ++folder) {
            openFolderByKeys(bar, folder);
            QCOMPARE(bar->selectedFolder(), folder);
            // The round of Tab presses below starts and ends at the bar, so opening a folder must
            // leave the focus there.
            QCOMPARE(focused(), bar);
            QWidget *page = frame->folderPage(MainWindow::Folder(folder));
            QList<QWidget *> expected = focusable(page);
            // The area beside the page differs by folder: the table's grid for folder 4, the full
            // log for the others. Whichever is shown must be a Tab stop as well.
            expected << (folder == 4 ? static_cast<QWidget *>(frame->logView()->grid())
                                     : static_cast<QWidget *>(frame->fullLog()));

            QSet<QWidget *> visited;
            // The bound turns a widget that swallows Tab into a failure instead of an endless
            // loop. The bar itself is never added to the visited set, because reaching it ends the
            // round.
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(focused(), Qt::Key_Tab);
                if (focused() == bar)
                    break;
                visited << focused();
            }
            // Either the bar was reached or the presses ran out. In the second case the message
            // names the widget that has the focus, which is where to look first.
            QVERIFY2(focused() == bar, qPrintable(Captions[folder] + ": Tab is held at " + describe(focused())));
            for (QWidget *control : expected)
                QVERIFY2(visited.contains(control), qPrintable(Captions[folder] + ": never reached " + describe(control)));
        }
    }

    void controlDigitOpensItsFolder()
    {
        TemporaryLocations settings;
        auto frame = activeFrame();
        QVERIFY(frame);
        // Each folder differs from the one before it, and the first differs from folder 0, open at
        // the start, so no shortcut can pass by doing nothing. The digit is the folder number plus
        // one: folder 3 is Ctrl+4.
        for (int folder : {3, 4, 1, 0, 2}) {
            QTest::keyClick(focused(), Qt::Key(Qt::Key_1 + folder), Qt::ControlModifier);
            QTRY_VERIFY(!frame->navigationBar()->isSliding());
            QCOMPARE(frame->navigationBar()->selectedFolder(), folder);
            QCOMPARE(frame->logView()->isTableShown(), folder == 4);
            QVERIFY(frame->folderPage(MainWindow::Folder(folder))->isVisible());
        }
    }

    void altLetterJumpsToTheLabelledField_data()
    {
        // The field column holds the object name looked up within the folder's page. A letter
        // means different fields in different folders: C is "call" in folder 0, "callFrom" in
        // folder 2 and "time" in folder 3.
        QTest::addColumn<int>("folder");
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("field");
        QTest::newRow("Validate C") << 0 << 'C' << "call";
        QTest::newRow("Validate P") << 0 << 'P' << "password";
        QTest::newRow("Route C") << 1 << 'C' << "call";
        QTest::newRow("Verify C") << 2 << 'C' << "callFrom";
        QTest::newRow("Verify T") << 2 << 'T' << "callTo";
        QTest::newRow("Verify D") << 2 << 'D' << "date";
        QTest::newRow("Verify B") << 2 << 'B' << "band";
        QTest::newRow("Verify M") << 2 << 'M' << "mode";
        QTest::newRow("Send U") << 3 << 'U' << "login";
        QTest::newRow("Send P") << 3 << 'P' << "password";
        QTest::newRow("Send T") << 3 << 'T' << "callTo";
        QTest::newRow("Send D") << 3 << 'D' << "date";
        QTest::newRow("Send C") << 3 << 'C' << "time";
        QTest::newRow("Send B") << 3 << 'B' << "band";
        QTest::newRow("Send R") << 3 << 'R' << "report";
        QTest::newRow("Send M") << 3 << 'M' << "mode";
        QTest::newRow("Send O") << 3 << 'O' << "comment";
        QTest::newRow("Import O") << 4 << 'O' << "path";
    }

    void altLetterJumpsToTheLabelledField()
    {
        QFETCH(int, folder);
        QFETCH(char, letter);
        QFETCH(QString, field);
        TemporaryLocations settings;
        auto frame = activeFrame();
        QVERIFY(frame);
        frame->navigationBar()->activateFolder(folder);
        QTRY_VERIFY(!frame->navigationBar()->isSliding());
        QWidget *target = frame->folderPage(MainWindow::Folder(folder))->findChild<QWidget *>(field);
        QVERIFY(target);
        // Moves the focus away from the page first. Otherwise a field that had the focus already
        // would pass without the shortcut working.
        QVERIFY(tabTo(frame->navigationBar()));
        // The cast holds because Qt's key codes for A to Z equal the capital letters' character
        // codes, so the table must use capitals.
        QTest::keyClick(focused(), Qt::Key(letter), Qt::AltModifier);
        QCOMPARE(focused(), target);
    }

    // Alt+letter opens a menu; the arrow keys then reach every command of
    // every menu, the submenu's too.
    void keyboardAloneReachesEveryMenuCommand()
    {
        TemporaryLocations settings;
        auto frame = activeFrame();
        QVERIFY(frame);
        // The table's commands are enabled while the table shows.
        QTest::keyClick(focused(), Qt::Key_5, Qt::ControlModifier);
        QTRY_VERIFY(frame->logView()->isTableShown());

        // Only the first menu is opened by its letter; the others are reached from it with the
        // Right key.
        QTest::keyClick(focused(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        // Commands are collected by object name, to be matched with commandTable() afterwards;
        // menus by pointer, so that coming round to the same one again adds nothing.
        QSet<QString> reached;
        QSet<QMenu *> menusSeen;
        // Walks one menu with Down until the first active action comes round again, noting each
        // action on the way. For an action with a submenu the callback gets the menu being walked,
        // not the submenu, and must bring the keyboard back to that same action, or the loop would
        // lose its place.
        const auto walk = [&reached](QMenu *menu, auto &&onSubmenu) {
            QTRY_VERIFY(menu->activeAction());
            QAction *first = menu->activeAction();
            do {
                QAction *action = menu->activeAction();
                reached << action->objectName();
                if (action->menu())
                    onSubmenu(menu);
                QTest::keyClick(menu, Qt::Key_Down);
            } while (menu->activeAction() != first);
        };
        // Ends once as many different menus were seen as the menu bar has entries. The limit of
        // ten steps stops a Right key that keeps returning to the same menus.
        for (int step = 0; step < 10 && menusSeen.size() < frame->menuBar()->actions().size(); ++step) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menusSeen << menu;
            walk(menu, [&](QMenu *parent) {
                // Right on an action with a submenu opens it, and the popup on top changes from
                // the parent to the submenu.
                QTest::keyClick(parent, Qt::Key_Right);
                auto *submenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(submenu && submenu != parent);
                // The empty callback means that a further level is not entered: an action there
                // that has its own submenu is noted, but not what lies below it.
                walk(submenu, [](QMenu *) {});
                QTest::keyClick(submenu, Qt::Key_Left);
                // The Down that follows goes to the parent, so the submenu must have closed first.
                QTRY_COMPARE(QApplication::activePopupWidget(), parent);
            });
            // The walk ended on the action it began with. As long as that one has no submenu,
            // Right moves on to the next menu of the bar.
            QTest::keyClick(menu, Qt::Key_Right);
            QTRY_VERIFY(QApplication::activePopupWidget() != menu);
        }
        // The last menu is still open after the loop and would otherwise stay up while the window
        // is destroyed.
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);

        QCOMPARE(menusSeen.size(), frame->menuBar()->actions().size());
        // A command disabled for now (Save Log As before a log is open, Undo
        // and Redo with nothing to take back) is out of everyone's reach;
        // every other one must have been reached.
        QStringList missing;
        QStringList disabled;
        // Disabled commands are set apart here and compared below by name, in the table's order. A
        // command that turns disabled unexpectedly therefore fails the test instead of slipping
        // out of the search for missing ones.
        for (const CommandInfo &info : commandTable()) {
            if (!frame->command(info.command)->isEnabled()) {
                disabled << QLatin1String(info.objectName);
                continue;
            }
            if (!reached.contains(QLatin1String(info.objectName)))
                missing << QLatin1String(info.objectName);
        }
        QCOMPARE(disabled, (QStringList{"saveLogAsAction", "undoAction", "redoAction"}));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // Open a log, check it and read why a cell is invalid, all from the keyboard.
    void keyboardAloneChecksALogAndReadsWhyACellIsInvalid()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path(QStringLiteral("log.adi"));
        // Two contacts: the first is left as contact() makes it, the second has "21MX" in the band
        // column, the one value expected to be found invalid.
        QVERIFY(writeFile(path, contact("DL1ABC") + contact("K1XYZ", "21MX")));
        // The test never types a path into the field: pressing Browse has to lead to the log named
        // here.
        RecordedFileDialogs dialogs(path);
        auto frame = activeFrame();
        QVERIFY(frame);

        QTest::keyClick(focused(), Qt::Key_5, Qt::ControlModifier);
        QTRY_VERIFY(!frame->navigationBar()->isSliding());
        QTest::keyClick(focused(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(focused()->objectName(), QStringLiteral("path"));
        QWidget *browse = frame->importPane()->findChild<QWidget *>("browse");
        QVERIFY(tabTo(browse));
        QTest::keyClick(browse, Qt::Key_Space);
        // Loading goes on after the key press returns, so both its end and the row count are
        // waited for. The count is one more than the two contacts written.
        QTRY_VERIFY(!frame->logView()->isLoading());
        QTRY_COMPARE(frame->table().rowCount(), 3);

        QWidget *check = frame->importPane()->findChild<QWidget *>("checkLog");
        QVERIFY(tabTo(check));
        QTest::keyClick(check, Qt::Key_Space);
        // The check must report through the cells alone: a message box would take the keyboard
        // away from the table.
        QVERIFY(boxes.boxes.empty());

        LogGrid *grid = frame->logView()->grid();
        QVERIFY(tabTo(grid));
        // Ctrl+Home goes to row 0, column 0. One Down and three Rights then give row 1, column 3,
        // the band of the second contact.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Down);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->currentIndex().column(), 3);

        // Asking the grid for its focused child is how a screen reader learns of the current cell.
        // It is asked again after Up, because the current cell has changed by then.
        QAccessibleInterface *cell = accessible(grid)->focusChild();
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("21MX"));
        QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("invalid: not in the band list"));
        // Up keeps the column, so this is the first contact's band. Its "valid" shows that the
        // reason belongs to the single cell, not to the column.
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(accessible(grid)->focusChild()->text(QAccessible::Description), QStringLiteral("valid"));
        // Tab leaves the table.
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(focused() != grid);
    }

    void colourSwatchesAreButtonsThatTellTheirColour()
    {
        TemporaryLocations settings;
        int asked = 0;
        // The handler answers every request with red and counts it, so no colour dialog waits for
        // a user. It refers to the local counter and is therefore taken out again after the last
        // press.
        ColorDialogs::setHandler([&asked](QWidget *, const QColor &) {
            ++asked;
            return std::optional<QColor>(QColor(255, 0, 0));
        });
        PreferencesDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *swatch = dialog.findChild<ColorSwatch *>(QStringLiteral("swatchGridBackColor"));
        QVERIFY(swatch);
        QAccessibleInterface *button = accessible(swatch);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Grid Background"));
        // The value repeats the name before the colour, while the description is the colour alone.
        // Nothing was saved beforehand, so this is the colour the dialog starts with.
        QCOMPARE(button->text(QAccessible::Value), QStringLiteral("Grid Background: light grey, #C0C0C0"));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("light grey, #C0C0C0"));

        QVERIFY(button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Compared without waiting: the press must have asked for the colour by the time
        // doAction() returns.
        QCOMPARE(asked, 1);
        QCOMPARE(button->text(QAccessible::Value), QStringLiteral("Grid Background: red, #FF0000"));

        // The keyboard reaches it too: Tab to it, Space asks for a colour.
        QVERIFY(tabTo(swatch));
        QTest::keyClick(swatch, Qt::Key_Space);
        ColorDialogs::setHandler({});
        QCOMPARE(asked, 2);
    }

    void aboutLinksTakeTheFocusAndTheBoxHasAClose()
    {
        std::vector<QUrl> opened;
        // The opener collects the addresses instead of starting a browser. It refers to a local
        // vector, hence the reset further down.
        AboutDialog::setLinkOpener([&](const QUrl &url) { opened.push_back(url); });
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(focused(), dialog.closeButton());
        QCOMPARE(nameOf(dialog.closeButton()), QStringLiteral("Close"));
        QCOMPARE(accessible(dialog.firstLink())->role(), QAccessible::Link);

        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), dialog.firstLink());
        // Return opens the first link and Space the second, so both keys are covered, and the
        // order of the collected addresses shows which link answered.
        QTest::keyClick(focused(), Qt::Key_Return);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), dialog.secondLink());
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(opened, (std::vector<QUrl>{AboutDialog::firstHomePage(), AboutDialog::secondHomePage()}));
        // Return in a dialog often triggers its default button; on a link it must not close the
        // box.
        QVERIFY(dialog.isVisible());

        // The box has three Tab stops, so five presses are more than a full round.
        QVERIFY(tabTo(dialog.closeButton(), 5));
        QTest::keyClick(focused(), Qt::Key_Space);
        AboutDialog::setLinkOpener({});
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
