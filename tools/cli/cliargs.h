// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "subcommand.h"

#include <optional>
#include <string>
#include <vector>

/// Argument helpers shared by the subcommands.
namespace cliargs {

/// True when the arguments ask for help (-h or --help before any "--").
bool wantsHelp(const std::vector<std::string> &args);

/// Prints "tarvik-cli: MESSAGE" and a hint to standard error; returns ExitUsage.
int usageError(CliStreams &io, const Subcommand &command, const std::string &message);

/// Prints "tarvik-cli: MESSAGE" on one line to standard error; returns ExitUsage.
int fileError(CliStreams &io, const std::string &message);

/**
 * Checks that a log to read exists and is a regular file (a FIFO or a device
 * would block the read or never end); otherwise prints "cannot open PATH:
 * REASON" as fileError() does and gives its exit status.
 */
std::optional<int> refuseLogFile(CliStreams &io, const std::string &path);

/// Prints the subcommand's help on standard output; returns ExitOk.
int printHelp(CliStreams &io, const Subcommand &command);

/**
 * The operands: every argument that is not an option, and every argument
 * after "--". An unknown option ("-x", "--x") is a usage error: its exit
 * status goes to 'status' and nothing is returned.
 */
std::optional<std::vector<std::string>> operands(const std::vector<std::string> &args, CliStreams &io,
                                                 const Subcommand &command, int &status);

/// Exactly one operand (the file); otherwise a usage error as above.
std::optional<std::string> singleFile(const std::vector<std::string> &args, CliStreams &io, const Subcommand &command,
                                      int &status);

} // namespace cliargs
