// SPDX-License-Identifier: GPL-3.0-or-later
#include "cliargs.h"
#include "commands.h"

#include <array>

// Picks a subcommand by the first argument and runs it with the rest. One command list feeds both
// the help overview and the name lookup, so an entry added there shows up in both. Help and
// version requests are answered before the lookup, so a subcommand with one of those names would
// not be reached.
std::span<const Subcommand *const> allCommands()
{
    // A new subcommand joins here.
    static const std::array<const Subcommand *, 3> commands{
        &tableCommand(),
        &checkCommand(),
        &uploadCommand(),
    };
    // The span only points into the array, which is static so that it outlives the call.
    return commands;
}

namespace {

void printOverview(std::FILE *out)
{
    std::fprintf(out, "Usage: tarvik-cli COMMAND [ARGS]\n"
                      "       tarvik-cli --help | --version\n"
                      "\n"
                      "Tarvik's log table without a display: the same reader and checker as\n"
                      "the desktop program.\n"
                      "\n"
                      "Commands:\n");
    // A synopsis over 22 characters is not cut; it pushes its summary to the right.
    for (const Subcommand *command : allCommands())
        std::fprintf(out, "  %-22.*s %.*s\n", static_cast<int>(command->synopsis.size()), command->synopsis.data(),
                     static_cast<int>(command->summary.size()), command->summary.data());
    std::fprintf(out, "\n"
                      "Run \"tarvik-cli COMMAND --help\" for a command's output and exit status.\n");
}

} // namespace

int runCli(const std::vector<std::string> &args, CliStreams &io)
{
    if (args.empty()) {
        std::fprintf(io.err, "tarvik-cli: missing COMMAND (see tarvik-cli --help)\n");
        return ExitUsage;
    }
    const std::string &name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        printOverview(io.out);
        return ExitOk;
    }
    if (name == "--version") {
        std::fprintf(io.out, "tarvik-cli %s\n", TARVIK_VERSION);
        return ExitOk;
    }
    // The command's own name is dropped: "check a.adi" runs check with {"a.adi"}.
    for (const Subcommand *command : allCommands()) {
        if (command->name == name)
            return command->run(std::vector<std::string>(args.begin() + 1, args.end()), io);
    }
    std::fprintf(io.err, "tarvik-cli: unknown command \"%s\" (see tarvik-cli --help)\n", name.c_str());
    return ExitUsage;
}
