// SPDX-License-Identifier: GPL-3.0-or-later
#include "cliargs.h"

#include "core/regularfile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace cliargs {

namespace {

// One line: newlines in a message would break "one line on standard error".
std::string oneLine(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

} // namespace

bool wantsHelp(const std::vector<std::string> &args)
{
    for (const std::string &arg : args) {
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help")
            return true;
    }
    return false;
}

int usageError(CliStreams &io, const Subcommand &command, const std::string &message)
{
    std::fprintf(io.err, "tarvik-cli: %s (usage: tarvik-cli %.*s; see tarvik-cli %.*s --help)\n",
                 oneLine(message).c_str(), static_cast<int>(command.synopsis.size()), command.synopsis.data(),
                 static_cast<int>(command.name.size()), command.name.data());
    return ExitUsage;
}

int fileError(CliStreams &io, const std::string &message)
{
    std::fprintf(io.err, "tarvik-cli: %s\n", oneLine(message).c_str());
    return ExitUsage;
}

std::optional<int> refuseLogFile(CliStreams &io, const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return fileError(io, "cannot open " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return fileError(io, "cannot open " + path + ": " + std::string(regularfile::NotRegular));
    return std::nullopt;
}

int printHelp(CliStreams &io, const Subcommand &command)
{
    std::fprintf(io.out, "%.*s", static_cast<int>(command.help.size()), command.help.data());
    return ExitOk;
}

std::optional<std::vector<std::string>> operands(const std::vector<std::string> &args, CliStreams &io,
                                                 const Subcommand &command, int &status)
{
    std::vector<std::string> found;
    bool optionsEnded = false;
    for (const std::string &arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            status = usageError(io, command, "unknown option " + arg);
            return std::nullopt;
        } else {
            found.push_back(arg);
        }
    }
    return found;
}

std::optional<std::string> singleFile(const std::vector<std::string> &args, CliStreams &io, const Subcommand &command,
                                      int &status)
{
    std::optional<std::vector<std::string>> files = operands(args, io, command, status);
    if (!files)
        return std::nullopt;
    if (files->size() != 1) {
        status = usageError(io, command, files->empty() ? "missing FILE" : "too many arguments");
        return std::nullopt;
    }
    return files->front();
}

} // namespace cliargs
