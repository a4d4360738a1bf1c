// SPDX-License-Identifier: GPL-3.0-or-later
#include "freeport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::test {

namespace {

// Binds a TCP socket to a loopback port that the system picks and reads the number back.
// freeLoopbackPort() closes that socket at once, so its port is free but not reserved, while
// ClosedPort holds the descriptor until its destructor and never listens on it.
int bindLoopback(std::uint16_t &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("cannot create a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, meaning any free one; getsockname() then overwrites it
    // with the real number.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a loopback socket");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

std::uint16_t freeLoopbackPort()
{
    std::uint16_t port = 0;
    ::close(bindLoopback(port));
    return port;
}

ClosedPort::ClosedPort() : m_fd(bindLoopback(m_port)) {}

ClosedPort::~ClosedPort() { ::close(m_fd); }

} // namespace tarvik::test
