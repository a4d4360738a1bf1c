// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logsender.h"
#include "service/servicebridge.h"
#include "subcommand.h"

#include <optional>
#include <string>
#include <vector>

class LogTable;
class ResultFiles;

/// How the batch of one upload ended.
struct UploadOutcome {
    bool completed = false;
    /// SIGINT or SIGTERM when one ended the batch; 0 otherwise.
    int signal = 0;
    /// The row that was on its way when the signal came (its answer unknown); 0 when none was.
    int rowInFlight = 0;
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
    /// Replaces the settings' choice of HTTPS (UseSecureConnection).
    std::optional<bool> secure;
    /// Where the brief log goes: standard output, or standard error beside JSON.
    std::FILE *briefLog = stdout;
    /// Where each row's record goes as its answer arrives; none when null.
    ResultFiles *results = nullptr;
};

/**
 * Runs the program's batch upload over the table, with the program's service
 * bridge and log sender, until the batch comes to rest. Progress goes to
 * io.err (a bar on a terminal, a line per row otherwise). Needs no
 * QCoreApplication of its caller: it makes one when there is none.
 *
 * SIGINT and SIGTERM end the batch at once while it runs (Break): the row on
 * its way is marked UNDELIVERED, a late answer to it is dropped, and the
 * outcome names the signal. They are held back from the start of the call
 * to its end, so that no thread dies of them.
 */
UploadOutcome runUpload(LogTable &table, const UploadOptions &options, CliStreams &io);
