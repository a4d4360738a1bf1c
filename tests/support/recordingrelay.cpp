// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingrelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::test {

// Passes one client connection through to a loopback port on a thread of its own and keeps a copy
// of what the client sent. The constructor starts the thread; run accepts and connects, relay
// moves the bytes, and run then closes both sockets and marks the work done. The recorded bytes
// and the done flag are shared with the test's thread under one mutex, and the destructor wakes
// the thread before joining it.
RecordingRelay::RecordingRelay(std::uint16_t targetPort)
    : m_targetPort(targetPort)
{
    m_thread = std::thread(&RecordingRelay::run, this);
}

RecordingRelay::~RecordingRelay()
{
    m_listening.wake();
    if (m_thread.joinable())
        m_thread.join();
}

void RecordingRelay::run()
{
    pollfd fds[2] = {{m_listening.fd(), POLLIN, 0}, {m_listening.stopFd(), POLLIN, 0}};
    // A stop request wins over a connection that is already waiting, and without either the wait
    // ends after 20 seconds.
    if (::poll(fds, 2, 20000) > 0 && (fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN)) {
        const int client = ::accept4(m_listening.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_targetPort);
        if (client >= 0 && target >= 0
            && ::connect(target, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            relay(client, target);
        if (client >= 0)
            ::close(client);
        if (target >= 0)
            ::close(target);
    }
    // Reached on every path, including a time-out or a failed connect, so waiters are released
    // even if nothing was relayed.
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

void RecordingRelay::relay(int client, int target)
{
    // Each direction ends at its side's end of file; the other goes on.
    bool clientOpen = true;
    bool targetOpen = true;
    char buffer[16384];
    while (clientOpen || targetOpen) {
        // poll skips an entry whose descriptor is -1, so a side that has ended does not keep
        // waking the loop.
        pollfd fds[3] = {{clientOpen ? client : -1, POLLIN, 0},
                         {targetOpen ? target : -1, POLLIN, 0},
                         {m_listening.stopFd(), POLLIN, 0}};
        if (::poll(fds, 3, 20000) <= 0 || (fds[2].revents & POLLIN))
            return;
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // Passing the end of file on as a half-close lets the target see that the request
                // is over while its answer can still flow back.
                clientOpen = false;
                ::shutdown(target, SHUT_WR);
            } else {
                {
                    // Recorded before being sent on, so once the target reacts to some bytes,
                    // clientBytes() already holds them.
                    std::lock_guard lock(m_mutex);
                    m_clientBytes.append(buffer, static_cast<std::size_t>(n));
                }
                if (::send(target, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
        if (fds[1].revents) {
            const ssize_t n = ::recv(target, buffer, sizeof buffer, 0);
            if (n <= 0) {
                targetOpen = false;
                ::shutdown(client, SHUT_WR);
            } else if (::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
                return;
            }
        }
    }
}

bool RecordingRelay::waitUntilDone(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_done; });
}

std::string RecordingRelay::clientBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_clientBytes;
}

} // namespace tarvik::test
