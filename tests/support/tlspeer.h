// SPDX-License-Identifier: GPL-3.0-or-later
// A TLS server peer for tests: listens on 127.0.0.1 (the OS picks the port),
// accepts one connection, runs the server side of the handshake with the given
// certificate, reads one whole request, sends the response and closes. It
// records what came through the TLS layer, so a test sees exactly what the
// client sent after the handshake, and whether the handshake completed.
#ifndef TARVIK_TESTS_SUPPORT_TLSPEER_H
#define TARVIK_TESTS_SUPPORT_TLSPEER_H

#include "loopbacklistener.h"

#include "testcertificates.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tarvik::test {

class TlsPeer {
public:
    TlsPeer(const TestCertificates::Pair &certificate, std::string response);
    ~TlsPeer();
    TlsPeer(const TlsPeer &) = delete;
    TlsPeer &operator=(const TlsPeer &) = delete;

    std::uint16_t port() const { return m_listening.port(); }
    // "localhost:<port>"
    std::string hostPort() const { return "localhost:" + std::to_string(m_listening.port()); }

    // Waits until the connection is over (or no client came before the time-out).
    bool waitUntilDone(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool handshakeCompleted() const;
    // Every byte the client sent inside TLS.
    std::string received() const;
    // OpenSSL's reason when the server side of the handshake failed.
    std::string handshakeFailure() const;

private:
    void run(std::string certificate, std::string key, std::string response);
    void serve(int fd, const std::string &certificate, const std::string &key, const std::string &response);

    LoopbackListener m_listening{"TlsPeer", 4};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_received;
    std::string m_failure;
    bool m_handshakeCompleted = false;
    bool m_done = false;
};

} // namespace tarvik::test

#endif
