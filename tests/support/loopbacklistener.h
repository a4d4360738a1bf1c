// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tarvik::test {

/**
 * The listening end of a test peer: a TCP socket listening on a free port of
 * 127.0.0.1, and a stop pipe whose read end a peer's thread polls beside it.
 * Throws std::runtime_error naming `owner` when either cannot be made. Closes
 * both when it goes, so it belongs after the thread in its owner's members'
 * destruction order (the owner joins its thread first).
 */
class LoopbackListener {
public:
    LoopbackListener(const char *owner, int backlog);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    int fd() const { return m_listener; }
    /// Readable once wake() was called.
    int stopFd() const { return m_stopRead; }
    std::uint16_t port() const { return m_port; }
    /// Makes stopFd() readable, so that a thread polling it stops.
    void wake() const;

private:
    int m_listener = -1;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    std::uint16_t m_port = 0;
};

} // namespace tarvik::test
