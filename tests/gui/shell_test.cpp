// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/aboutdialog.h"
#include "gui/application.h"
#include "widgets/colorswatch.h"
#include "guitesting.h"
#include "gui/mainwindow.h"
#include "programwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace guitest;

// Tests the about box and the start of the program on real, shown windows. The tests that click
// links or press keys put a lambda in place of the link opener, so the addresses land in a local
// vector and no browser starts. That opener is set through a static method and so outlives one
// dialog, which is why these tests put an empty one back when they are done. The last test starts
// the main window and reaches the same box through its menu command.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void aboutBoxShowsTheProgramAndItsLinks()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tarvik"));
        QCOMPARE(dialog.font().family(), QStringLiteral("Verdana"));
        QCOMPARE(dialog.font().pointSize(), 8);
        QStringList labels;
        // A ColorSwatch is a QLabel too, so findChildren() returns the two links along with the
        // plain labels. Leaving out the links and the empty labels must leave exactly the two
        // texts below, in child order.
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (!qobject_cast<const ColorSwatch *>(label) && !label->text().isEmpty())
                labels << label->text();
        QCOMPARE(labels, (QStringList{"Tarvik v1.1", "The HAM Radio freeware program"}));

        for (ColorSwatch *link : {dialog.firstLink(), dialog.secondLink()}) {
            QVERIFY(!link->text().isEmpty());
            // The links have to blend into the dialog, so their background is the palette's window
            // colour.
            QCOMPARE(link->backColor(), dialog.palette().color(QPalette::Window));
        }
        QVERIFY(AboutDialog::firstHomePage().isLocalFile());
        QVERIFY(AboutDialog::firstHomePage().toLocalFile().endsWith(QStringLiteral("README.md")));
        QCOMPARE(AboutDialog::secondHomePage().fragment(), QStringLiteral("using-tarvik"));
    }

    void theLinksShowTheAddressesTheyOpen()
    {
        std::vector<QUrl> opened;
        AboutDialog::setLinkOpener([&](const QUrl &url) { opened.push_back(url); });
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (ColorSwatch *link : {dialog.firstLink(), dialog.secondLink()}) {
            // Emptied for each link, so that the count of one and opened[0] belong to this click
            // and not to the one before.
            opened.clear();
            QTest::mouseClick(link, Qt::LeftButton);
            QCOMPARE(opened.size(), std::size_t(1));
            const QString address = opened[0].toString();
            QCOMPARE(link->toolTip(), address);
            QVERIFY(dialog.rect().contains(link->geometry()));
            QVERIFY(link->fontMetrics().horizontalAdvance(link->text()) <= link->width());
            // The address whole, or cut in the middle when the box is too narrow for it.
            const QString text = link->text();
            if (text != address) {
                const QStringList ends = text.split(QChar(0x2026));
                QCOMPARE(ends.size(), 2);
                QVERIFY2(ends[0].size() > 4 && address.startsWith(ends[0]) && address.endsWith(ends[1]), qPrintable(text));
                // Shortening is allowed only when the whole address really is wider than the link.
                QVERIFY(link->fontMetrics().horizontalAdvance(address) > link->width());
            }
        }
        // The lambda refers to the local vector, which ends with this slot, so the opener is
        // replaced before returning.
        AboutDialog::setLinkOpener({});
    }

    void clickingALinkOpensItsPageAndKeepsTheBoxOpen()
    {
        std::vector<QUrl> opened;
        AboutDialog::setLinkOpener([&](const QUrl &url) { opened.push_back(url); });
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The second link is clicked first. The expected list has the same reversed order, so a
        // mix-up of the two pages would show.
        QTest::mouseClick(dialog.secondLink(), Qt::LeftButton);
        QTest::mouseClick(dialog.firstLink(), Qt::LeftButton);
        // Put back before the comparisons, because a QCOMPARE that fails returns from the slot at
        // once.
        AboutDialog::setLinkOpener({});
        QCOMPARE(opened, (std::vector<QUrl>{AboutDialog::secondHomePage(), AboutDialog::firstHomePage()}));
        QVERIFY(dialog.isVisible());
    }

    // Qt Test calls this slot first and then runs the test of the same name once per row. The key
    // is stored as an int because QFETCH must name the exact type of the column.
    void enterAndEscapeCloseTheBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void enterAndEscapeCloseTheBox()
    {
        QFETCH(int, key);
        std::vector<QUrl> opened;
        AboutDialog::setLinkOpener([&](const QUrl &url) { opened.push_back(url); });
        AboutDialog dialog;
        dialog.show();
        // Waits for an active window and not just an exposed one, since key handling depends on
        // the keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The key goes where the keyboard focus is, as a user's would.
        QWidget *focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QTest::keyClick(focus, Qt::Key(key));
        AboutDialog::setLinkOpener({});
        QVERIFY(!dialog.isVisible());
        // Closing is not enough: Enter must not open a page on the way, even if a link holds the
        // focus.
        QVERIFY(opened.empty());
    }

    void startShowsTheMainWindowNormallyAndAboutRunsTheBox()
    {
        TemporaryLocations settings;
        // This value comes from describeApplication(), which main() calls before the tests run.
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.1.0.1"));
        // As main() starts the program.
        auto frame = std::make_unique<ProgramWindow>();
        frame->showNormal();
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->windowState(), Qt::WindowNoState);

        QString shown;
        // The timer has to be queued before the command is triggered, because a modal box keeps
        // trigger() from returning until it is closed. The lambda then runs inside the box's own
        // event loop, notes the title and closes it. If no modal box is up, `shown` stays empty
        // and the comparison below fails.
        QTimer::singleShot(0, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                shown = box->windowTitle();
                box->close();
            }
        });
        frame->command(Command::About)->trigger();
        QCOMPARE(shown, QStringLiteral("About Tarvik"));
        QVERIFY(frame->close());
    }
};

// Written out in place of QTEST_MAIN, so that describeApplication() can run between creating the
// QApplication and the first test. qExec() returns 0 when all tests pass, which makes it fit as
// the exit code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    describeApplication(app);
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
