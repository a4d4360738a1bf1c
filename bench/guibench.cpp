// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the desktop program on large inputs, printed, not asserted:
// opening a 1,000,000-record log until its first rows are painted, against
// the reader alone on the same file in the same run, how long the event loop
// pauses meanwhile, painting while scrolling through the whole table,
// 100,000 lines appended to the full log, and what the window costs per
// uploaded row: the notifications of rows a kardo-sim really answered,
// replayed into the window, against the same loop without it.
//
//   gui-bench [RECORDS] [LOG FILE]     (QT_QPA_PLATFORM=offscreen is set unless given)

#include "adifgenerator.h"
#include "core/adifreader.h"
#include "core/logsender.h"
#include "core/usermessage.h"
#include "gui/logview.h"
#include "widgets/loggrid.h"
#include "gui/mainwindow.h"
#include "widgets/messageboxes.h"
#include "widgets/responselog.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

#ifdef GUIBENCH_WITH_KARDO_SIM
#include "kardosim.h"
#include <telvane/telvane.h>
#endif

namespace {

// The Qt timers used here count nanoseconds: 2,500,000 becomes 2.5.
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

// Sorts its own copy, so the caller's order survives. The list must not be empty: the mean divides
// by its size, and the worst time is read from its last element. With an even count the median is
// the upper of the two middle values, index 100 of 200.
void printSpread(const char *what, std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    const double mean = ms(std::accumulate(times.begin(), times.end(), qint64(0))) / double(times.size());
    std::printf("%-44s mean %7.2f ms, median %7.2f ms, worst %7.2f ms (%zu paints)\n", what, mean,
                ms(times[times.size() / 2]), ms(times.back()), times.size());
}

// What the window is told while a batch row is on its way, in order.
struct Notification {
    enum class Kind { FullLog, BriefLog, ExchangeRunning, ExchangeEnded, Answer } kind;
    QByteArray text;
    AnswerKind answer = AnswerKind::Ok;
};
using RowNotifications = std::vector<Notification>;

// The notifications of every row a kardo-sim answered in a real batch of a
// small generated log, without a window; empty when no service could be run.
std::vector<RowNotifications> recordAnsweredRows(const QString &folder)
{
#ifdef GUIBENCH_WITH_KARDO_SIM
    tarvik::test::KardoSim sim;
    if (sim.port() == 0) {
        std::fprintf(stderr, "kardo-sim: %s\n", sim.firstLine().c_str());
        return {};
    }
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
    const QString path = folder + QStringLiteral("/upload.adi");
    LogTable table;
    RecordingMessageSink messages;
    if (!writeAdifLog(path.toStdString(), 40, 7) || openLog(table, path.toStdString(), messages) != OpenLogOutcome::Loaded)
        return {};
    ServiceLink link(table, messages, ServiceLink::defaultLibraryPaths(), 0);
    link.setLogin("N0CALL", "kardo-demo");
    link.setSkipInvalidRows(true);

    std::vector<RowNotifications> rows;
    RowNotifications current;
    bool answered = false;
    const auto endRow = [&] {
        if (answered)
            rows.push_back(std::move(current));
        current.clear();
        answered = false;
    };
    QEventLoop loop;
    QObject::connect(&link, &ServiceLink::batchProgress, [&](int, int) { endRow(); });
    QObject::connect(&link, &ServiceLink::fullLogText,
                     [&](const QByteArray &text) { current.push_back({Notification::Kind::FullLog, text}); });
    QObject::connect(&link, &ServiceLink::briefLogText,
                     [&](const QByteArray &text) { current.push_back({Notification::Kind::BriefLog, text}); });
    QObject::connect(&link, &ServiceLink::exchangeRunning, [&](bool running) {
        current.push_back({running ? Notification::Kind::ExchangeRunning : Notification::Kind::ExchangeEnded, {}});
    });
    QObject::connect(&link, &ServiceLink::answerArrived, [&](int, AnswerKind answer) {
        current.push_back({Notification::Kind::Answer, {}, answer});
        answered = true;
    });
    QObject::connect(&link, &ServiceLink::batchFinished, &loop, &QEventLoop::quit);
    QObject::connect(&link, &ServiceLink::rowNotAnswered, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    link.sendLog();
    loop.exec();
    endRow();
    link.close();
    return rows;
#else
    Q_UNUSED(folder);
    return {};
#endif
}

// Feeds `rowCount` batch rows to whatever listens to `link` and `table`: the
// row's start and its table changes as the sender makes them, then the
// recorded notifications one by one, each reaching the event loop as a
// delivery from the library's worker does, then the row's mark. Returns the
// time of each row.
std::vector<qint64> replayRows(ServiceLink &link, LogTable &table, const std::vector<RowNotifications> &recorded,
                               int rowCount)
{
    int status = table.findColumn("STATUS");
    if (status < 0)
        status = table.appendColumn("STATUS");
    const int mode = std::max(table.findColumn("MODE"), 0);
    QCoreApplication::processEvents();
    std::vector<qint64> times;
    const int dataRows = table.rowCount() - 1;
    for (int index = 0; index < rowCount; ++index) {
        const int row = 1 + index % dataRows;
        QElapsedTimer timer;
        timer.start();
        emit link.batchProgress(row, dataRows);
        table.setState(row, status, CellState::Normal);
        table.setText(row, status, {});
        const std::string modeText(table.text(row, mode));
        table.setText(row, mode, modeText);
        QCoreApplication::processEvents();
        for (const Notification &note : recorded[std::size_t(index) % recorded.size()]) {
            switch (note.kind) {
            case Notification::Kind::FullLog: emit link.fullLogText(note.text); break;
            case Notification::Kind::BriefLog: emit link.briefLogText(note.text); break;
            case Notification::Kind::ExchangeRunning: emit link.exchangeRunning(true); break;
            case Notification::Kind::ExchangeEnded: emit link.exchangeRunning(false); break;
            case Notification::Kind::Answer: emit link.answerArrived(row, note.answer); break;
            }
            QCoreApplication::processEvents();
        }
        {
            LogTable::UpdateScope scope(table);
            table.setText(row, status, "OK");
            for (int column = 0; column < table.columnCount(); ++column)
                table.setState(row, column, CellState::Succeeded);
        }
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed());
    }
    return times;
}

double meanMs(const std::vector<qint64> &times)
{
    return ms(std::accumulate(times.begin(), times.end(), qint64(0))) / double(times.size());
}

double medianMs(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return ms(times[times.size() / 2]);
}

// The reader alone, as the window's worker runs it, on a table of its own.
qint64 readerAlone(const std::string &path)
{
    LogTable table;
    RecordingMessageSink messages;
    QElapsedTimer timer;
    timer.start();
    openLog(table, path, messages);
    return timer.nsecsElapsed();
}

// Stops the clock when the widget has painted for the first time after arm().
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *widget, const QElapsedTimer &clock) : m_widget(widget), m_clock(clock) {}
    void arm()
    {
        if (!m_armed && m_at == 0) {
            m_armed = true;
            m_widget->installEventFilter(this);
        }
    }
    qint64 at() const { return m_at; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint || !m_armed)
            return false;
        m_armed = false;
        m_widget->removeEventFilter(this);
        QCoreApplication::sendEvent(m_widget, event);
        m_at = m_clock.nsecsElapsed();
        return true;
    }

private:
    QWidget *m_widget;
    const QElapsedTimer &m_clock;
    bool m_armed = false;
    qint64 m_at = 0;
};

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
    const std::string file = QFile::encodeName(path).toStdString();
    {
        // Both reads below find the file in the page cache.
        QFile warm(path);
        if (warm.open(QIODevice::ReadOnly))
            while (!warm.read(1 << 20).isEmpty()) {
            }
    }
    // The first read pays for mapping its memory fresh; the reads after it,
    // the window's among them, reuse what it freed.
    readerAlone(file);
    const qint64 readerBefore = readerAlone(file);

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
    // A large log's first records are shown first, the whole table after.
    FirstPaint firstPaint(grid->viewport(), clock);
    FirstPaint wholePaint(grid->viewport(), clock);
    QObject::connect(frame.logView()->model(), &QAbstractItemModel::modelReset, [&] { firstPaint.arm(); });
    QObject::connect(frame.logView(), &LogView::logLoaded, [&] { wholePaint.arm(); });
    qint64 swapped = 0;
    QObject::connect(frame.logView()->model(), &QAbstractItemModel::modelReset,
                     [&] { swapped = swapped ? swapped : clock.nsecsElapsed(); });

    QSignalSpy loaded(frame.logView(), &LogView::logLoaded);
    clock.start();
    ticker.start(10);
    if (!frame.loadLog(path))
        return 2;
    if (!loaded.wait(600000))
        return 3;
    QElapsedTimer patience;
    patience.start();
    while ((firstPaint.at() == 0 || wholePaint.at() == 0) && patience.elapsed() < 10000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 10);
    ticker.stop();
    const qint64 painted = firstPaint.at();
    const qint64 wholePainted = wholePaint.at();
    longestPause = std::max(longestPause, wholePainted - lastTick);
    const qint64 readerAfter = readerAlone(file);
    const double reader = ms(readerBefore + readerAfter) / 2;
    // As the window runs it: on a thread of its own, whose memory is fresh.
    qint64 readerOnThread = 0;
    std::thread([&] { readerOnThread = readerAlone(file); }).join();
    std::printf("rows in the table                            %d\n", frame.table().rowCount() - 1);
    std::printf("reader alone, before and after the window    %8.1f ms, %.1f ms\n", ms(readerBefore),
                ms(readerAfter));
    std::printf("window: read off the interface thread until the first rows are swapped in %8.1f ms\n", ms(swapped));
    std::printf("window: first rows painted                   %8.1f ms after the request\n", ms(painted));
    std::printf("window: whole table painted                  %8.1f ms after the request, %.3f x the reader alone\n",
                ms(wholePainted), ms(wholePainted) / reader);
    std::printf("  first paint / reader alone                 %8.3f (target at most 1.10)\n", ms(painted) / reader);
    std::printf("  first paint / reader alone on a new thread %8.3f (reader %.1f ms)\n", ms(painted) / ms(readerOnThread),
                ms(readerOnThread));
    std::printf("  longest event-loop pause until the whole table is painted %5.1f ms (target at most 100; 10 ms timer)\n",
                ms(longestPause));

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

    // The window's cost per uploaded row: the same rows replayed into the
    // window and into a link and a table nobody shows.
    bar->setValue(0);
    const std::vector<RowNotifications> recorded = recordAnsweredRows(scratch.path());
    if (recorded.empty()) {
        std::printf("per-row window cost: skipped, no kardo-sim answered a row\n");
    } else {
        std::size_t fullLines = 0, notes = 0;
        for (const RowNotifications &row : recorded)
            for (const Notification &note : row) {
                ++notes;
                if (note.kind == Notification::Kind::FullLog)
                    fullLines += std::size_t(note.text.count('\n') + 1);
            }
        std::printf("per-row window cost: %zu answered rows recorded, %.1f notifications and %.1f full-log lines a row\n",
                    recorded.size(), double(notes) / double(recorded.size()),
                    double(fullLines) / double(recorded.size()));
        constexpr int ReplayedRows = 300;
        LogTable unseenTable;
        {
            unseenTable.setRowCount(ReplayedRows + 1);
            unseenTable.setColumnCount(table.columnCount());
            for (int column = 0; column < table.columnCount(); ++column)
                unseenTable.setText(0, column, table.text(0, column));
        }
        RecordingMessageSink ignored;
        ServiceLink unseenLink(unseenTable, ignored, ServiceLink::defaultLibraryPaths());
        const std::vector<qint64> alone = replayRows(unseenLink, unseenTable, recorded, ReplayedRows);
        frame.fullLog()->clearLog();
        const std::vector<qint64> withTable = replayRows(serviceLink, table, recorded, ReplayedRows);
        frame.toggleDetails(false);
        app.processEvents();
        frame.fullLog()->clearLog();
        const std::vector<qint64> withFullLog = replayRows(serviceLink, table, recorded, ReplayedRows);
        std::printf("  a row without the window                   mean %7.3f ms, median %7.3f ms\n", meanMs(alone),
                    medianMs(alone));
        std::printf("  a row, the window showing the table        mean %7.3f ms, median %7.3f ms\n", meanMs(withTable),
                    medianMs(withTable));
        std::printf("  a row, the window showing the full log     mean %7.3f ms, median %7.3f ms\n",
                    meanMs(withFullLog), medianMs(withFullLog));
        std::printf("  window cost per row (mean), table shown    %8.3f ms (target at most 1.5)\n",
                    meanMs(withTable) - meanMs(alone));
        std::printf("  window cost per row (mean), full log shown %8.3f ms (target at most 1.5)\n",
                    meanMs(withFullLog) - meanMs(alone));
    }

    frame.toggleDetails(false);
    app.processEvents();
    ResponseLog *log = frame.fullLog();
    log->clearLog();
    QElapsedTimer appends;
    appends.start();
    qint64 worstAppend = 0;
    for (int line = 0; line < 100000; ++line) {
        const qint64 before = appends.nsecsElapsed();
        log->appendLine(QStringLiteral(" *** Sending row %1 to 127.0.0.1:18080 *** ").arg(line));
        worstAppend = std::max(worstAppend, appends.nsecsElapsed() - before);
    }
    const qint64 calls = appends.nsecsElapsed();
    log->logLength(); // takes the pending lines into the window
    app.processEvents();
    log->viewport()->repaint();
    const qint64 shown = appends.nsecsElapsed();
    std::printf("100,000 AppendLine into the full log         %8.1f ms for the calls, worst single %.2f ms\n",
                ms(calls), ms(worstAppend));
    std::printf("  ... until all of them are laid out, shown  %8.1f ms in total (%d lines)\n", ms(shown),
                log->blockCount() - 1);

    // Lines one at a time, each taken into the window and shown before the next.
    std::vector<qint64> paced;
    for (int line = 0; line < 1000; ++line) {
        QElapsedTimer one;
        one.start();
        log->appendLine(QStringLiteral("Sending Kardo to: DL%1ABC").arg(line));
        log->logLength();
        app.processEvents();
        paced.push_back(one.nsecsElapsed());
    }
    printSpread("one more line at 100,000, shown at once", paced);
    return 0;
}
