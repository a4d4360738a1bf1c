// SPDX-License-Identifier: GPL-3.0-or-later
#include "cliargs.h"
#include "commands.h"
#include "logreport.h"
#include "resultfiles.h"
#include "uploadsession.h"

#include "core/adifreader.h"
#include "core/logchecker.h"
#include "core/regularfile.h"
#include "core/logfile.h"
#include "core/tableexport.h"
#include "settings/settingsstore.h"

#include <cerrno>
#include <sys/stat.h>
#include <csignal>
#include <charconv>
#include <cstring>

#include <QDateTime>
#include <QSaveFile>

namespace {

// Runs a batch upload from the command line. parse() turns the arguments into an Arguments value;
// then the password file is read, the log opened and checked, and the upload session run on the
// same table. The session gets a pointer to the ResultFiles object, which is finished once the
// session returns, before the whole log is saved and the JSON printed. Messages from every stage
// gather in one list in that order. The exit status is chosen last, so a halted or interrupted
// upload still writes its files.
int runUpload(const std::vector<std::string> &args, CliStreams &io);

constexpr Subcommand Upload{
    "upload",
    "upload FILE [OPTIONS]",
    "read and check an ADIF log, then send every row to the Kardo service",
    "Usage: tarvik-cli upload FILE [--user CALL] [--password-file PATH]\n"
    "                          [--interval-ms 500] [--save-succeeded OUT]\n"
    "                          [--save-failed OUT] [--save-undelivered OUT] [--save-log OUT]\n"
    "                          [--skip-invalid] [--secure | --no-secure] [--json]\n"
    "\n"
    "Reads and checks the ADIF log FILE as \"tarvik-cli check\" does, then runs\n"
    "the desktop program's batch upload through libTelvane.so: one request per\n"
    "row, each row's STATUS set to OK, ERROR, UNDELIVERED or INVALID, rows\n"
    "already OK skipped. The service host is TELVANE_SERVICE_HOST (see the\n"
    "README); the proxy and the choice of HTTPS come from the program's\n"
    "settings.\n"
    "\n"
    "  --user CALL           the login call sign (default: the settings' one)\n"
    "  --password-file PATH  the password is the file's first line without its\n"
    "                        line end (default: the settings' password); it is\n"
    "                        never taken from the command line\n"
    "  --interval-ms N       pause after each answer before the next row (500)\n"
    "  --save-succeeded OUT  append the rows marked OK to OUT as ADIF records\n"
    "  --save-failed OUT     the same for the rows marked ERROR\n"
    "  --save-undelivered OUT  the same for the rows marked UNDELIVERED or INVALID\n"
    "                        and those not sent\n"
    "  --save-log OUT        write the whole final table, STATUS included, to OUT as\n"
    "                        a new ADIF log (an existing OUT is replaced whole);\n"
    "                        uploading OUT again skips the rows already OK\n"
    "  --skip-invalid        mark a row that fails the checks INVALID and go on with\n"
    "                        the next (without it the upload stops at that row)\n"
    "  --secure              talk to the service over HTTPS, with its certificate\n"
    "                        checked (port 443 unless TELVANE_SERVICE_HOST has one)\n"
    "  --no-secure           talk to it over plain HTTP\n"
    "  --json                print the final table as \"tarvik-cli check\" does on\n"
    "                        standard output; the brief log then goes to\n"
    "                        standard error\n"
    "\n"
    "The brief log (a heading and the answer of every request) goes to standard\n"
    "output; progress goes to standard error, as a bar on a terminal and one\n"
    "line per row otherwise. On a terminal, texts lose their control characters.\n"
    "The exports append, as the program's do: each row's record as its answer\n"
    "arrives, the rows never answered when the upload ends, also when it halted\n"
    "or was interrupted.\n"
    "\n"
    "SIGINT (Ctrl+C) and SIGTERM end the upload at once: the row on its way\n"
    "counts as undelivered (its answer is unknown), what is due is written and\n"
    "the reason printed.\n"
    "\n"
    "Exit status: 0 when the batch completed; 1 when it halted (a missing\n"
    "column, no login, an invalid row without --skip-invalid, or a row without\n"
    "an answer), with the reason on standard error; 2 for a usage error or a\n"
    "file that cannot be read; 3 when an export or --save-log could not be\n"
    "written (the reason on standard error); 130 when SIGINT or SIGTERM ended it.\n",
    runUpload,
};

// What parse() gathers. An empty optional means the option was not given, which differs from one
// given with an empty value.
struct Arguments {
    std::string file;
    UploadOptions upload;
    std::optional<std::string> passwordFile;
    std::optional<std::string> exports[3]; // as exportOptions
    std::optional<std::string> saveLog;
    bool json = false;
};

// These two arrays and Arguments::exports share one index: entry 1 is --save-failed, its group and
// its path. Reorder them together.
constexpr const char *exportOptions[3] = {"--save-succeeded", "--save-failed", "--save-undelivered"};
constexpr ExportGroup exportGroups[3] = {ExportGroup::Succeeded, ExportGroup::Failed, ExportGroup::Undelivered};

/// Writes the whole table to path through QSaveFile; the reason on failure.
std::optional<std::string> saveWholeLog(const LogTable &table, const std::string &path)
{
    // The save replaces the file: never a FIFO's or a device's node (/dev/null).
    struct stat existing {};
    // A path that does not exist yet passes, as does any other stat() failure, which is left for
    // open() to report.
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return std::string(regularfile::NotRegular);
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so an early
    // return leaves an existing log as it was.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
    const std::string timestamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd HHmmss")).toStdString();
    // A short write counts as a failure: the callback gives true only when the whole piece was
    // taken.
    const bool written = writeLogFile(table, TARVIK_VERSION, timestamp, [&file](std::string_view piece) {
        return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
    });
    // commit() is reached only after a complete write; otherwise the destructor discards the
    // temporary file.
    if (!written || !file.commit())
        return file.errorString().toStdString();
    return std::nullopt;
}

/// The first line of a file without its line end. Read with a bound, since
/// the file may be a pipe (a shell's process substitution) or a device.
std::optional<std::string> firstLine(const std::string &path)
{
    constexpr std::size_t Longest = 4096;
    // The "e" flag sets close-on-exec, so a child process does not inherit the open password file.
    std::FILE *in = std::fopen(path.c_str(), "rbe");
    if (!in)
        return std::nullopt;
    std::string line;
    int c = 0;
    // The loop may take one byte more than Longest, which tells a line that is too long from one
    // that just fits: 4096 bytes and a newline pass, while a 4097th byte ends the loop with size
    // 4097 and is refused below.
    while (line.size() <= Longest && (c = std::fgetc(in)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    // fgetc() returns EOF for a read error as well as for the end, so the stream is asked which it
    // was, before fclose() makes it unusable.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return std::nullopt;
    if (line.size() > Longest) {
        // The caller builds its message from errno, and no failed system call has set it here.
        errno = EMSGSIZE;
        return std::nullopt;
    }
    // Drops the carriage return of a CRLF line end, one at most. An empty file gives an empty
    // string, not a failure.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

/// Parses the arguments; on a usage error prints it and gives nothing.
std::optional<Arguments> parse(const std::vector<std::string> &args, CliStreams &io, int &status)
{
    Arguments parsed;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument are operands too. Operands may stand before, between or
        // after options.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The flags are compared before any "=" is split off, so "--json=1" does not match here
        // and ends as an unknown option.
        if (arg == "--json") {
            parsed.json = true;
            continue;
        }
        if (arg == "--skip-invalid") {
            parsed.upload.skipInvalidRows = true;
            continue;
        }
        if (arg == "--secure" || arg == "--no-secure") {
            // The later of the two wins when both are given.
            parsed.upload.secure = arg == "--secure";
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first "=" only: "--user=a=b" gives the value "a=b", and "--user=" an empty
        // value that still counts as given.
        if (std::size_t equals = arg.find('='); equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        // Tested after the split so that "--password=x" is caught as well, and the message does
        // not repeat the value.
        if (arg == "--password") {
            status = cliargs::usageError(io, Upload, "a password is never taken from the command line: use --password-file");
            return std::nullopt;
        }
        const bool known = arg == "--user" || arg == "--password-file" || arg == "--interval-ms" || arg == "--save-log"
            || arg == exportOptions[0] || arg == exportOptions[1] || arg == exportOptions[2];
        if (!known) {
            status = cliargs::usageError(io, Upload, "unknown option " + arg);
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                status = cliargs::usageError(io, Upload, arg + " needs a value");
                return std::nullopt;
            }
            // The next argument is taken as it stands, even if it starts with a dash, and the
            // increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        if (arg == "--user") {
            parsed.upload.callsign = *value;
        } else if (arg == "--password-file") {
            parsed.passwordFile = *value;
        } else if (arg == "--save-log") {
            parsed.saveLog = *value;
        } else if (arg == "--interval-ms") {
            int ms = -1;
            auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), ms);
            // The number must fill the whole value: "500ms" stops at the "m" and is refused, as
            // are an empty value, one too large for an int and "-5". Zero is accepted.
            if (error != std::errc() || end != value->data() + value->size() || ms < 0) {
                status = cliargs::usageError(io, Upload, "--interval-ms takes a number of milliseconds");
                return std::nullopt;
            }
            parsed.upload.intervalMs = ms;
        } else {
            // The check for known options leaves just the three export options here, so one entry
            // matches. Repeating an option replaces its earlier path.
            for (int g = 0; g < 3; ++g) {
                if (arg == exportOptions[g])
                    parsed.exports[g] = *value;
            }
        }
    }
    if (operands.size() != 1) {
        status = cliargs::usageError(io, Upload, operands.empty() ? "missing FILE" : "too many arguments");
        return std::nullopt;
    }
    parsed.file = operands.front();
    return parsed;
}

int runUpload(const std::vector<std::string> &args, CliStreams &io)
{
    // Help is looked for before parsing, since parse() would reject --help as an unknown option.
    if (cliargs::wantsHelp(args))
        return cliargs::printHelp(io, Upload);
    int status = ExitOk;
    std::optional<Arguments> parsed = parse(args, io, status);
    if (!parsed)
        return status;

    // Read before the log is opened, so an unreadable password file ends the command before
    // anything is sent. Without the option the password in the upload options is left alone.
    if (parsed->passwordFile) {
        parsed->upload.password = firstLine(*parsed->passwordFile);
        if (!parsed->upload.password)
            return cliargs::fileError(io, "cannot read the password file " + *parsed->passwordFile + ": "
                                              + std::strerror(errno));
    }

    if (const std::optional<int> refused = cliargs::refuseLogFile(io, parsed->file))
        return *refused;
    LogTable table;
    RecordingMessageSink messages;
    if (openLog(table, parsed->file, messages) == OpenLogOutcome::FileError)
        return cliargs::fileError(io, messages.messages.empty() ? "cannot read " + parsed->file
                                                                : messages.messages.back().text);
    checkLog(table, messages);
    for (const UserMessage &message : messages.messages)
        cliargs::printLine(io.err, "tarvik-cli: " + message.text);

    for (const QString &problem : SettingsStore::trustProblems())
        cliargs::printLine(io.err, "tarvik-cli: " + problem.toStdString());

    // Must outlive the session below, which holds a plain pointer to it.
    ResultFiles results(io.err);
    for (int g = 0; g < 3; ++g) {
        if (parsed->exports[g])
            results.setPath(exportGroups[g], exportOptions[g], *parsed->exports[g]);
    }
    // With --json the brief log moves to standard error, so that it does not mix with the JSON on
    // standard output.
    parsed->upload.briefLog = parsed->json ? io.err : io.out;
    bool saveFailed = false;
    parsed->upload.results = &results;
    // Calls the three-argument overload that runs the session, not this function again.
    UploadOutcome outcome = runUpload(table, parsed->upload, io);
    messages.messages.insert(messages.messages.end(), outcome.messages.begin(), outcome.messages.end());
    // Comes after the session's messages are added, because it appends each file's outcome to the
    // same list, which the JSON prints in order.
    results.finish(table, messages.messages);

    if (parsed->saveLog) {
        if (std::optional<std::string> error = saveWholeLog(table, *parsed->saveLog)) {
            std::fprintf(io.err, "tarvik-cli: --save-log: cannot write %s: %s\n", parsed->saveLog->c_str(), error->c_str());
            // Only noted here, so the JSON and the reason for a halt are still printed before the
            // status is returned.
            saveFailed = true;
        }
    }

    if (parsed->json && !writeTableJson(table, messages.messages, io))
        return cliargs::fileError(io, "cannot write the output");
    // An interruption outranks the other outcomes: the status is 130 even if an export failed too.
    if (outcome.signal != 0) {
        std::string reason = "tarvik-cli: the upload was interrupted by ";
        reason += outcome.signal == SIGINT ? "SIGINT" : outcome.signal == SIGTERM ? "SIGTERM" : "a signal";
        // Zero means no row was waiting for an answer, as data rows count from 1 after the header
        // row.
        if (outcome.rowInFlight > 0)
            reason += "; row " + std::to_string(outcome.rowInFlight)
                + " was on its way: its answer is unknown, and it counts as undelivered";
        cliargs::printLine(io.err, reason);
        return ExitInterrupted;
    }
    if (!outcome.completed)
        cliargs::printLine(io.err, "tarvik-cli: the upload halted: " + outcome.reason);
    if (results.failed())
        cliargs::printLine(io.err, "tarvik-cli: an export could not be written");
    // Tested before the halt, so an upload that halted and also failed an export returns 3, not 1,
    // with both reasons printed.
    if (results.failed() || saveFailed)
        return ExitExportFailed;
    if (!outcome.completed)
        return 1;
    std::fprintf(io.err, "tarvik-cli: the upload is complete\n");
    return ExitOk;
}

} // namespace

const Subcommand &uploadCommand()
{
    return Upload;
}
