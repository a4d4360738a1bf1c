// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tableexport.h"

#include "core/adiffield.h"
#include "core/logcolumns.h"
#include "core/regularfile.h"
#include "core/textrules.h"

#include <filesystem>

namespace {

// Exported values are trimmed.
void appendField(std::string &out, std::string_view tag, std::string_view cell)
{
    adif::appendField(out, tag, textrules::trimmed(cell));
}

UserMessage nothingToSave()
{
    return {"Nothing to save", "Error", MessageIcon::Stop};
}

} // namespace

UserMessage exportSavedMessage(ExportGroup group, const std::string &path)
{
    std::string_view text = "All undelivered Kardos Saved to: ";
    if (group == ExportGroup::Succeeded)
        text = "All succeeded Kardos Saved to: ";
    else if (group == ExportGroup::Failed)
        text = "All failed Kardos Saved to: ";
    std::error_code error;
    // The overload with an error code reports a failure there instead of throwing; the message
    // then shows the path as it was given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return {std::string(text) + (error ? path : absolute.string()), "SAVE LOG", MessageIcon::Information};
}

// Compares the whole status text, case and spaces included. An empty status counts as undelivered,
// so a row that has no status yet is exported with that group.
bool belongsToGroup(std::string_view status, ExportGroup group)
{
    switch (group) {
    case ExportGroup::Succeeded:
        return status == "OK";
    case ExportGroup::Failed:
        return status == "ERROR";
    case ExportGroup::Undelivered:
        break;
    }
    // An invalid row was never sent: without it, the three groups together
    // would not hold the whole log.
    return status.empty() || status == "UNDELIVERED" || status == "INVALID";
}

namespace {

// Appends one record on one line, its fields parted by single spaces. A column number is passed to
// text() unchecked, which gives the empty text when it is out of range.
void appendRecord(std::string &out, const LogTable &table, const LogColumns &c, int row)
{
    appendField(out, "CALL", table.text(row, c.call));
    out += ' ';
    appendField(out, "QSO_DATE", table.text(row, c.qsoDate));
    out += ' ';
    appendField(out, "TIME_ON", table.text(row, c.timeOn));
    out += ' ';
    appendField(out, "BAND", table.text(row, c.band));
    out += ' ';
    appendField(out, "MODE", table.text(row, c.mode));
    out += ' ';
    appendField(out, "RST_SENT", table.text(row, c.rstSent));
    // A negative number means the log has no such column, and the tag is then left out.
    if (c.comment >= 0) {
        out += ' ';
        appendField(out, "COMMENT", table.text(row, c.comment));
    }
    out += " <EOR>\r\n";
}

} // namespace

// Looks the columns up on every call, which suits a single row; exportText() does it once for its
// whole loop.
std::string exportRecord(const LogTable &table, int row)
{
    std::string out;
    appendRecord(out, table, LogColumns::find(table), row);
    return out;
}

// Gives the records of one group, or nullopt after showing one message that says why, so a caller
// need not report anything itself.
std::optional<std::string> exportText(LogTable &table, ExportGroup group, MessageSink &messages)
{
    // Row 0 is the header, so a table with fewer than two rows holds no record.
    if (table.rowCount() < 2 || !table.isLogOpen()) {
        messages.show(nothingToSave());
        return std::nullopt;
    }
    // Happens before the column check, so the selection is gone even when a column turns out to be
    // missing.
    table.clearSelection();
    const LogColumns columns = LogColumns::find(table);
    if (const std::string_view missing = firstMissingColumn(columns, ColumnUse::Export); !missing.empty()) {
        messages.show(coremessages::areaEmpty(missing));
        return std::nullopt;
    }
    std::string text;
    for (int row = 1; row < table.rowCount(); ++row) {
        if (belongsToGroup(table.text(row, columns.status), group))
            appendRecord(text, table, columns, row);
    }
    // No row matched the group. Because of this test, a text that is returned is never empty.
    if (text.empty()) {
        messages.show(nothingToSave());
        return std::nullopt;
    }
    return text;
}

// Adds to what the file already holds, so several exports can go to one path. Shows one message
// for either outcome and returns true only when the write succeeded.
bool appendExport(const std::string &path, std::string_view records, ExportGroup group, MessageSink &messages)
{
    if (const std::string reason = regularfile::append(path, records); !reason.empty()) {
        messages.show({"Cannot save to " + path + ":\n" + reason + ".", "Error", MessageIcon::Stop});
        return false;
    }
    messages.show(exportSavedMessage(group, path));
    return true;
}

// Builds the records before asking for a path, so the user is not asked when there is nothing to
// save. The records are a string of their own, so a change to the table while askPath runs does
// not touch them.
void saveGroup(LogTable &table, ExportGroup group, const std::function<std::string()> &askPath, MessageSink &messages)
{
    const std::optional<std::string> records = exportText(table, group, messages);
    if (!records)
        return;
    const std::string path = askPath ? askPath() : std::string();
    // No path given, or no askPath to call: ends without a message and writes nothing.
    if (path.empty())
        return;
    appendExport(path, *records, group, messages);
}
