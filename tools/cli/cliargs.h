// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "subcommand.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Argument helpers shared by the subcommands.
namespace cliargs {

/// True when the arguments ask for help (-h or --help before any "--").
bool wantsHelp(const std::vector<std::string> &args);

/**
 * The text as it may go to the stream: on a terminal without its control
 * characters (C0 but tab and line feed, DEL, and the UTF-8 forms of the C1
 * controls), so that a service's answer or a log's text cannot retitle,
 * clear or reprogram it. Unchanged for a file or a pipe.
 */
std::string forStream(std::FILE *stream, std::string_view text);

/// Writes the text, as forStream() gives it, and a line feed.
void printLine(std::FILE *stream, std::string_view text);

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
