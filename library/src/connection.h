// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP connection of one exchange, over POSIX sockets. Every wait is a
// poll with a deadline, and the waits that may take long also watch a wake-up
// descriptor so that a stop request ends them at once.
#ifndef TELVANE_CONNECTION_H
#define TELVANE_CONNECTION_H

#include <chrono>
#include <cstddef>
#include <netinet/in.h>
#include <optional>
#include <string>

namespace telvane {

// A self-pipe: raise() makes fd() readable until clear().
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal &) = delete;
    WakeSignal &operator=(const WakeSignal &) = delete;

    void raise() const;
    void clear() const;
    int fd() const { return m_read; }

private:
    int m_read = -1;
    int m_write = -1;
};

inline constexpr int WaitFailed = -1;
inline constexpr int WaitWoken = -2;

// Waits for events on fd (and for the wake-up descriptor when wakeFd >= 0).
// Returns the events seen on fd, 0 on time-out, WaitWoken or WaitFailed.
int waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, int wakeFd);

// A dotted IPv4 address as it stands, else the first IPv4 address of the name.
std::optional<in_addr> resolveIPv4(const std::string &host);

class Connection {
public:
    enum class ConnectResult { Connected, Failed };
    enum class ReceiveResult { Data, Closed, Failed, TimedOut, Woken };

    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Creates the socket; false when the system refuses one.
    bool open();
    // Fails on refusal, after the time-out, on a port outside 1-65535, and when
    // the wake-up descriptor becomes readable.
    ConnectResult connect(in_addr address, int port, std::chrono::milliseconds timeout,
                          const WakeSignal &wake);
    // Sends all of text; each wait for room is limited by timeout.
    bool sendAll(const std::string &text, std::chrono::milliseconds timeout);
    // One receive of at most size bytes into buffer; received holds the count.
    ReceiveResult receive(char *buffer, std::size_t size, std::size_t &received,
                          std::chrono::milliseconds timeout, const WakeSignal &wake);
    void close();
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace telvane

#endif
