// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

/**
 * Writes a realistic ADIF log of 'records' contacts: a header ending in
 * <EOH>, then one record per line with 11 to 14 fields, CRLF line ends, as
 * common loggers write them. The same seed gives the same file.
 * Returns false when the file could not be written.
 */
bool writeAdifLog(const std::string &path, std::uint64_t records, std::uint64_t seed = 1);

/**
 * The same contacts in the other common form: a field per line, lower-case
 * names, data types given (<qso_date:8:d>), LF line ends and a blank line
 * after each "<eor>".
 */
bool writeAdifLogOneFieldPerLine(const std::string &path, std::uint64_t records, std::uint64_t seed = 1);

/// The log a benchmark reads and its size.
struct BenchLog {
    std::string path;
    std::uint64_t bytes = 0;
    bool temporary = false; ///< written by benchLog(), for the caller to remove
};

/**
 * The log at 'given', or without one a log of 1,000,000 records written to a
 * temporary file named after 'program'. Nothing when it cannot be written or
 * read; the reason is printed.
 */
std::optional<BenchLog> benchLog(const std::string &given, const char *program);
