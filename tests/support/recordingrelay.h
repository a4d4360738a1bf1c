// SPDX-License-Identifier: GPL-3.0-or-later
// A TCP relay for tests that shows what crosses the wire: listens on
// 127.0.0.1 (the OS picks the port), passes one connection through to a
// target port in both directions, and records every byte the client sent.
#ifndef TARVIK_TESTS_SUPPORT_RECORDINGRELAY_H
#define TARVIK_TESTS_SUPPORT_RECORDINGRELAY_H

#include "loopbacklistener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tarvik::test {

class RecordingRelay {
public:
    explicit RecordingRelay(std::uint16_t targetPort);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay &) = delete;
    RecordingRelay &operator=(const RecordingRelay &) = delete;

    std::uint16_t port() const { return m_listening.port(); }

    // Waits until both sides have closed.
    bool waitUntilDone(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The client's bytes, as they went to the target.
    std::string clientBytes() const;

private:
    void run();
    void relay(int client, int target);

    std::uint16_t m_targetPort;
    LoopbackListener m_listening{"RecordingRelay", 4};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_clientBytes;
    bool m_done = false;
};

} // namespace tarvik::test

#endif
