// SPDX-License-Identifier: GPL-3.0-or-later
#include "guitesting.h"
#include "widgets/navigationbar.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace guitest;

namespace {

// The position is the folder number: Captions[i] belongs to folder i, and the tests rely on that
// when they compare titles.
const char *const Captions[] = {"Validate User", "Get QSL Route", "Verify QSO", "Send Kardo", "Import Log"};

// A bar with the program's five folders, each hosting one filling page.
struct Bar {
    // Declared before `bar`, whose initializer needs it. As the parent it also deletes the bar
    // when it is destroyed.
    QWidget window;
    NavigationBar *bar = new NavigationBar(&window);
    // One page is added per folder, so pages[i] is the page of folder i.
    std::vector<QWidget *> pages;

    explicit Bar(int height = 500)
    {
        for (const char *caption : Captions) {
            // addGroup() and addItem() name no folder, so the order of these calls ties the group
            // and the page to the folder just added.
            bar->addFolder(QLatin1String(caption), QIcon());
            bar->addGroup(QStringLiteral("User Data:"));
            auto *page = new QWidget;
            bar->addItem(page);
            pages.push_back(page);
        }
        window.resize(600, height);
        // The bar gets the window's full height. The button positions follow from it, which is why
        // some tests choose their own height.
        bar->setGeometry(0, 0, bar->barWidth(), height);
        window.show();
    }
    // Press, move and release are kept apart so that a test can drag. The points are in the bar's
    // own coordinates.
    void press(const QPoint &at) { QTest::mousePress(bar, Qt::LeftButton, {}, at); }
    void release(const QPoint &at) { QTest::mouseRelease(bar, Qt::LeftButton, {}, at); }
    void move(const QPoint &to) { QTest::mouseMove(bar, to); }
    void click(int folder)
    {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->folderButtonRect(folder).center());
        // The slide needs the event loop, which QTRY_VERIFY keeps running until the bar has come
        // to rest. Callers can then check the open folder straight away.
        QTRY_VERIFY(!bar->isSliding());
    }
};

} // namespace

// Operates a NavigationBar of five folders with simulated and real pointer moves. It checks
// layout, sliding, dragging and the hover look. Most waits use the QTRY macros, because slides and
// timeouts finish only while the event loop runs.
class NavigationBarTest : public QObject {
    Q_OBJECT

private slots:
    void firstFolderIsOpenAndShowsOnlyItsPage()
    {
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        QCOMPARE(nav.bar->folderCount(), 5);
        QCOMPARE(nav.bar->selectedFolder(), 0);
        QCOMPARE(nav.bar->title(), QStringLiteral("Validate User"));
        QVERIFY(nav.pages[0]->isVisible());
        for (int i = 1; i < 5; ++i)
            QVERIFY(!nav.pages[i]->isVisible());
        const QRect content = nav.bar->contentRect();
        QVERIFY(content.contains(nav.pages[0]->geometry()));
        // The page lies below a one pixel edge and the band with the group's caption, and it ends
        // one pixel above the lower edge of the content.
        QCOMPARE(nav.pages[0]->geometry().top(), content.top() + 1 + NavigationBar::GroupBandHeight);
        QCOMPARE(nav.pages[0]->geometry().bottom(), content.bottom() - 1);
    }

    void buttonsAreStackedFromTheBottomUp()
    {
        Bar nav(400);
        // QRect::bottom() is the last row inside the rectangle. At a height of 400 the last row is
        // 399, so 398 leaves one row free under the button.
        QCOMPARE(nav.bar->folderButtonRect(4).bottom(), 400 - 2);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(nav.bar->folderButtonRect(i).height(), 24);
            // A button of 24 pixels and a gap of 1 make a step of 25. With the last button at 375
            // to 398, the first one starts at 375 - 4 * 25 = 275.
            QCOMPARE(nav.bar->folderButtonRect(i + 1).top() - nav.bar->folderButtonRect(i).top(), 25);
        }
        QCOMPARE(nav.bar->contentRect().top(), NavigationBar::TitleHeight);
        QVERIFY(nav.bar->contentRect().bottom() < nav.bar->folderButtonRect(0).top());
    }

    void aLowBarLeavesOutTheFirstFoldersButtons()
    {
        // Below the title there is room for three steps of 25 and 10 pixels more, too few for a
        // fourth button. The last three folders keep theirs.
        Bar nav(NavigationBar::TitleHeight + 3 * 25 + 10);
        QVERIFY(nav.bar->folderButtonRect(0).isEmpty());
        QVERIFY(nav.bar->folderButtonRect(1).isEmpty());
        for (int i = 2; i < 5; ++i)
            QVERIFY(!nav.bar->folderButtonRect(i).isEmpty());
    }

    void releasingOverAButtonSaysWhichFolderWasClicked_data()
    {
        QTest::addColumn<int>("folder");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(Captions[i]) << i;
    }

    void releasingOverAButtonSaysWhichFolderWasClicked()
    {
        QFETCH(int, folder);
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        QSignalSpy clicked(nav.bar, &NavigationBar::folderClicked);
        nav.click(folder);
        // The second click hits the folder that is already open and has to be reported all the
        // same, hence two signals.
        nav.click(folder);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(1).at(0).toInt(), folder);
        QCOMPARE(nav.bar->selectedFolder(), folder);
        QCOMPARE(nav.bar->title(), QLatin1String(Captions[folder]));
    }

    void openingAFolderSlidesWithoutBlockingAndThenShowsItsPage()
    {
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        nav.bar->openFolder(2);
        // openFolder() returns while the slide is still under way. Until it ends no page is
        // visible, neither the old one nor the new one.
        QVERIFY(nav.bar->isSliding());
        for (QWidget *page : nav.pages)
            QVERIFY(!page->isVisible());
        QTRY_VERIFY(!nav.bar->isSliding());
        QVERIFY(nav.pages[2]->isVisible());
        QVERIFY(!nav.pages[0]->isVisible());
        QVERIFY(nav.bar->contentRect().contains(nav.pages[2]->geometry()));
    }

    void splitterDragSetsTheWidthAndACollapsedBarOpensAgain()
    {
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        QSignalSpy widths(nav.bar, &NavigationBar::barWidthChanged);
        // Two pixels in from the right edge lies the strip where a press starts a resize.
        const int x = nav.bar->width() - 2;
        nav.press(QPoint(x, 10));
        nav.move(QPoint(60, 10));
        // The drag ends 198 pixels to the left of its start. The width left over is too small, so
        // the bar goes to its collapsed width of 4.
        nav.release(QPoint(x - 198, 10));
        QCOMPARE(nav.bar->barWidth(), NavigationBar::CollapsedWidth);
        QCOMPARE(nav.bar->width(), 4);
        // The whole drag is announced once, although the pointer also moved in between.
        QCOMPARE(widths.count(), 1);
        for (QWidget *page : nav.pages)
            QVERIFY(!page->isVisible());
        const QImage collapsed = nav.bar->grab().toImage();
        QCOMPARE(collapsed.pixelColor(1, 200), nav.bar->palette().color(QPalette::Button));

        // On a collapsed bar any press starts a resize.
        nav.press(QPoint(1, 200));
        nav.release(QPoint(150, 200));
        // The width grows by the distance dragged: 4 + (150 - 1) = 153.
        QCOMPARE(nav.bar->barWidth(), 153);
        QVERIFY(nav.pages[0]->isVisible());
    }

    void cursorShowsWhereTheBarCanBeDragged()
    {
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        nav.move(QPoint(nav.bar->width() - 2, 100));
        QCOMPARE(nav.bar->cursor().shape(), Qt::SplitHCursor);
        nav.move(nav.bar->folderButtonRect(1).center());
        QCOMPARE(nav.bar->cursor().shape(), Qt::ArrowCursor);
        nav.move(QPoint(50, 10));
        // Off the splitter and the buttons the bar has no cursor of its own and takes its
        // parent's. The attribute shows this, while the shape alone could not tell an inherited
        // arrow from one that was set.
        QVERIFY(!nav.bar->testAttribute(Qt::WA_SetCursor));
    }

    void hoverLookStaysUntilAnotherButtonOrTheTimeout()
    {
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        nav.bar->setHoverTimeout(50);
        nav.move(nav.bar->folderButtonRect(1).center());
        QCOMPARE(nav.bar->hotFolder(), 1);
        nav.move(nav.bar->folderButtonRect(3).center());
        QCOMPARE(nav.bar->hotFolder(), 3);
        nav.move(QPoint(50, 10));
        // Leaving the button for another part of the bar does not end the look at once; that is
        // left to the timeout, after which the hot folder is -1.
        QCOMPARE(nav.bar->hotFolder(), 3);
        QCursor::setPos(nav.bar->mapToGlobal(QPoint(50, 10)));
        QTRY_COMPARE(nav.bar->hotFolder(), -1);
    }

    void hoverLookIsDroppedOnceThePointerHasLeftTheButton_data()
    {
        QTest::addColumn<bool>("leaveTheBar");
        QTest::newRow("pointer leaves the bar") << true;
        QTest::newRow("pointer rests off the button after the timeout") << false;
    }

    void hoverLookIsDroppedOnceThePointerHasLeftTheButton()
    {
        QFETCH(bool, leaveTheBar);
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        // Long enough that a hover look dropped by the leave event cannot be
        // mistaken for one dropped by the timer.
        nav.bar->setHoverTimeout(leaveTheBar ? 60000 : 100);
        // QCursor::setPos() works in screen coordinates, so the button's centre is mapped first.
        const QPoint button = nav.bar->mapToGlobal(nav.bar->folderButtonRect(2).center());
        QCursor::setPos(button);
        QTRY_COMPARE(nav.bar->hotFolder(), 2);
        // The pointer keeps moving over the button past the timeout.
        QDeadlineTimer past(250);
        // dx runs from 0 to 7 and starts again, so the pointer keeps moving without leaving the
        // button. The 250 ms outlast the 100 ms timeout, which must not end the look while the
        // pointer is still there.
        for (int dx = 0; !past.hasExpired(); dx = (dx + 1) % 8) {
            QCursor::setPos(button + QPoint(dx, 0));
            QTest::qWait(10);
        }
        QCOMPARE(nav.bar->hotFolder(), 2);

        // The first point is in the window to the right of the bar; the second is still on the
        // bar, but above the buttons.
        const QPoint away = leaveTheBar ? nav.window.mapToGlobal(QPoint(400, 100)) : nav.bar->mapToGlobal(QPoint(50, 100));
        QCursor::setPos(away);
        // The 2 seconds are far less than the 60 second timeout of the first case, so there only
        // the leaving itself can have ended the look.
        QTRY_COMPARE_WITH_TIMEOUT(nav.bar->hotFolder(), -1, 2000);
        const QImage shown = nav.bar->grab().toImage();
        QCOMPARE(shown.pixelColor(nav.bar->folderButtonRect(2).center() + QPoint(60, 0)),
                 nav.bar->palette().color(QPalette::Button));
    }

    void aPageCanBeReplacedInItsFolder()
    {
        Bar nav;
        QVERIFY(QTest::qWaitForWindowExposed(&nav.window));
        auto *pane = new QWidget;
        // The bar hands the replaced page back, and the caller has to delete it. The unique_ptr
        // does so, also when a check below ends the test early.
        std::unique_ptr<QWidget> old(nav.bar->setItemWindow(0, 0, 0, pane));
        QCOMPARE(old.get(), nav.pages[0]);
        QCOMPARE(pane->parentWidget(), nav.bar);
        // Folder 0 is open, so the new page has to appear at once without the folder being opened
        // again.
        QVERIFY(pane->isVisible());
        QVERIFY(!old->isVisible());
        QCOMPARE(nav.bar->folderWindows(0), std::vector<QWidget *>{pane});
    }
};

QTEST_MAIN(NavigationBarTest)
#include "navigationbar_test.moc"
