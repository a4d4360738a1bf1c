// SPDX-License-Identifier: GPL-3.0-or-later
#include "cliargs.h"

#include "core/regularfile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

std::string forStream(std::FILE *stream, std::string_view text)
{
    // isatty() gives 1 only for a terminal, so a failed query also leaves the text unchanged.
    if (::isatty(::fileno(stream)) != 1)
        return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a signed char from 0x80 up would be negative, pass the test for below
        // 0x20 and lose all non-ASCII text.
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            continue;
        // U+0080 to U+009F in UTF-8: C2 80 to C2 9F (CSI is U+009B).
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Skips the second byte; the loop's own step passes the first. C2 9B 41 leaves 41,
            // while C2 A9 is outside the range and both bytes are kept.
            ++i;
            continue;
        }
        shown.push_back(static_cast<char>(c));
    }
    return shown;
}

void printLine(std::FILE *stream, std::string_view text)
{
    std::string line = forStream(stream, text);
    line.push_back('\n');
    std::fputs(line.c_str(), stream);
}

bool wantsHelp(const std::vector<std::string> &args)
{
    // Whichever comes first decides: {"a.adi", "--help"} asks for help, {"--", "--help"} names a
    // file.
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
    // The message can quote a user's argument, line breaks included, so it is flattened before the
    // hint is added.
    printLine(io.err, "tarvik-cli: " + oneLine(message) + " (usage: tarvik-cli " + std::string(command.synopsis)
                          + "; see tarvik-cli " + std::string(command.name) + " --help)");
    return ExitUsage;
}

int fileError(CliStreams &io, const std::string &message)
{
    printLine(io.err, "tarvik-cli: " + oneLine(message));
    return ExitUsage;
}

std::optional<int> refuseLogFile(CliStreams &io, const std::string &path)
{
    struct stat status {};
    // stat() follows symbolic links, so a link to a regular file passes, and it does not open the
    // file, so a FIFO cannot block here.
    if (::stat(path.c_str(), &status) != 0)
        return fileError(io, "cannot open " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return fileError(io, "cannot open " + path + ": " + std::string(regularfile::NotRegular));
    // No value means go on; a value is the exit status to return at once.
    return std::nullopt;
}

int printHelp(CliStreams &io, const Subcommand &command)
{
    // The format adds no line feed, so the help text has to end with its own.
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
            // Only the first "--" is dropped: {"--", "-x", "--"} gives the operands "-x" and "--".
            // A lone "-" is an operand even before it.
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
    // On failure operands() has already printed the error and set the status, so nothing is added
    // here.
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
