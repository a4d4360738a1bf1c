// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/checksummary.h"
#include "core/logtable.h"
#include "subcommand.h"
#include "tablejson.h"
#include "core/usermessage.h"

#include <string>
#include <vector>

/**
 * Writes the table as one JSON object on io.out:
 * {"columns": [...], "rows": [[...], ...], "states": ["NV...", ...],
 *  "logOpen": true, "messages": [{"caption": "...", "text": "..."}, ...]}
 * and, after a check that ran, "summary": {"rowsChecked": N, "validRows": N,
 * "invalidRows": N, "invalidCells": [{"column": "MODE", "value": "FT8",
 * "rows": N}, ...], "text": "Checked N rows: ..."}.
 * Returns false when standard output could not be written.
 */
bool writeTableJson(const LogTable &table, const std::vector<UserMessage> &messages, CliStreams &io,
                    const CheckSummary *summary = nullptr);

/**
 * Reads the file into the table, then checks it when 'check' is set, and
 * prints the result. An unreadable file is a one-line error on standard error
 * with ExitUsage; otherwise ExitOk, whatever messages the core raised.
 */
int reportLog(const std::string &path, bool check, CliStreams &io);

/**
 * The run function of "table" and "check": prints the command's help when
 * asked, takes exactly one FILE operand (else a usage error) and reports it
 * as reportLog() does.
 */
int runLogCommand(const std::vector<std::string> &args, CliStreams &io, const Subcommand &command, bool check);
