// SPDX-License-Identifier: GPL-3.0-or-later
// Responses as the service (or a faulty peer) may send them, piece by piece,
// with the notifications each must produce after "Successfully connected".
// Shared by the tests that feed the response reader directly and those that
// play the pieces over a real socket.
#ifndef TARVIK_TESTS_LIBRARY_RESPONSECASES_H
#define TARVIK_TESTS_LIBRARY_RESPONSECASES_H

#include "httpreplies.h"

#include <ostream>
#include <string>
#include <vector>

namespace tarvik::test {

// How the peer ends after its last piece: an orderly close, or a failure the
// client sees as a failed receive (a reset over a socket).
enum class PeerEnd { Close, Fail };

struct ResponseCase {
    std::string name;
    std::vector<std::string> pieces;
    PeerEnd end = PeerEnd::Close;
    // When >= 0: a stop is requested once this many pieces have arrived, and
    // the peer sends nothing more.
    int stopAfter = -1;
    std::vector<std::string> expected;
};

inline void PrintTo(const ResponseCase &c, std::ostream *out) { *out << c.name; }

std::vector<ResponseCase> responseCases();

// Helpers for expectations and fixtures.
std::vector<std::string> normalEnd(const std::string &answer);
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts);

} // namespace tarvik::test

#endif
