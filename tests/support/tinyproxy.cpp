// SPDX-License-Identifier: GPL-3.0-or-later
#include "tinyproxy.h"

#include "freeport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs tinyproxy as a child process and collects its output. start() writes a configuration,
// spawns the program with stdout and stderr on one pipe, and leaves a thread in drain() to copy
// that pipe into m_log. m_mutex guards m_log and m_outputClosed, and m_changed announces their
// changes to the waits in start(), stop() and waitForLog(). The constructor makes up to five
// attempts and calls stop() after each failed one.
extern char **environ;

namespace tarvik::test {

namespace {

constexpr const char *Program = "/usr/bin/tinyproxy";
constexpr std::string_view ReadyLine = "Accepting connections";

// tinyproxy refuses to keep running as root; it drops to this account.
void appendUnprivilegedAccount(std::ofstream &config)
{
    // Only root can switch accounts, so for any other user the configuration gets no User and
    // Group lines.
    if (::geteuid() != 0)
        return;
    const passwd *nobody = ::getpwnam("nobody");
    const group *nobodyGroup = nobody ? ::getgrgid(nobody->pw_gid) : nullptr;
    config << "User " << (nobody ? nobody->pw_name : "nobody") << "\n";
    config << "Group " << (nobodyGroup ? nobodyGroup->gr_name : "nogroup") << "\n";
}

} // namespace

TinyProxy::TinyProxy(std::vector<std::string> extraConfig)
{
    char folder[] = "/tmp/tarvik-tinyproxy-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("TinyProxy: cannot create a temporary folder");
    m_folder = folder;
    // The port is chosen before tinyproxy binds it, so another process may take
    // it first; then tinyproxy exits and a new port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (start(extraConfig))
            return;
        // A failed start() can leave a child and a running thread behind. Both must be gone before
        // the next attempt, since assigning to a joinable std::thread terminates the program.
        stop();
    }
    std::filesystem::remove_all(m_folder);
    throw std::runtime_error("TinyProxy: tinyproxy did not start; its output:\n" + m_log);
}

TinyProxy::~TinyProxy()
{
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool TinyProxy::start(const std::vector<std::string> &extraConfig)
{
    m_port = freeLoopbackPort();
    const std::string configPath = m_folder + "/tinyproxy.conf";
    {
        std::ofstream config(configPath, std::ios::trunc);
        appendUnprivilegedAccount(config);
        config << "Port " << m_port << "\n"
               << "Listen 127.0.0.1\n"
               << "Allow 127.0.0.1\n"
               << "Timeout 60\n"
               << "MaxClients 50\n"
               << "LogLevel Info\n";
        for (const std::string &line : extraConfig)
            config << line << "\n";
        if (!config)
            return false;
    }

    int output[2];
    // O_CLOEXEC keeps the original pipe ends out of the child; the dup2 copies on 1 and 2 do not
    // carry the flag and stay open there.
    if (::pipe2(output, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    std::string program = Program;
    std::string foreground = "-d";
    std::string configFlag = "-c";
    char *argv[] = {program.data(), foreground.data(), configFlag.data(),
                    const_cast<char *>(configPath.c_str()), nullptr};
    const int spawned = ::posix_spawn(&m_pid, Program, &actions, nullptr, argv, environ);
    // The parent's write end is closed next; while it stayed open, drain() would see no end of
    // file after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 keeps stop() from signalling or waiting
        // for some other process.
        m_pid = -1;
        ::close(output[0]);
        return false;
    }
    {
        // Clears what an earlier attempt left, before the new thread starts: an old ready line or
        // a set m_outputClosed would end the wait below at once.
        std::lock_guard lock(m_mutex);
        m_log.clear();
        m_outputClosed = false;
    }
    m_drainer = std::thread([this, fd = output[0]] { drain(fd); });

    std::unique_lock lock(m_mutex);
    // A closed pipe also ends the wait, so a proxy that exits because its port was taken fails
    // quickly instead of using up the ten seconds.
    m_changed.wait_for(lock, std::chrono::seconds(10), [this] {
        return m_outputClosed || m_log.find(ReadyLine) != std::string::npos;
    });
    // Both conditions count: a proxy that printed the ready line and then exited is a failed
    // start.
    return !m_outputClosed && m_log.find(ReadyLine) != std::string::npos;
}

void TinyProxy::drain(int fd)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Locked only after read() returns, so a silent proxy does not block log() or
        // waitForLog().
        std::lock_guard lock(m_mutex);
        m_log.append(buffer, static_cast<std::size_t>(n));
        m_changed.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(m_mutex);
    m_outputClosed = true;
    m_changed.notify_all();
}

void TinyProxy::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        {
            std::unique_lock lock(m_mutex);
            // The closing of the output pipe stands for the child's exit; SIGKILL follows when
            // five seconds pass without it.
            if (!m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_outputClosed; }))
                ::kill(m_pid, SIGKILL);
        }
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    // Joined after the child has ended, because drain() keeps reading until end of file or an
    // error.
    if (m_drainer.joinable())
        m_drainer.join();
}

std::string TinyProxy::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

bool TinyProxy::waitForLog(std::string_view text, std::chrono::milliseconds timeout) const
{
    // The whole log is searched, so text logged before the call satisfies the wait at once.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [&] { return m_log.find(text) != std::string::npos; });
}

} // namespace tarvik::test
