// SPDX-License-Identifier: GPL-3.0-or-later
// Opening logs the desktop way: Ctrl+O, a dropped file, the recent logs, the
// path typed into the Import pane, the window title and the folders the file
// dialogs start in.
#include "windowtesting.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>

using adiftest::adifFile;
using adiftest::contactFields;
using Folder = MainWindow::Folder;

namespace {

// Opens logs through a shortcut, a drop, the recent logs menu and a typed path, then checks the
// grid, the title and the dialog folders that result. The fixture writes one-contact ADIF files
// under the test's home folder, and waitForLoad turns the LogView signal logLoaded into a yes or
// no for whichever action is passed in. Key presses go to the window only after activate has made
// it the active one. A file dialog handler captures locals of its test by reference, so it is
// cleared before the test ends.
class OpenLogTest : public WindowTest {
protected:
    QString writeLog(const QString &name, const std::string &call)
    {
        const QString path = home.path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Not an ASSERT, because GoogleTest allows fatal assertions only in functions that return
        // void.
        EXPECT_TRUE(writeFile(path, adifFile({contactFields(call)})));
        return path;
    }

    bool waitForLoad(const std::function<void()> &action)
    {
        bool loaded = false;
        // Connected before the action runs, so a load that finishes inside the action is counted
        // as well.
        const QMetaObject::Connection c = QObject::connect(frame->logView(), &LogView::logLoaded, frame.get(), [&] { loaded = true; });
        action();
        const bool ok = waitUntil([&] { return loaded; });
        // The slot writes to a local of this call, so the connection must end here; a later load
        // would otherwise write through a dangling reference.
        QObject::disconnect(c);
        return ok;
    }

    void activate()
    {
        frame->activateWindow();
        // A failure here returns from this helper only, and the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    /// Drags a file onto the window and drops it there; true when the window took the drag.
    bool dropFile(const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = frame->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &enter);
        // Qt delivers no drop to a widget that refused the drag, so a refused enter event ends the
        // attempt without one.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &drop);
        return drop.isAccepted();
    }

    QStringList recentEntries()
    {
        auto *menu = frame->findChild<QMenu *>(QStringLiteral("recentLogsMenu"));
        // Emits the signal a menu sends just before it opens, so entries filled in at that moment
        // are present without the menu being shown.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << action->text();
        return entries;
    }
};

} // namespace

TEST_F(OpenLogTest, ctrlOOpensALogAndTheTitleNamesIt)
{
    openWindow();
    EXPECT_EQ(frame->windowTitle(), "Tarvik");
    const QString path = writeLog("logs/clublog.adi", "DL1ABC");
    std::vector<FileDialogs::Request> asked;
    FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &request) {
        asked.push_back(request);
        return path;
    });
    activate();
    ASSERT_TRUE(waitForLoad([&] { QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "ADIF logs (*.adi *.adif);;All files (*)");
    EXPECT_EQ(frame->windowTitle(), "clublog.adi - Tarvik");
    EXPECT_EQ(cell(1, "CALL"), "DL1ABC");
    EXPECT_TRUE(waitUntil([&] { return frame->folderPage(Folder::Import)->isVisible(); }));

    // The next dialog for a log starts in the folder the last one was found in.
    FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &request) {
        asked.push_back(request);
        return QString();
    });
    frame->command(Command::OpenLog)->trigger();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].directory, home.path("logs"));
    frame->command(Command::SaveLogAs)->trigger();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].directory, home.path("logs"));
    FileDialogs::setHandler({});
}

TEST_F(OpenLogTest, aDroppedAdifFileOpensAndOtherFilesAreRefused)
{
    openWindow();
    // The content is valid ADIF, so it is the file name that gets this one refused; the upper-case
    // .ADIF below is accepted.
    EXPECT_FALSE(dropFile(writeLog("notes.txt", "DL1ABC")));
    EXPECT_FALSE(frame->table().isLogOpen());
    const QString path = writeLog("contest.ADIF", "F5XYZ");
    bool dropped = false;
    ASSERT_TRUE(waitForLoad([&] { dropped = dropFile(path); }));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(cell(1, "CALL"), "F5XYZ");
    EXPECT_EQ(frame->windowTitle(), "contest.ADIF - Tarvik");
}

TEST_F(OpenLogTest, recentLogsOutliveTheWindowAndAVanishedOneIsTakenOffWithAMessage)
{
    openWindow();
    const QString first = writeLog("first.adi", "DL1ABC");
    const QString second = writeLog("second.adi", "F5XYZ");
    // Opening first, second, first again must give first, second: a reopened log moves to the top
    // instead of being listed twice.
    for (const QString &path : {first, second, first})
        ASSERT_TRUE(waitForLoad([&] { frame->openLogInImportPane(path); }));
    // The list is read from a new window, so it has to come from what was stored.
    frame.reset();

    openWindow();
    ASSERT_EQ(recentEntries(), (QStringList{first, second})) << "most recent first, each once";
    ASSERT_TRUE(QFile::remove(second));
    auto *menu = frame->findChild<QMenu *>(QStringLiteral("recentLogsMenu"));
    menu->actions().at(1)->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The log " + second + " is no longer there; it was taken off the recent logs.");
    EXPECT_EQ(recentEntries(), QStringList{first});
    // Called for its side effect: the menu is brought up to date before entry 0 is taken from it.
    ASSERT_TRUE(waitForLoad([&] { recentEntries(); menu->actions().at(0)->trigger(); }));
    EXPECT_EQ(cell(1, "CALL"), "DL1ABC");
}

TEST_F(OpenLogTest, enterOnATypedPathOpensThatLogAndOnTheOpenOneSendsIt)
{
    openWindow();
    const QString first = writeLog("first.adi", "DL1ABC");
    const QString second = writeLog("second.adi", "F5XYZ");
    ASSERT_TRUE(waitForLoad([&] { frame->openLogInImportPane(first); }));
    activate();
    auto *path = control<QLineEdit>(frame->importPane(), "path");
    // Counts the pane's send requests from Enter and from the button alike, so opening a log must
    // leave the count unchanged.
    QSignalSpy sends(frame->importPane(), &ImportLogPane::sendLog);

    path->setFocus();
    QTest::keyClick(path, Qt::Key_Return);
    EXPECT_EQ(sends.count(), 1) << "Enter on the open log's path sends it, as before";

    path->clear();
    QTest::keyClicks(path, second);
    ASSERT_TRUE(waitForLoad([&] { QTest::keyClick(path, Qt::Key_Return); }));
    EXPECT_EQ(sends.count(), 1) << "a typed new path is opened, not the old log sent";
    EXPECT_EQ(cell(1, "CALL"), "F5XYZ");
    click(frame->importPane(), "sendLog");
    EXPECT_EQ(sends.count(), 2) << "the Send Log button keeps sending";
}

TEST_F(OpenLogTest, aStoredWindowLargerThanTheScreenIsShrunkToIt)
{
    {
        // The store is closed before the window opens, so the oversized rectangle is already saved
        // when the window reads its settings.
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeWindowRect(QRect(40, 30, 5000, 4000));
        ASSERT_TRUE(store.close());
    }
    openWindow();
    const QRect available = frame->screen()->availableGeometry();
    EXPECT_LE(frame->width(), available.width()) << "the status bar stays on the screen";
    EXPECT_LE(frame->height(), available.height());
    EXPECT_TRUE(available.contains(frame->geometry().topLeft()));
}

TEST_F(OpenLogTest, aPaneTooTallForItsFolderScrollsToTheControlTheKeyboardReaches)
{
    openWindow();
    frame->resize(800, 380);
    openFolder(Folder::Validate);
    auto *area = qobject_cast<QScrollArea *>(frame->navigationBar()->folderWindows(int(Folder::Validate)).front());
    ASSERT_TRUE(area);
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 0; }))
        << "the folder is lower than the pane: it scrolls";
    activate();
    auto *button = control<QPushButton>(frame->validatePane(), "validate");
    control<QLineEdit>(frame->validatePane(), "call")->setFocus();
    // Six Tabs at most: if the button is out of the keyboard's reach the loop still ends, and the
    // assertion below reports it.
    for (int i = 0; i < 6 && QApplication::focusWidget() != button; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    // Maps the button into viewport coordinates, so that the check fails when even a part of it is
    // scrolled out of view.
    const QRect shown(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown)) << "the focused button is scrolled into view";
}

TEST_F(OpenLogTest, ctrlQClosesTheWindow)
{
    openWindow();
    activate();
    QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); })) << "Exit takes Ctrl+Q where the desktop names no Quit key";
}
