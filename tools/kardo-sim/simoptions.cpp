// SPDX-License-Identifier: GPL-3.0-or-later
#include "simoptions.h"

#include <charconv>
#include <fstream>

namespace kardosim {

namespace {

// The whole text must be one decimal number from 0 to max. "80a" fails because parsing stops
// before the end, and a number too large for the type fails through the error code. The value may
// have been written even when the result is false, so callers use it only after true.
bool readNumber(std::string_view text, long long max, long long &value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0 && value <= max;
}

} // namespace

std::string usage()
{
    return "usage: kardo-sim [--listen HOST:PORT] [--account CALL:PASSWORD ...]\n"
           "                 [--accounts-file PATH] [--framing length|chunked] [--delay-ms N]\n"
           "                 [--tls-cert FILE --tls-key FILE]\n"
           "\n"
           "A local Kardo card-exchange service (SOAP 1.1 over HTTP) at\n"
           "http://HOST:PORT/WebServices/Telvane.asmx, keeping its cards in memory.\n"
           "\n"
           "  --listen HOST:PORT     address to listen on (default 127.0.0.1:18080;\n"
           "                         port 0 takes a free port)\n"
           "  --account CALL:PASSWORD  an account; may be repeated (default: the demo\n"
           "                         account N0CALL with password kardo-demo)\n"
           "  --accounts-file PATH   accounts, one CALL:PASSWORD per line (blank lines\n"
           "                         and lines starting with # are skipped), so that\n"
           "                         no password stands on the command line\n"
           "  --framing length|chunked  body framing of the answers (default length)\n"
           "  --delay-ms N           wait N milliseconds before each answer\n"
           "  --tls-cert FILE        serve HTTPS with this PEM certificate (chain\n"
           "                         after it); needs --tls-key\n"
           "  --tls-key FILE         the PEM private key of --tls-cert\n"
           "\n"
           "A request body over 1 MiB is refused with 413.\n";
}

// Arguments are taken from left to right and the first error ends the parsing, so a help option
// counts only if nothing before it failed. Accounts from both account options add up in the order
// given; for the other options the last one wins.
std::variant<SimOptions, HelpRequested, std::string> parseOptions(const std::vector<std::string> &arguments)
{
    SimOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        if (option == "--help" || option == "-h")
            return HelpRequested{};
        // Unknown names are turned away before a value is asked for. This also lets the last
        // branch below take whatever is left as --delay-ms, so a new option needs its name here
        // and its own branch.
        if (option != "--listen" && option != "--account" && option != "--accounts-file" && option != "--framing"
            && option != "--delay-ms" && option != "--tls-cert" && option != "--tls-key")
            return "unknown option " + option;
        if (i + 1 == arguments.size())
            return option + " needs a value";
        // Steps over the value, which is taken as it stands even when it looks like an option.
        const std::string &value = arguments[++i];

        if (option == "--listen") {
            // The last colon divides, so the host may hold colons itself: "::1:8080" gives host
            // "::1" and port 8080.
            const auto colon = value.rfind(':');
            long long port = 0;
            if (colon == std::string::npos || colon == 0
                || !readNumber(std::string_view(value).substr(colon + 1), 65535, port))
                return "--listen needs HOST:PORT, not " + value;
            options.host = value.substr(0, colon);
            options.port = int(port);
        } else if (option == "--account") {
            // The first colon divides here, so a password may hold colons: "N0CALL:a:b" gives the
            // password "a:b".
            const auto colon = value.find(':');
            // Both sides must be non-empty. Unlike the other messages, this one does not repeat
            // the value, which may hold a password.
            if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
                return "--account needs CALL:PASSWORD";
            options.accounts.push_back({value.substr(0, colon), value.substr(colon + 1)});
        } else if (option == "--accounts-file") {
            std::ifstream file(value);
            if (!file)
                return "cannot read the accounts file " + value;
            std::string line;
            // Skipped lines are counted too, so the number in an error message is the line's place
            // in the file.
            for (int number = 1; std::getline(file, line); ++number) {
                // In a file with CR LF line ends, getline leaves the CR, which would become part
                // of the password. A blank line is also empty only after this.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.empty() || line.front() == '#')
                    continue;
                const auto colon = line.find(':');
                if (colon == std::string::npos || colon == 0 || colon + 1 == line.size())
                    return value + " line " + std::to_string(number) + ": an account is CALL:PASSWORD";
                options.accounts.push_back({line.substr(0, colon), line.substr(colon + 1)});
            }
            // The loop ends at the end of the file and on a read error alike; only bad() tells
            // them apart, so that a partly read list is not accepted.
            if (file.bad())
                return "cannot read the accounts file " + value;
        } else if (option == "--framing") {
            if (value == "length")
                options.framing = Framing::Length;
            else if (value == "chunked")
                options.framing = Framing::Chunked;
            else
                return "--framing is length or chunked, not " + value;
        } else if (option == "--tls-cert" || option == "--tls-key") {
            // An empty name would count as not given in the pair check after the loop.
            if (value.empty())
                return option + " needs a file";
            (option == "--tls-cert" ? options.tlsCertificate : options.tlsKey) = value;
        } else {
            long long delay = 0;
            // The upper limit is one hour.
            if (!readNumber(value, 3'600'000, delay))
                return "--delay-ms needs a number of milliseconds, not " + value;
            options.delay = std::chrono::milliseconds(delay);
        }
    }
    // Can be checked only after the loop, since the two may come in either order. The comparison
    // is true when exactly one is set; both or neither pass.
    if (options.tlsCertificate.empty() != options.tlsKey.empty())
        return std::string("--tls-cert and --tls-key go together");
    return options;
}

} // namespace kardosim
