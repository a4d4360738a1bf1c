// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/// Exit status of tarvik-cli: 0 when the command ran (the core's messages are
/// part of its output), 2 for a usage error or a file that cannot be read;
/// upload adds 1 (halted), 3 (an export not written) and 130 (interrupted).
enum ExitStatus : int { ExitOk = 0, ExitUsage = 2, ExitExportFailed = 3, ExitInterrupted = 130 };

/// Where a subcommand writes.
struct CliStreams {
    std::FILE *out = stdout;
    std::FILE *err = stderr;
};

/// One subcommand of tarvik-cli. Each lives in a file of its own and is
/// listed once in main's command table.
struct Subcommand {
    std::string_view name;
    std::string_view synopsis; ///< "table FILE"
    std::string_view summary;  ///< one line for the overview
    std::string_view help;     ///< the text of "tarvik-cli NAME --help"
    /// Runs with the arguments after the subcommand's name; returns the exit status.
    int (*run)(const std::vector<std::string> &args, CliStreams &io);
};
