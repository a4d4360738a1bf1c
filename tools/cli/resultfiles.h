// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tableexport.h"
#include "core/usermessage.h"

#include <cstdio>
#include <string>
#include <vector>

class LogTable;

/**
 * The --save-* files of an upload, written as the rows' answers arrive: each
 * row's record is appended to its group's file once, so that an interrupted
 * or killed upload has written every row whose answer came in. The rows
 * never answered are written at the end by the group their STATUS names.
 *
 * Appends are checked and cut back on failure; a file that failed once is
 * written no more, its reason is printed at once, and failed() is true.
 */
class ResultFiles {
public:
    explicit ResultFiles(std::FILE *err) : m_err(err) {}

    /// The file of a group, named by its option ("--save-failed") in messages.
    void setPath(ExportGroup group, std::string option, std::string path);

    /// Appends the record of a data row to its group's file, unless the row was written.
    void write(const LogTable &table, int row, ExportGroup group);

    /// Appends the record of a data row to the groups its STATUS names, unless the row was written.
    void writeByStatus(const LogTable &table, int row);

    /**
     * Writes every data row not written yet to the group its STATUS names,
     * then prints each file's outcome ("All succeeded Kardos Saved to: ...",
     * "Nothing to save", or the missing column) and adds it to messages.
     */
    void finish(const LogTable &table, std::vector<UserMessage> &messages);

    /// True when some file could not be written.
    bool failed() const;

private:
    struct File {
        std::string option;
        std::string path;
        int rows = 0;
        bool failed = false;
        std::vector<UserMessage> messages;
    };

    File *fileOf(ExportGroup group);
    void report(File &file, const UserMessage &message);

    std::FILE *m_err;
    File m_files[3];
    std::vector<bool> m_written; // by data row
};
