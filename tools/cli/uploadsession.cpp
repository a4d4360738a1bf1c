// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploadsession.h"

#include "core/logtable.h"
#include "core/usermessage.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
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
        const int filled = rowCount > 0 ? row * width / rowCount : width;
        std::fprintf(m_out, "\r[%s%s] row %d of %d", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), row, rowCount);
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

} // namespace

UploadOutcome runUpload(LogTable &table, const UploadOptions &options, CliStreams &io)
{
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

    ServiceLink link(table, messages, ServiceLink::defaultLibraryPaths(), options.intervalMs);
    {
        SettingsStore store = SettingsStore::openExisting();
        link.readSettings(store);
        link.setSkipInvalidRows(options.skipInvalidRows);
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
        std::fputs(briefLine(text).c_str(), options.briefLog);
        std::fflush(options.briefLog);
    });
    QObject::connect(&link, &ServiceLink::batchProgress, [&](int row, int rowCount) { progress.show(row, rowCount); });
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

    outcome.completed = end == BatchEnd::Complete;
    if (end && !outcome.completed && !messages.messages.empty())
        outcome.reason = oneLine(messages.messages.back().text);
    outcome.messages = std::move(messages.messages);
    return outcome;
}
