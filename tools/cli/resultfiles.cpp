// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultfiles.h"

#include "cliargs.h"

#include "core/logcolumns.h"
#include "core/logtable.h"
#include "core/regularfile.h"

#include <filesystem>

namespace {

// Appends log rows to up to three files, one for each export group, and collects a message on how
// each went. Paths are set first; a group without one is skipped. Rows can be written singly, and
// finish() then goes over the whole table for those left, while a mark for each row keeps it from
// being written twice.
std::size_t indexOf(ExportGroup group)
{
    switch (group) {
    case ExportGroup::Succeeded:
        return 0;
    case ExportGroup::Failed:
        return 1;
    case ExportGroup::Undelivered:
        break;
    }
    return 2;
}

constexpr ExportGroup Groups[3] = {ExportGroup::Succeeded, ExportGroup::Failed, ExportGroup::Undelivered};

} // namespace

void ResultFiles::setPath(ExportGroup group, std::string option, std::string path)
{
    File &file = m_files[indexOf(group)];
    file.option = std::move(option);
    file.path = std::move(path);
}

ResultFiles::File *ResultFiles::fileOf(ExportGroup group)
{
    File &file = m_files[indexOf(group)];
    // Null means that no file was asked for; otherwise the pointer leads into m_files.
    return file.path.empty() ? nullptr : &file;
}

void ResultFiles::report(File &file, const UserMessage &message)
{
    cliargs::printLine(m_err, file.option + ": " + message.text);
    // Kept as well as printed, so that finish() can hand it to the caller.
    file.messages.push_back(message);
}

void ResultFiles::write(const LogTable &table, int row, ExportGroup group)
{
    // Row 0 holds the column names and is not a record.
    if (row < 1 || row >= table.rowCount())
        return;
    // Only grows, so earlier marks stay and new rows start unmarked.
    if (m_written.size() < static_cast<std::size_t>(table.rowCount()))
        m_written.resize(static_cast<std::size_t>(table.rowCount()));
    if (m_written[static_cast<std::size_t>(row)])
        return;
    // Marked before the file is looked up, so a row without a file, or whose append fails, is not
    // tried again, even for another group.
    m_written[static_cast<std::size_t>(row)] = true;
    File *file = fileOf(group);
    if (!file || file->failed)
        return;
    if (const std::string reason = regularfile::append(file->path, exportRecord(table, row)); !reason.empty()) {
        file->failed = true;
        report(*file, {"Cannot save to " + file->path + ":\n" + reason + ".", "Error", MessageIcon::Stop});
        return;
    }
    ++file->rows;
}

void ResultFiles::writeByStatus(const LogTable &table, int row)
{
    const LogColumns columns = LogColumns::find(table);
    if (!table.isLogOpen() || !firstMissingColumn(columns, ColumnUse::Export).empty())
        return;
    // Should a status fit two groups, the first in Groups gets the row, as write() then finds it
    // marked.
    for (ExportGroup group : Groups) {
        if (belongsToGroup(table.text(row, columns.status), group))
            write(table, row, group);
    }
}

void ResultFiles::finish(const LogTable &table, std::vector<UserMessage> &messages)
{
    const bool anyFile = fileOf(ExportGroup::Succeeded) || fileOf(ExportGroup::Failed)
                         || fileOf(ExportGroup::Undelivered);
    if (!anyFile)
        return;
    const LogColumns columns = LogColumns::find(table);
    // A closed log leaves this empty, so its files report "Nothing to save" and not a missing
    // column.
    const std::string_view missing = table.isLogOpen() ? firstMissingColumn(columns, ColumnUse::Export) : "";
    if (table.isLogOpen() && missing.empty()) {
        for (int row = 1; row < table.rowCount(); ++row)
            writeByStatus(table, row);
    }
    for (ExportGroup group : Groups) {
        File *file = fileOf(group);
        if (!file)
            continue;
        // A missing column comes before the other outcomes. Otherwise a failed file gets no second
        // message, as its error was reported when it happened.
        if (!missing.empty())
            report(*file, coremessages::areaEmpty(missing));
        else if (!file->failed && file->rows == 0)
            report(*file, {"Nothing to save", "Error", MessageIcon::Stop});
        else if (!file->failed)
            report(*file, exportSavedMessage(group, file->path));
        messages.insert(messages.end(), file->messages.begin(), file->messages.end());
    }
}

// Only a failed append counts; a missing column or nothing to save leaves this false.
bool ResultFiles::failed() const
{
    for (const File &file : m_files) {
        if (file.failed)
            return true;
    }
    return false;
}
