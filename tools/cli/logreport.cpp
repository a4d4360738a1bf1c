// SPDX-License-Identifier: GPL-3.0-or-later
#include "logreport.h"

#include "core/adifreader.h"
#include "cliargs.h"
#include "jsonwriter.h"
#include "core/logchecker.h"

#include <cerrno>
#include <optional>
#include <cstring>
#include <sys/stat.h>

namespace {

// Reads a log, checks it on request and prints table, messages and summary as one JSON object.
// runLogCommand() settles help and operand errors, reportLog() fills one table and one message
// sink, and writeTableJson() prints what they hold. Messages do not change the exit status; a
// refused file, a failed open or a failed write does.
void writeSummary(JsonWriter &json, const CheckSummary &summary)
{
    json.key("summary");
    json.beginObject();
    json.key("rowsChecked");
    json.number(summary.rowsChecked);
    json.key("validRows");
    json.number(summary.validRows);
    json.key("invalidRows");
    json.number(summary.invalidRows);
    json.key("invalidCells");
    json.beginArray();
    for (const InvalidValueCount &cell : summary.invalidCells) {
        json.beginObject();
        json.key("column");
        json.string(cell.column);
        json.key("value");
        json.string(cell.value);
        json.key("rows");
        json.number(cell.rows);
        json.endObject();
    }
    json.endArray();
    json.key("text");
    json.string(summary.text());
    json.endObject();
}

} // namespace

bool writeTableJson(const LogTable &table, const std::vector<UserMessage> &messages, CliStreams &io,
                    const CheckSummary *summary)
{
    JsonWriter json(io.out);
    const int columns = table.columnCount();
    json.beginObject();
    json.key("columns");
    json.beginArray();
    // Row 0 holds the column names.
    for (int c = 0; c < columns; ++c)
        json.string(table.text(0, c));
    json.endArray();
    writeCellArrays(table, json);
    json.key("logOpen");
    json.boolean(table.isLogOpen());
    json.key("messages");
    json.beginArray();
    for (const UserMessage &message : messages) {
        json.beginObject();
        json.key("caption");
        json.string(message.caption);
        json.key("text");
        json.string(message.text);
        json.endObject();
    }
    json.endArray();
    // Without a summary the key is left out, not written as null.
    if (summary)
        writeSummary(json, *summary);
    json.endObject();
    return json.finish();
}

int reportLog(const std::string &path, bool check, CliStreams &io)
{
    if (const std::optional<int> refused = cliargs::refuseLogFile(io, path))
        return *refused;
    LogTable table;
    RecordingMessageSink messages;
    // The last recorded message becomes the error line; no JSON is printed in this case.
    if (openLog(table, path, messages) == OpenLogOutcome::FileError)
        return cliargs::fileError(io, messages.messages.empty() ? "cannot read " + path : messages.messages.back().text);
    // Stays empty when no check was asked for or checkLog() returns false. The output is still
    // written then, with the messages raised so far.
    std::optional<CheckSummary> summary;
    if (check && checkLog(table, messages))
        summary = summarizeCheck(table);
    // Part of the JSON may already be out when this fails, so the exit status is what tells a
    // caller that the output is incomplete.
    if (!writeTableJson(table, messages.messages, io, summary ? &*summary : nullptr))
        return cliargs::fileError(io, "cannot write the output");
    return ExitOk;
}

int runLogCommand(const std::vector<std::string> &args, CliStreams &io, const Subcommand &command, bool check)
{
    if (cliargs::wantsHelp(args))
        return cliargs::printHelp(io, command);
    int status = ExitOk;
    // The status is set only when no file is returned, and is used only then.
    const std::optional<std::string> file = cliargs::singleFile(args, io, command, status);
    return file ? reportLog(*file, check, io) : status;
}
