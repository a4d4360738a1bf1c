// SPDX-License-Identifier: GPL-3.0-or-later
// Loopback ports for tests.
#ifndef TARVIK_TESTS_SUPPORT_FREEPORT_H
#define TARVIK_TESTS_SUPPORT_FREEPORT_H

#include <cstdint>
#include <string>

namespace tarvik::test {

// A port on 127.0.0.1 that was free a moment ago (the OS picked it for a
// socket that is closed again). For programs that must be given a port.
std::uint16_t freeLoopbackPort();

// A 127.0.0.1 port that refuses connections for the object's lifetime: it is
// bound but never listened on, so no other test can take it meanwhile.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;
    std::uint16_t port() const { return m_port; }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace tarvik::test

#endif
