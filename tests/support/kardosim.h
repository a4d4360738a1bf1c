// SPDX-License-Identifier: GPL-3.0-or-later
// Runs kardo-sim as a child process on a free loopback port, for tests.
// Plain POSIX, no Qt: the library's, the service's and the window's tests
// share it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarvik::test {

class KardoSim {
public:
    // Starts build/bin/kardo-sim --listen 127.0.0.1:0 with the given further
    // arguments and reads its first line for the port it bound. Standard
    // output and standard error both come through nextLine() and output().
    explicit KardoSim(const std::vector<std::string> &arguments = {});
    ~KardoSim(); // stops the process when it still runs

    KardoSim(const KardoSim &) = delete;
    KardoSim &operator=(const KardoSim &) = delete;

    // 0 when the process did not report listening; firstLine() then says why.
    int port() const { return m_port; }
    // "127.0.0.1:PORT", the value for TELVANE_SERVICE_HOST.
    std::string hostPort() const;
    const std::string &firstLine() const { return m_firstLine; }

    // The next output line without its line feed; nothing when none came
    // within the time-out or the output ended.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Skips lines until one holds text.
    std::optional<std::string> lineContaining(std::string_view text,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything it printed so far, whether or not nextLine() has taken it
    // (one line per request it served). It prints a request's line before it
    // answers, so what a finished client caused is there already.
    std::string output();

    // Sends the signal and waits for the process to end; the exit status, or
    // -1 when it ended by a signal.
    int stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the process to end by itself. A process still running after
    // the time-out is killed, and the result is -1.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    // Appends what the process wrote to m_pending; false at the deadline or
    // at the end of its output.
    bool readMore(std::chrono::steady_clock::time_point deadline);

    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_everything;
    std::string m_pending;
    bool m_outputEnded = false;
    std::string m_firstLine;
    int m_port = 0;
};

} // namespace tarvik::test
