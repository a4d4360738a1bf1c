// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telvane {

namespace {

using Clock = std::chrono::steady_clock;

// The result goes to poll(), where a negative time-out means waiting without end, so a passed
// deadline gives 0. The cast truncates: 0.9 ms left also gives 0.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

int waitFor(int fd, short events, Clock::time_point deadline, int wakeFd)
{
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        // The time left is worked out anew on each round, so a wait interrupted by a signal does
        // not start over with its full time.
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return WaitFailed;
        if (ready == 0)
            return 0;
        // The wake-up is tested before fd, so a stop request wins when both are ready.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            return WaitWoken;
        // May hold POLLERR or POLLHUP although they were not asked for; poll() reports them
        // regardless.
        return fds[0].revents;
    }
}

WakeSignal::WakeSignal()
{
    int fds[2];
    // O_NONBLOCK lets clear() stop at an empty pipe and keeps raise() from hanging on a full one.
    // If the pipe cannot be made, both ends stay -1: raise() and clear() do nothing, and waitFor()
    // watches the socket alone.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_read = fds[0];
        m_write = fds[1];
    }
}

WakeSignal::~WakeSignal()
{
    if (m_read >= 0)
        ::close(m_read);
    if (m_write >= 0)
        ::close(m_write);
}

void WakeSignal::raise() const
{
    if (m_write < 0)
        return;
    const char byte = 1;
    // Only an interrupted write is tried again. A full pipe also ends the loop, which loses
    // nothing: it is readable already.
    while (::write(m_write, &byte, 1) < 0 && errno == EINTR) {
    }
}

void WakeSignal::clear() const
{
    if (m_read < 0)
        return;
    char buffer[64];
    // Reads until nothing is left, so several raise() calls are cleared together.
    for (;;) {
        const ssize_t n = ::read(m_read, buffer, sizeof buffer);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

std::optional<in_addr> resolveIPv4(const std::string &host)
{
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    // Copied out before the list that holds it is freed.
    address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return address;
}

Connection::~Connection() { close(); }

bool Connection::open()
{
    close();
    // Non-blocking, so that connect, send and receive return at once and the waiting is done in
    // waitFor(), under a deadline.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return m_fd >= 0;
}

Connection::ConnectResult Connection::connect(in_addr address, int port,
                                              std::chrono::milliseconds timeout,
                                              const WakeSignal &wake)
{
    // Tested before the cast to 16 bits, which would turn 65616 into port 80.
    if (port < 1 || port > 65535)
        return ConnectResult::Failed;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr = address;
    const Clock::time_point deadline = Clock::now() + timeout;
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0)
        return ConnectResult::Connected;
    // After either error the connection attempt goes on in the background, so it is waited for and
    // not started again.
    if (errno != EINPROGRESS && errno != EINTR)
        return ConnectResult::Failed;
    // Time-out (0), WaitFailed (-1) and WaitWoken (-2) all end here as Failed.
    if (waitFor(m_fd, POLLOUT, deadline, wake.fd()) <= 0)
        return ConnectResult::Failed;
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connection makes the socket writable too; SO_ERROR tells it from an established
    // one.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return ConnectResult::Failed;
    return ConnectResult::Connected;
}

bool Connection::sendAll(const std::string &text, std::chrono::milliseconds timeout)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole program.
        const ssize_t n = ::send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline is new for each wait, and -1 means that no wake-up descriptor is
            // watched here.
            const int events = waitFor(m_fd, POLLOUT, Clock::now() + timeout, -1);
            if (events <= 0 || (events & (POLLERR | POLLHUP)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

Connection::ReceiveResult Connection::receive(char *buffer, std::size_t size,
                                              std::size_t &received,
                                              std::chrono::milliseconds timeout,
                                              const WakeSignal &wake)
{
    received = 0;
    // Set once, before the loop, so that retries do not lengthen the wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const int events = waitFor(m_fd, POLLIN, deadline, wake.fd());
        if (events == 0)
            return ReceiveResult::TimedOut;
        // Must come before the test for negative values, since WaitWoken is negative as well.
        if (events == WaitWoken)
            return ReceiveResult::Woken;
        if (events < 0)
            return ReceiveResult::Failed;
        const ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return ReceiveResult::Data;
        }
        // Means the peer's end of stream only as long as size is above 0; an empty buffer would
        // give 0 too.
        if (n == 0)
            return ReceiveResult::Closed;
        // Readiness from poll() is no promise that recv() finds data, so it goes back to waiting.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        return ReceiveResult::Failed;
    }
}

void Connection::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second close() do nothing. The destructor calls it again after an earlier close,
        // when the number may already belong to another descriptor of the process.
        m_fd = -1;
    }
}

} // namespace telvane
