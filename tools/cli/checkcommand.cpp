// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "logreport.h"

namespace {

// Ties the check subcommand's name, synopsis and help text to its run function in one constant
// record, which the accessor at the end hands to the command list. The run function is declared
// ahead because the two refer to each other: the record stores its address, and its body passes
// the record on.
int runCheck(const std::vector<std::string> &args, CliStreams &io);

constexpr Subcommand Check{
    "check",
    "check FILE",
    "read an ADIF log, check it for upload and print the result",
    "Usage: tarvik-cli check FILE\n"
    "\n"
    "Reads the ADIF log FILE, then runs the log check of the desktop program:\n"
    "finds the required columns, adds BAND from FREQ or SAT_MODE when the log\n"
    "has none, rewrites modes to the service's names, cuts dates and times\n"
    "to length and marks every checked cell Valid (V) or Invalid (I).\n"
    "Prints the checked table in the JSON form of \"tarvik-cli table\"; a\n"
    "missing required column is a message in the output.\n"
    "\n"
    "Exit status: 0 when the command ran (messages are output, not errors);\n"
    "2 for a usage error or a file that cannot be read.\n",
    runCheck,
};

int runCheck(const std::vector<std::string> &args, CliStreams &io)
{
    // True asks for the check after the read.
    return runLogCommand(args, io, Check, true);
}

} // namespace

const Subcommand &checkCommand()
{
    return Check;
}
