// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "subcommand.h"

#include <span>

/// The subcommands, one per file.
const Subcommand &tableCommand();
const Subcommand &checkCommand();
const Subcommand &uploadCommand();

/// Every subcommand, in the order of the overview.
std::span<const Subcommand *const> allCommands();

/// tarvik-cli's entry point, with its arguments after the program name.
int runCli(const std::vector<std::string> &args, CliStreams &io);
