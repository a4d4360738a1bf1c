// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploadsession.h"

#include "cliargs.h"
#include "resultfiles.h"

#include "core/logtable.h"
#include "core/usermessage.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

std::string rowFailureText(RowFailure failure)
{
    switch (failure) {
    case RowFailure::LibraryUnavailable:
        return "the library could not be loaded";
    case RowFailure::Refused:
        return "the library refused the row";
    case RowFailure::Busy:
        return "the library was busy with another request";
    case RowFailure::NoAnswer:
        return "the exchange ended without an answer";
    case RowFailure::Stopped:
        return "the batch was stopped";
    }
    return {};
}

/// The last diagnostic of the full log without its stars, e.g. "Cannot connect to server!".
std::string diagnosticText(const QByteArray &text)
{
    // Takes the text between the opening and closing stars: in " *** Lost ***" start is 0 and end
    // is 9, so 4 characters from index 5 give "Lost". Text without both marks gives an empty
    // string, which the caller ignores.
    const qsizetype start = text.indexOf(" *** ");
    const qsizetype end = text.lastIndexOf(" ***");
    if (start < 0 || end <= start)
        return {};
    return text.mid(start + 5, end - start - 5).toStdString();
}

/// The brief log as a terminal shows it: line feeds instead of CR LF.
std::string briefLine(const QByteArray &text)
{
    QByteArray line = text;
    line.replace("\r\n", "\n");
    line.append('\n');
    return line.toStdString();
}

// Turns line breaks into spaces and squeezes runs of spaces, so "a\r\nb" becomes "a b" and the
// halt reason fits on one line.
std::string oneLine(std::string text)
{
    for (char &c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    std::string squeezed;
    for (char c : text) {
        if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ')
            continue;
        squeezed.push_back(c);
    }
    return squeezed;
}

// Shows progress as a bar redrawn in place on a terminal, or as plain lines elsewhere. m_open
// records that the cursor still stands on the bar's line; finish() clears it, so repeated calls,
// including the destructor's, add no extra line feed.
class Progress {
public:
    explicit Progress(std::FILE *out) : m_out(out), m_bar(isatty(fileno(out)) == 1) {}
    ~Progress() { finish(); }

    void show(int row, int rowCount)
    {
        if (!m_bar) {
            std::fprintf(m_out, "row %d of %d\n", row, rowCount);
            return;
        }
        constexpr int width = 30;
        // Integer division rounds down: row 5 of 20 fills 7 of 30 places. A row count of zero
        // shows a full bar and avoids dividing by zero.
        const int filled = rowCount > 0 ? row * width / rowCount : width;
        std::fprintf(m_out, "\r[%s%s] row %d of %d", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), row, rowCount);
        // The bar ends without a line feed, so it needs an explicit flush to appear at once.
        std::fflush(m_out);
        m_open = true;
    }
    /// Ends the bar's line before anything else is printed on its stream.
    void finish()
    {
        if (m_open)
            std::fputc('\n', m_out);
        m_open = false;
    }

private:
    std::FILE *m_out;
    bool m_bar;
    bool m_open = false;
};

ExportGroup groupOf(AnswerKind answer)
{
    switch (answer) {
    case AnswerKind::Ok:
        return ExportGroup::Succeeded;
    case AnswerKind::Error:
        return ExportGroup::Failed;
    case AnswerKind::Undelivered:
        break;
    }
    return ExportGroup::Undelivered;
}

/// SIGINT and SIGTERM held back for the life of the object and read from a
/// descriptor instead. Blocked before the library's worker starts, which
/// inherits the mask, so that neither signal ends the process on any thread.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_signals, &m_oldMask);
        m_fd = ::signalfd(-1, &m_signals, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals()
    {
        // What is still pending was seen by the caller's last take(): dropped.
        while (take() != 0) {
        }
        if (m_fd >= 0)
            ::close(m_fd);
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    int fd() const { return m_fd; }
    /// The next signal that came, or 0.
    int take()
    {
        signalfd_siginfo info{};
        if (m_fd < 0 || ::read(m_fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            return 0;
        return static_cast<int>(info.ssi_signo);
    }

private:
    sigset_t m_signals{};
    sigset_t m_oldMask{};
    int m_fd = -1;
};

} // namespace

UploadOutcome runUpload(LogTable &table, const UploadOptions &options, CliStreams &io)
{
    StopSignals stopSignals;
    std::unique_ptr<QCoreApplication> application;
    static int argc = 1;
    static char name[] = "tarvik-cli";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        application = std::make_unique<QCoreApplication>(argc, argv);

    RecordingMessageSink messages;
    UploadOutcome outcome;
    Progress progress(io.err);
    QEventLoop loop;
    std::string lastDiagnostic;
    std::optional<BatchEnd> end;

    SettingsStore::setKeyringNotice([&io](const QString &sentence) {
        std::fprintf(io.err, "tarvik-cli: %s\n", qUtf8Printable(sentence));
    });
    struct NoticeReset {
        ~NoticeReset() { SettingsStore::setKeyringNotice(nullptr); }
    } noticeReset;

    ServiceLink link(table, messages, ServiceLink::defaultLibraryPaths(), options.intervalMs);
    {
        SettingsStore store = SettingsStore::openExisting();
        link.readSettings(store);
        link.setSkipInvalidRows(options.skipInvalidRows);
        if (options.secure)
            link.bridge().setSecureConnection(*options.secure);
        // What is not given still comes from the settings.
        if (options.callsign || options.password)
            link.setLogin(options.callsign.value_or(store.read(Setting::Callsign).toStdString()),
                          options.password.value_or(store.readPassword().value_or(QString()).toStdString()));
    }

    QObject::connect(&link, &ServiceLink::fullLogText, [&](const QByteArray &text) {
        if (std::string diagnostic = diagnosticText(text); !diagnostic.empty())
            lastDiagnostic = std::move(diagnostic);
    });
    QObject::connect(&link, &ServiceLink::briefLogText, [&](const QByteArray &text) {
        if (options.briefLog == io.err)
            progress.finish();
        std::fputs(cliargs::forStream(options.briefLog, briefLine(text)).c_str(), options.briefLog);
        std::fflush(options.briefLog);
    });
    // The row of the last step, and its answer once it came in.
    int currentRow = 0;
    std::optional<AnswerKind> currentAnswer;
    QObject::connect(&link, &ServiceLink::batchProgress, [&](int row, int rowCount) {
        // The previous row has its mark now: one skipped as INVALID is written
        // here. The same row again is one sent again, still without a mark.
        if (options.results && currentRow > 0 && row != currentRow)
            options.results->writeByStatus(table, currentRow);
        currentRow = row;
        currentAnswer.reset();
        progress.show(row, rowCount);
    });
    QObject::connect(&link, &ServiceLink::answerArrived, [&](int row, AnswerKind answer) {
        if (outcome.signal != 0)
            return;
        currentAnswer = answer;
        if (options.results)
            options.results->write(table, row, groupOf(answer));
    });
    QSocketNotifier signalNotifier(stopSignals.fd(), QSocketNotifier::Read);
    signalNotifier.setEnabled(stopSignals.fd() >= 0);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        const int signal = stopSignals.take();
        if (signal == 0 || outcome.signal != 0)
            return;
        outcome.signal = signal;
        // Break, and neither a pending step nor a late answer touches the table.
        link.abandonBatch();
        if (currentRow > 0) {
            if (currentAnswer) {
                link.sender().markCurrentRow(*currentAnswer);
            } else if (table.fieldText(currentRow, "STATUS").empty()) {
                outcome.rowInFlight = currentRow;
                link.sender().markCurrentRow(AnswerKind::Undelivered);
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The sender's message follows this signal at once; the loop ends after it.
    QObject::connect(&link, &ServiceLink::batchFinished, [&](BatchEnd batchEnd) {
        end = batchEnd;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QObject::connect(&link, &ServiceLink::rowNotAnswered, [&](int row, RowFailure failure) {
        outcome.reason = "row " + std::to_string(row) + ": no answer: " + rowFailureText(failure);
        if (failure == RowFailure::NoAnswer && !lastDiagnostic.empty())
            outcome.reason += " (" + lastDiagnostic + ")";
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    link.sendLog();
    loop.exec();
    link.close();
    progress.finish();
    if (outcome.signal == 0)
        outcome.signal = stopSignals.take();

    outcome.completed = end == BatchEnd::Complete && outcome.signal == 0;
    if (end && !outcome.completed && !messages.messages.empty())
        outcome.reason = oneLine(messages.messages.back().text);
    outcome.messages = std::move(messages.messages);
    return outcome;
}
