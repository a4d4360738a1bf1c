// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/filedialogs.h"
#include "gui/panes/importlogpane.h"
#include "core/logtable.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "programwindow.h"
#include "widgets/navigationbar.h"
#include "panetesting.h"
#include "adiftesting.h"
#include "filetesting.h"
#include "gui/panes/qslroutepane.h"
#include "gui/panes/sendcardpane.h"
#include "settings/settingsstore.h"
#include "gui/panes/validateuserpane.h"
#include "gui/panes/verifyqsopane.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using adiftest::field;

} // namespace

/// The panes as the main window holds them: in their folders, wired to it.
class MainWindowPanesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so no test sees a window another one used. The settings home is set
    // before the window is built, since the panes may read the store as they are created. The
    // folder itself is shared by the whole class and is not emptied here.
    void init()
    {
        QVERIFY(m_home.isValid());
        useSettingsHome(m_home);
        m_frame = std::make_unique<ProgramWindow>();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // Destroys the window at a fixed point instead of leaving it to the next init(), which would
    // build the new window while the old one still lives.
    void cleanup()
    {
        // Hidden first: the window's docks report their visibility to it while it hides.
        m_frame->hide();
        m_frame.reset();
    }

    // The position in `expected` is the folder number: 0 validate, 1 route, 2 verify, 3 send, 4
    // import. The comparison is by pointer, so a second pane of the right class would not pass.
    void eachFolderHoldsItsPane()
    {
        const NavigationBar *bar = m_frame->navigationBar();
        const std::vector<QWidget *> expected{m_frame->validatePane(), m_frame->routePane(), m_frame->verifyPane(),
                                              m_frame->sendPane(), m_frame->importPane()};
        QCOMPARE(bar->folderCount(), 5);
        for (int folder = 0; folder < 5; ++folder) {
            QVERIFY(expected[folder]);
            // Each pane sits in a scroll area of its folder, which scrolls when the folder is too low.
            const std::vector<QWidget *> windows = bar->folderWindows(folder);
            QCOMPARE(windows.size(), std::size_t(1));
            auto *area = qobject_cast<QScrollArea *>(windows.front());
            QVERIFY(area);
            QCOMPARE(area->widget(), expected[folder]);
        }
    }

    // Compares rendered pixels rather than palettes, because a scroll area can paint its own
    // background over the pane's.
    void thePanesShowTheDialogFaceInsideTheBarsGrey()
    {
        NavigationBar *bar = m_frame->navigationBar();
        QVERIFY(QDir().mkpath(QStringLiteral(PANES_SCREENSHOT_DIR)));
        for (int folder = 0; folder < bar->folderCount(); ++folder) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->folderButtonRect(folder).center());
            // A grab taken during the slide would catch the pane on its way, and the spots
            // computed below would miss it.
            QTRY_VERIFY(!bar->isSliding());
            QWidget *page = bar->folderWindows(folder).front();
            QWidget *pane = qobject_cast<QScrollArea *>(page)->widget();
            QVERIFY(pane->isVisible());
            const QImage shown = bar->grab().toImage();
            QVERIFY(m_frame->grab().save(QStringLiteral(PANES_SCREENSHOT_DIR "/window-folder-%1.png").arg(folder)));
            // A spot of the pane that no control covers; right of the pane the
            // bar's own sunken frame stays.
            const QPoint blank(pane->width() / 2, pane->height() - 3);
            // Guards the sample: in a pane 300 high the spot lies at y = 297, and a control laid
            // out there would give its own colour.
            QVERIFY(!pane->childAt(blank));
            // The image is the bar's, so the spot is mapped from pane to bar coordinates. Image
            // pixels equal widget coordinates at a device pixel ratio of 1.
            QCOMPARE(shown.pixelColor(pane->mapTo(bar, blank)), pane->palette().color(QPalette::Window));
            // QRect::right() is the last column inside the page, so one more is the first column
            // outside it.
            const QPoint outside(page->geometry().right() + 1, page->geometry().center().y());
            QCOMPARE(shown.pixelColor(outside), bar->palette().color(QPalette::Light));
        }
    }

    void importPaneOpensALogAndSwitchesTheView()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("log.adi");
        QVERIFY(writeFile(path, field("CALL", "DL1ABC") + field("QSO_DATE", "20240105") + "<EOR>\n"
                                    + field("CALL", "G4XYZ") + field("QSO_DATE", "20240106") + "<EOR>\n"));
        // Answers the file dialog with the path at once. The handler refers to a local, so it is
        // taken out again below before this function ends.
        FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &) { return path; });
        // Connected before the click, since a load that finishes within the click would otherwise
        // go unseen.
        QSignalSpy loaded(m_frame->logView(), &LogView::logLoaded);

        ImportLogPane *pane = m_frame->importPane();
        QTest::mouseClick(child<QPushButton>(pane, "browse"), Qt::LeftButton);
        FileDialogs::setHandler({});

        // Accepts a load already finished as well as one that ends within five seconds; wait()
        // alone would miss the first.
        QVERIFY(loaded.size() == 1 || loaded.wait(5000));
        // Two records give three rows, so one row of the table is not a record.
        QCOMPARE(m_frame->table().rowCount(), 3);
        QTest::mouseClick(child<QPushButton>(pane, "details"), Qt::LeftButton);
        QVERIFY(!m_frame->logView()->isTableShown());
        QTest::mouseClick(child<QPushButton>(pane, "details"), Qt::LeftButton);
        QVERIFY(m_frame->logView()->isTableShown());
    }

    // The window already exists when the store changes, so the new login can reach the pane only
    // through reloadAfterPreferences().
    void preferencesReloadTheSendPaneLogin()
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Callsign.name, "N0CALL");
        store.writePassword("secret");
        QVERIFY(store.close());

        m_frame->reloadAfterPreferences();

        QCOMPARE(edit(m_frame->sendPane(), "login")->text(), "N0CALL");
        QCOMPARE(edit(m_frame->sendPane(), "password")->text(), "secret");
    }

private:
    // Declared before the window, hence destroyed after it. What one test stores stays for the
    // slots that run later.
    QTemporaryDir m_home;
    // Held by the base class; QWidget's virtual destructor makes the deletion through it correct.
    std::unique_ptr<MainWindow> m_frame;
};

QTEST_MAIN(MainWindowPanesTest)
#include "mainwindowpanes_test.moc"
