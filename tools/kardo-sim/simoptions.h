// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of kardo-sim.
#pragma once

#include "kardoservice.h"

#include <chrono>
#include <string>
#include <variant>
#include <vector>

namespace kardosim {

enum class Framing { Length, Chunked };

struct SimOptions {
    std::string host = "127.0.0.1";
    int port = 18080; // 0: any free port
    std::vector<Account> accounts; // empty: the demo account
    Framing framing = Framing::Length;
    std::chrono::milliseconds delay{0};
    // Both set: HTTPS with this certificate (PEM, the chain after it) and key.
    std::string tlsCertificate;
    std::string tlsKey;

    bool secure() const { return !tlsCertificate.empty(); }
};

struct HelpRequested { };

// The options, the help request, or the text of the first error.
std::variant<SimOptions, HelpRequested, std::string> parseOptions(const std::vector<std::string> &arguments);

std::string usage();

} // namespace kardosim
