// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"
#include "core/usermessage.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// How a read ended.
enum class OpenLogOutcome {
    Loaded,    ///< at least one data row; the log-open flag is set
    NoEntries, ///< no record or no field: "No valid entries found"; the flag is cleared
    FileError, ///< the file could not be opened or read; the flag keeps its value
};

/**
 * OpenLog: replaces the table with the records of an ADIF file.
 *
 * The table is first reset to its shape at creation, so it is empty whatever
 * happens next. Columns are the upper-cased field names of the first 300
 * records in order of first appearance; every record of the file makes a row
 * whose cells are the values of its first tag of each name that carries a
 * data length. Values keep every byte; line feeds are dropped from the text
 * before anything else. Every cell starts Normal.
 *
 * Messages: "No valid entries found" (caption the application title, no icon)
 * when no row was made; a file error (stop icon) when the file cannot be
 * opened or read or is not a regular file (a FIFO, a device, a directory).
 * A log that would not fit in bounded memory (a record longer than
 * adif::MaxRecordBytes, a table of more than adif::MaxCells cells) is refused
 * as a file error whose message names the record.
 */
OpenLogOutcome openLog(LogTable &table, const std::string &path, MessageSink &messages);

/**
 * The file a load request names: the path without leading and trailing white
 * space, when its file status can be read and it is a regular file; nothing
 * otherwise (a blank path, a missing file, a FIFO, a device, a folder), so
 * that the caller can say so and keep its table.
 */
std::optional<std::string> logFilePath(std::string_view path);

namespace adif {

/// Only the first records name the columns, so that the first pass stays short.
inline constexpr int ColumnPassRecords = 300;

/// The most cells a table read from a log may hold, header row included.
inline constexpr std::size_t MaxCells = std::size_t{1} << 28;

/// Reads ADIF text from memory into a table, as openLog does with a file.
OpenLogOutcome readText(LogTable &table, std::string_view text, MessageSink &messages);

/// How the text is read; the table is the same whatever they are.
struct ReadOptions {
    std::size_t blockSize = std::size_t{1} << 20; ///< bytes asked of each read
    int chunks = 0; ///< pieces read side by side; 0: by the text's size and the processors
    /**
     * When the log turns out to hold more than firstRecordCount records:
     * called on the reading thread with a table of just its first ones, the
     * header row included, before the rest is read, so that they can be shown
     * meanwhile. Not called for a log that is refused.
     */
    std::function<void(LogTable::Builder &&firstRecords)> firstRecords;
    std::size_t firstRecordCount = 0;
};
OpenLogOutcome readText(LogTable &table, std::string_view text, MessageSink &messages, const ReadOptions &options);
/// openLog with the reads chosen (benchmarks compare them).
OpenLogOutcome openLog(LogTable &table, const std::string &path, MessageSink &messages, ReadOptions options);

} // namespace adif
