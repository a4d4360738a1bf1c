// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the desktop program on large inputs, printed, not asserted:
// opening a 1,000,000-record log until its first rows are painted, how long
// the event loop pauses meanwhile, painting while scrolling through the whole
// table, and 100,000 lines appended to the full log.
//
//   gui-bench [RECORDS] [LOG FILE]     (QT_QPA_PLATFORM=offscreen is set unless given)

#include "adifgenerator.h"
#include "gui/logview.h"
#include "widgets/loggrid.h"
#include "gui/mainwindow.h"
#include "widgets/messageboxes.h"
#include "widgets/responselog.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Time of one synchronous repaint of a widget.
qint64 paintTime(QWidget *widget)
{
    QElapsedTimer timer;
    timer.start();
    widget->repaint();
    return timer.nsecsElapsed();
}

void printSpread(const char *what, std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    const double mean = ms(std::accumulate(times.begin(), times.end(), qint64(0))) / double(times.size());
    std::printf("%-44s mean %7.2f ms, median %7.2f ms, worst %7.2f ms (%zu paints)\n", what, mean,
                ms(times[times.size() / 2]), ms(times.back()), times.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);

    const unsigned long records = argc > 1 ? std::stoul(argv[1]) : 1000000;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.filePath(QStringLiteral("big.adi"));
    if (!QFileInfo::exists(path) && !writeAdifLog(path.toStdString(), records)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    std::printf("log: %s, %.1f MB\n", qPrintable(path), double(QFileInfo(path).size()) / 1e6);

    // The objects main() builds for the window.
    LogTable table;
    MessageBoxes::Sink messages(nullptr);
    ServiceLink serviceLink(table, messages, ServiceLink::defaultLibraryPaths());
    MainWindow frame(table, serviceLink, SettingsStore::openExisting());
    messages.setParent(&frame);
    frame.resize(1280, 900);
    frame.show();
    frame.toggleDetails(true);
    app.processEvents();
    LogGrid *grid = frame.logView()->grid();

    // Ticks of a 10 ms timer show how long the event loop is kept from running.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestPause = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestPause = std::max(longestPause, now - lastTick);
        lastTick = now;
    });

    QSignalSpy loaded(frame.logView(), &LogView::logLoaded);
    clock.start();
    ticker.start(10);
    if (!frame.loadLog(path))
        return 2;
    if (!loaded.wait(600000))
        return 3;
    ticker.stop();
    const qint64 readDone = clock.nsecsElapsed();
    // The swap and the auto-size run on the interface thread after the last tick.
    longestPause = std::max(longestPause, readDone - lastTick);
    grid->viewport()->repaint();
    const qint64 firstRows = clock.nsecsElapsed();
    std::printf("rows in the table                            %d\n", frame.table().rowCount() - 1);
    std::printf("read off the interface thread, swapped in    %8.1f ms\n", ms(readDone));
    std::printf("first rows painted                           %8.1f ms after the request\n", ms(firstRows));
    std::printf("longest event-loop pause, swap included      %8.1f ms\n", ms(longestPause));

    QScrollBar *bar = grid->verticalScrollBar();
    std::vector<qint64> jumps;
    bar->setValue(bar->maximum());
    jumps.push_back(paintTime(grid->viewport()));
    bar->setValue(0);
    jumps.push_back(paintTime(grid->viewport()));
    for (int step = 0; step <= 200; ++step) {
        bar->setValue(int(qint64(bar->maximum()) * step / 200));
        jumps.push_back(paintTime(grid->viewport()));
    }
    for (int step = 200; step >= 0; --step) {
        bar->setValue(int(qint64(bar->maximum()) * step / 200));
        jumps.push_back(paintTime(grid->viewport()));
    }
    printSpread("scroll to the end and back, jump and paint", jumps);
    std::vector<qint64> pages;
    for (int page = 0; page < 200; ++page) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        pages.push_back(paintTime(grid->viewport()));
    }
    printSpread("page down and paint", pages);

    QElapsedTimer autoSize;
    autoSize.start();
    grid->autoSizeColumns();
    std::printf("auto-size of every column                    %8.1f ms\n", ms(autoSize.nsecsElapsed()));

    frame.toggleDetails(false);
    app.processEvents();
    ResponseLog *log = frame.fullLog();
    QElapsedTimer appends;
    appends.start();
    qint64 worstAppend = 0;
    for (int line = 0; line < 100000; ++line) {
        const qint64 before = appends.nsecsElapsed();
        log->appendLine(QStringLiteral(" *** Sending row %1 to 127.0.0.1:18080 *** ").arg(line));
        worstAppend = std::max(worstAppend, appends.nsecsElapsed() - before);
    }
    const qint64 calls = appends.nsecsElapsed();
    app.processEvents();
    log->viewport()->repaint();
    const qint64 shown = appends.nsecsElapsed();
    std::printf("100,000 AppendLine into the full log         %8.1f ms for the calls, worst single %.2f ms\n",
                ms(calls), ms(worstAppend));
    std::printf("  ... until all of them are laid out, shown  %8.1f ms in total (%d lines)\n", ms(shown),
                log->blockCount() - 1);

    // Lines as notifications bring them: one at a time, the event loop turning in between.
    std::vector<qint64> paced;
    for (int line = 0; line < 1000; ++line) {
        QElapsedTimer one;
        one.start();
        log->appendLine(QStringLiteral("Sending Kardo to: DL%1ABC").arg(line));
        app.processEvents();
        paced.push_back(one.nsecsElapsed());
    }
    printSpread("one more line at 100,000, shown at once", paced);
    return 0;
}
