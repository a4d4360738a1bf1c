// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "logreport.h"

namespace {

// Supplies the table subcommand as a constant descriptor whose run pointer leads to runTable(),
// which hands the arguments, the streams and the descriptor itself on to runLogCommand(). The
// declaration comes first because the descriptor and the function refer to each other.
int runTable(const std::vector<std::string> &args, CliStreams &io);

constexpr Subcommand Table{
    "table",
    "table FILE",
    "read an ADIF log and print it as a table",
    "Usage: tarvik-cli table FILE\n"
    "\n"
    "Reads the ADIF log FILE as the desktop program opens it and prints the\n"
    "table as one JSON object on standard output:\n"
    "  {\"columns\": [...], \"rows\": [[...], ...], \"states\": [\"N...\", ...],\n"
    "   \"logOpen\": true, \"messages\": [{\"caption\": \"...\", \"text\": \"...\"}]}\n"
    "columns is the header row, rows the data rows, states one letter per cell\n"
    "of each data row (N Normal, V Valid, I Invalid, S Succeeded, F Failed),\n"
    "messages every message box the program would have shown, in order.\n"
    "Bytes 0x80 to 0xFF are written as \\u0080 to \\u00FF and control bytes as\n"
    "escapes, so the output is ASCII and maps back to the file's bytes.\n"
    "\n"
    "Exit status: 0 when the command ran (messages are output, not errors);\n"
    "2 for a usage error or a file that cannot be read.\n",
    runTable,
};

int runTable(const std::vector<std::string> &args, CliStreams &io)
{
    return runLogCommand(args, io, Table, false);
}

} // namespace

// The descriptor has static storage, so the reference stays valid for the whole run of the
// program.
const Subcommand &tableCommand()
{
    return Table;
}
