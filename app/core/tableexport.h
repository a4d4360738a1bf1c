// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"
#include "core/usermessage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The row groups that can be saved after an upload, by their STATUS text.
enum class ExportGroup {
    Succeeded,   ///< "OK"
    Failed,      ///< "ERROR"
    Undelivered, ///< empty, "UNDELIVERED" or "INVALID": every row the service did not take
};

/// True when a STATUS text (compared exactly, not trimmed) belongs to the group.
bool belongsToGroup(std::string_view status, ExportGroup group);

/**
 * One ADIF record of a row: CALL, QSO_DATE, TIME_ON, BAND, MODE, RST_SENT and,
 * when the table has a comment column, COMMENT, each value trimmed and its
 * length its count of bytes; then " <EOR>" and CR LF.
 */
std::string exportRecord(const LogTable &table, int row);

/**
 * The work before the save dialog: refuses with "Nothing to save" when no log
 * is open, there is no data row or no row of the group, and names the first
 * missing column ("\"STATUS\" area is empty", ...). Clears the selection.
 * Returns the records of the group's rows, in row order.
 */
std::optional<std::string> exportText(LogTable &table, ExportGroup group, MessageSink &messages);

/// "All succeeded Kardos Saved to: " (failed, undelivered) and the full path,
/// caption "SAVE LOG": what a finished export of the group says.
UserMessage exportSavedMessage(ExportGroup group, const std::string &path);

/**
 * Appends the records at the end of the file at path, creating it when
 * missing and never truncating it, then shows "All ... Kardos Saved to: "
 * with the full path (caption "SAVE LOG"). A file that cannot be opened or
 * written is reported (caption "Error") and false returned; what a failed
 * append wrote is cut off again, so the file keeps exactly its old content.
 */
bool appendExport(const std::string &path, std::string_view records, ExportGroup group, MessageSink &messages);

/**
 * SaveSucceeded, SaveFailed, SaveUndelivered: exportText, then askPath (the
 * save dialog; an empty path means cancelled: nothing is written or shown),
 * then appendExport. The table changes only in its selection.
 */
void saveGroup(LogTable &table, ExportGroup group, const std::function<std::string()> &askPath, MessageSink &messages);
