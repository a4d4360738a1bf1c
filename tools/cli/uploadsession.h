// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logsender.h"
#include "service/servicebridge.h"
#include "subcommand.h"

#include <optional>
#include <string>
#include <vector>

class LogTable;

/// How the batch of one upload ended.
struct UploadOutcome {
    bool completed = false;
    /// Why the batch halted: the sender's message or the row that got no answer.
    std::string reason;
    /// Every message box the program would have shown, in order.
    std::vector<UserMessage> messages;
};

struct UploadOptions {
    /// Replaces the settings' login; the password only with the call sign or alone.
    std::optional<std::string> callsign;
    std::optional<std::string> password;
    int intervalMs = LogSender::IntervalMs;
    /// Rows that fail the checks are marked INVALID and passed instead of halting the batch.
    bool skipInvalidRows = false;
    /// Where the brief log goes: standard output, or standard error beside JSON.
    std::FILE *briefLog = stdout;
};

/**
 * Runs the program's batch upload over the table, with the program's service
 * bridge and log sender, until the batch comes to rest. Progress goes to
 * io.err (a bar on a terminal, a line per row otherwise). Needs no
 * QCoreApplication of its caller: it makes one when there is none.
 */
UploadOutcome runUpload(LogTable &table, const UploadOptions &options, CliStreams &io);
