// SPDX-License-Identifier: GPL-3.0-or-later
#include "kardosim.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Starts the simulator with its output on a pipe, learns its port from the first line, and later
// hands out its output and exit status. readMore() fetches the bytes for nextLine() and wait(); it
// and output() append each piece both to m_pending, from which lines are taken, and to
// m_everything, which keeps it all. The end of the pipe stands for the end of the process, and
// wait() then collects the status and clears m_pid.
extern char **environ;

namespace tarvik::test {

namespace {

constexpr std::string_view ListeningPrefix = "kardo-sim listening on 127.0.0.1:";

} // namespace

KardoSim::KardoSim(const std::vector<std::string> &arguments)
{
    std::vector<std::string> words{KARDO_SIM_PATH, "--listen", "127.0.0.1:0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, so words must be complete here and stay
    // unchanged until the spawn.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Both ends close on exec; the dup2 actions below give the child copies without that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the pipe would never report its end and wait() would
    // run to its time-out.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (spawned != 0) {
        m_pid = -1;
        m_firstLine = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return;
    }

    m_firstLine = nextLine().value_or("kardo-sim printed nothing");
    if (m_firstLine.rfind(ListeningPrefix, 0) == 0)
        m_port = std::stoi(m_firstLine.substr(ListeningPrefix.size()));
}

KardoSim::~KardoSim()
{
    if (m_pid > 0)
        stop(SIGKILL);
    if (m_output >= 0)
        close(m_output);
}

std::string KardoSim::hostPort() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

bool KardoSim::readMore(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{m_output, POLLIN, 0};
        const int ready = poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_outputEnded = true;
            return false;
        }
        m_pending.append(buffer, std::size_t(got));
        m_everything.append(buffer, std::size_t(got));
        return true;
    }
}

std::optional<std::string> KardoSim::nextLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines are returned before the clock is looked at, so even a time-out of zero
        // yields what was already read. Text without a closing line feed stays in m_pending and
        // shows only in output().
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        if (!readMore(deadline))
            return std::nullopt;
    }
}

std::optional<std::string> KardoSim::lineContaining(std::string_view text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // One deadline covers all skipped lines: when 3 of 10 seconds are gone, the next call gets
        // 7.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::optional<std::string> line = nextLine(std::max(left, std::chrono::milliseconds(0)));
        if (!line || line->find(text) != std::string::npos)
            return line;
    }
}

std::string KardoSim::output()
{
    // Takes what is in the pipe now, without waiting for more.
    pollfd readable{m_output, POLLIN, 0};
    while (m_output >= 0 && !m_outputEnded && poll(&readable, 1, 0) > 0) {
        char buffer[4096];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_outputEnded = true;
            break;
        }
        m_pending.append(buffer, std::size_t(got));
        m_everything.append(buffer, std::size_t(got));
    }
    return m_everything;
}

int KardoSim::stop(int signal, std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, signal);
    return wait(timeout);
}

int KardoSim::wait(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return -1;
    // The process alone holds the pipe's write end, so the end of its output
    // is its exit; what it printed meanwhile stays readable through nextLine().
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readMore(deadline)) { }
    const bool ended = m_outputEnded;
    // Without the kill, the waitpid() below could block for ever on a process that is still
    // running.
    if (!ended)
        kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    // Once reaped, the number may pass to another process, so it is forgotten; stop() and the
    // destructor then send no signal.
    m_pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tarvik::test
