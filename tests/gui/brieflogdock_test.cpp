// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/brieflogdock.h"
#include "guitesting.h"
#include "widgets/responselog.h"
#include "settings/settingsstore.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTest>

using namespace guitest;

// Checks how the brief log's bar turns stored settings into colours and font, what it falls back
// to when they are absent, and which size it takes when it floats. The appearance tests need no
// window on screen: they write a store, let readAppearance() read it and ask the log. The floating
// test needs a shown main window to dock in.
class BriefLogDockTest : public QObject {
    Q_OBJECT

private slots:
    void appearanceTakesWhatTheSettingsHold_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("height");
        // Heights are in twentieths of a point, 18 for each unit of the stored size: 10 gives 180,
        // which is 9 points, and 12 gives 216, which is 10.8.
        QTest::newRow("10 gives 9 points") << 10 << 180;
        QTest::newRow("12 gives 10.8 points") << 12 << 216;
        QTest::newRow("-12 is taken as 12") << -12 << 216;
    }

    void appearanceTakesWhatTheSettingsHold()
    {
        QFETCH(int, fontSize);
        QFETCH(int, height);
        TemporaryLocations settings;
        {
            // The inner block ends this store's life before openExisting() reads the settings.
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeColor(Setting::BriefWindow.name, rgb(200, 210, 220));
            store.writeColor(Setting::Text.name, rgb(0, 0, 150));
            store.writeNumber(Setting::DefaultFontSize.name, fontSize);
        }
        BriefLogDock bar;
        bar.readAppearance(SettingsStore::openExisting());
        ResponseLog *log = bar.log();
        QCOMPARE(log->backgroundColor(), QColor(200, 210, 220));
        QCOMPARE(log->textColor(), QColor(0, 0, 150));
        QCOMPARE(log->characterHeight(), height);
        QCOMPARE(log->font().pointSizeF(), height / 20.0);
        // No font face was written, so this is the fallback.
        QCOMPARE(log->faceName(), QStringLiteral("Courier New"));
    }

    void briefLogStartsPaleBlueAndIgnoresTheFullLogsBackground()
    {
        TemporaryLocations settings;
        {
            SettingsStore store = SettingsStore::openOrCreate();
            // Only the full log's background is stored. The brief log must not borrow it, so the
            // colours below are its own defaults.
            store.writeColor(Setting::FullWindow.name, rgb(1, 2, 3));
        }
        BriefLogDock bar;
        bar.readAppearance(SettingsStore::openExisting());
        QCOMPARE(bar.log()->backgroundColor(), QColor(230, 230, 240));
        QCOMPARE(bar.log()->textColor(), QColor(0, 0, 100));
        QCOMPARE(bar.windowTitle(), QStringLiteral("Brief Response"));
        QCOMPARE(bar.allowedAreas(), Qt::BottomDockWidgetArea);
        QVERIFY(bar.features() & QDockWidget::DockWidgetFloatable);
    }

    void theFirstFloatTakesTheBarsOwnSize()
    {
        TemporaryLocations settings;
        QMainWindow frame;
        frame.setCentralWidget(new QWidget);
        auto *bar = new BriefLogDock(&frame);
        frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
        frame.resize(900, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Docked, the bar spans the 900 pixel wide window; the tests below use this width to tell
        // docked from floating.
        QVERIFY(bar->width() > 800);

        // A double click on the title floats the bar.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(20, 6));
        QTRY_VERIFY(bar->isFloating());
        QTRY_COMPARE(bar->size(), QSize(BriefLogDock::DefaultWidth, BriefLogDock::DefaultHeight));

        // Docked again and floated again, it keeps the size it had floating.
        bar->resize(300, 200);
        bar->setFloating(false);
        // Waits until docking has really widened the bar. Otherwise the 300 by 200 checked below
        // could simply be the size never having changed.
        QTRY_VERIFY(bar->width() > 800);
        bar->setFloating(true);
        QTRY_COMPARE(bar->size(), QSize(300, 200));
    }
};

QTEST_MAIN(BriefLogDockTest)
#include "brieflogdock_test.moc"
