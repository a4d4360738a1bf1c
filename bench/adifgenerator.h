// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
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
