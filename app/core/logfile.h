// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <functional>
#include <string>
#include <string_view>

/**
 * The whole table as an ADIF file of its own: a header naming the program
 * (ADIF_VER, PROGRAMID, PROGRAMVERSION, CREATED_TIMESTAMP "YYYYMMDD HHMMSS",
 * then <EOH>), then one record per data row with every column in table order,
 * STATUS included, each value exactly as it stands (empty ones as <NAME:0>) and
 * its length its count of bytes, each record ending " <EOR>" and CR LF.
 *
 * Read back, the file gives the same columns, texts and STATUS marks, so an
 * upload can be resumed from it (rows already OK are skipped). Column names
 * are the trimmed header texts with the characters ADIF forbids in a name
 * (space , : < > { }) as '_'; a header left empty becomes "COLUMN_N".
 */
std::string logFileText(const LogTable &table, std::string_view programVersion, std::string_view createdTimestamp);

/// The same text handed to `write` in pieces of about 1 MiB, so that a large
/// log is never held twice; stops and returns false as soon as `write` does.
bool writeLogFile(const LogTable &table, std::string_view programVersion, std::string_view createdTimestamp,
                  const std::function<bool(std::string_view piece)> &write);
