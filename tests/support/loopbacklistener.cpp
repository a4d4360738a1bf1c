// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopbacklistener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::test {

// Opens a listening loopback socket on a port the system picks, together with a pipe that serves
// as a stop signal. A thread can poll both descriptors at once, and wake() makes the pipe's read
// end readable to end that poll.
LoopbackListener::LoopbackListener(const char *owner, int backlog)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int stop[2] = {-1, -1};
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, backlog) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(stop, O_CLOEXEC) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here. The
        // pipe is made last, so on failure it has no ends to close.
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error(std::string(owner) + ": cannot listen on 127.0.0.1");
    }
    m_stopRead = stop[0];
    m_stopWrite = stop[1];
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    ::close(m_listener);
    ::close(m_stopRead);
    ::close(m_stopWrite);
}

void LoopbackListener::wake() const
{
    const char byte = 1;
    // The byte stays in the pipe until it is read, so a wake() that comes before the poll still
    // counts.
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite, &byte, 1);
}

} // namespace tarvik::test
