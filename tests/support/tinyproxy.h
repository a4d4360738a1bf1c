// SPDX-License-Identifier: GPL-3.0-or-later
// A real HTTP proxy for tests: /usr/bin/tinyproxy in the foreground on a free
// 127.0.0.1 port, allowing only 127.0.0.1, with its configuration in a
// temporary folder. Stopped (and the folder removed) by the destructor.
#ifndef TARVIK_TESTS_SUPPORT_TINYPROXY_H
#define TARVIK_TESTS_SUPPORT_TINYPROXY_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tarvik::test {

class TinyProxy {
public:
    // Starts the proxy and returns once it accepts connections. extraConfig
    // lines are appended to the configuration. Throws std::runtime_error when
    // tinyproxy cannot be started.
    explicit TinyProxy(std::vector<std::string> extraConfig = {});
    ~TinyProxy();
    TinyProxy(const TinyProxy &) = delete;
    TinyProxy &operator=(const TinyProxy &) = delete;

    std::string host() const { return "127.0.0.1"; }
    std::uint16_t port() const { return m_port; }

    // What tinyproxy has logged so far (it logs each request line it takes,
    // "Request (file descriptor N): POST http://... HTTP/1.1").
    std::string log() const;
    // Waits until the log holds text; false after the time-out.
    bool waitForLog(std::string_view text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    bool start(const std::vector<std::string> &extraConfig);
    void stop();
    void drain(int fd);

    std::string m_folder;
    std::uint16_t m_port = 0;
    pid_t m_pid = -1;
    std::thread m_drainer;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_log;
    bool m_outputClosed = false;
};

} // namespace tarvik::test

#endif
