// SPDX-License-Identifier: GPL-3.0-or-later
#include "privatekeyring.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs helper programs for tests and uses them to build a session bus, and on request a secret
// service, with their files in a temporary folder. Both paths start children through spawn, which
// merges the environment and wires up the standard streams; runProgram then collects the output
// and exit status, while PrivateKeyring keeps its daemons' process ids until stop. The constructor
// must have the bus address before it can start the keyring daemon, and it returns only once that
// daemon answers by name. Later lookups and removals are short runs of a command-line tool against
// that address.
extern char **environ;

namespace tarvik::test {

namespace {

using Clock = std::chrono::steady_clock;

/// This process's environment with `overrides` (NAME=value) put in place.
std::vector<std::string> environmentWith(const std::vector<std::string> &overrides)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        // The "=" is part of the comparison, so only the exact name matches: an override "HOME=/x"
        // displaces HOME, whose five characters "HOME=" agree, but leaves HOMEDIR alone.
        for (const std::string &o : overrides)
            replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            result.push_back(text);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

std::vector<char *> pointers(std::vector<std::string> &texts)
{
    // The result points into texts, so texts must outlive it and stay unchanged. The null pointer
    // at the end marks the end of the list for posix_spawnp.
    std::vector<char *> result;
    for (std::string &t : texts)
        result.push_back(t.data());
    result.push_back(nullptr);
    return result;
}

/// Spawns `argv`; the child's standard input, output and `extraFd` come from
/// the given descriptors (-1: /dev/null). The parent's ends stay open.
pid_t spawn(std::vector<std::string> argv, const std::vector<std::string> &environment, int input, int output,
            int extraFd = -1, int extraTarget = -1)
{
    std::vector<std::string> env = environmentWith(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy that dup2 makes in the child does not inherit close-on-exec, so the child keeps
    // these descriptors while the O_CLOEXEC pipe ends they came from disappear at exec.
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, extraTarget);
    pid_t pid = -1;
    std::vector<char *> args = pointers(argv);
    std::vector<char *> envp = pointers(env);
    // posix_spawnp searches PATH for the program and returns an error number instead of setting
    // errno. Callers see any failure as -1.
    const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

void endProcess(pid_t pid)
{
    // This also protects the calls below: kill with 0 or -1 would signal a whole group of
    // processes instead of one. SIGCONT goes first because a process stopped by freeze() would not
    // act on SIGTERM until continued.
    if (pid <= 0)
        return;
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 only while the child still runs; once it has ended, this call also reaps it.
    // After five seconds SIGKILL is used, and the wait that follows may block because that signal
    // cannot be ignored.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/// Reads what `fd` gives until end of file, `stopAt` or the deadline.
std::string readUntil(int fd, Clock::time_point deadline, char stopAt = '\0')
{
    std::string text;
    for (;;) {
        // The time left is worked out anew each round, so neither interrupted calls nor a slow
        // trickle of data extends the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return text;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // A time-out, an error and end of file all return what was read so far; the caller has to
        // tell them apart by other means.
        if (ready <= 0)
            return text;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, size_t(got));
        // A read can bring up to 4096 bytes, so text may go on past stopAt and the caller cuts it.
        // The default '\0' turns this check off.
        if (stopAt != '\0' && text.find(stopAt) != std::string::npos)
            return text;
    }
}

} // namespace

ProgramResult runProgram(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                         const std::string &input, std::chrono::milliseconds timeout)
{
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    // The parent closes its copies of the child's ends straight after this. If out[1] stayed open
    // here, readUntil would not see end of file when the child ends.
    const pid_t pid = spawn(argv, environment, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    if (pid > 0 && !input.empty()) {
        // A child that exits without reading its input would make this write raise SIGPIPE and end
        // the test process. The signal is ignored for the write alone, and the earlier handling is
        // put back.
        const sig_t old = std::signal(SIGPIPE, SIG_IGN);
        (void)!::write(in[1], input.data(), input.size());
        std::signal(SIGPIPE, old);
    }
    ::close(in[1]);
    ProgramResult result;
    if (pid <= 0) {
        ::close(out[0]);
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    result.output = readUntil(out[0], deadline);
    ::close(out[0]);
    int status = 0;
    pid_t done = 0;
    // A program can close its output before it exits, so the exit is awaited separately, within
    // the same deadline: with a 10 s timeout and output that ends after 4 s, 6 s remain.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return {-1, result.output};
    }
    // A child ended by a signal has no exit status and is reported as -1, as is one that ran out
    // of time.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

PrivateKeyring::PrivateKeyring(Service service)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/tarvik-keyring-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("PrivateKeyring: cannot create a temporary folder");
    m_folder = folder;
    for (const char *sub : {"/run", "/data", "/home"})
        ::mkdir((m_folder + sub).c_str(), 0700);

    // Nothing is activated on this bus: only what the test starts answers.
    const std::string config = m_folder + "/bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type>\n"
                             "<listen>unix:dir=" << m_folder << "/run</listen>\n"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                             "</busconfig>\n";
    int address[2];
    if (::pipe2(address, O_CLOEXEC) != 0)
        throw std::runtime_error("PrivateKeyring: no pipe");
    // The daemon prints its address to descriptor 3, which spawn makes from the pipe's write end.
    // With --nofork the process id stays that of the daemon itself, so stop() can end it.
    m_busPid = spawn({"dbus-daemon", "--nofork", "--config-file=" + config, "--print-address=3"}, {}, -1, -1,
                     address[1], 3);
    ::close(address[1]);
    // Both daemons share this deadline: if the bus takes 2 s, the keyring has 8 s left.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::string line = m_busPid > 0 ? readUntil(address[0], deadline, '\n') : std::string();
    ::close(address[0]);
    if (line.find('\n') == std::string::npos) {
        // The destructor does not run for an object whose constructor throws, so the cleanup has
        // to happen before the exception leaves.
        stop();
        throw std::runtime_error("PrivateKeyring: dbus-daemon gave no address");
    }
    m_address = line.substr(0, line.find('\n'));
    if (service == Service::None)
        return;

    int password[2];
    if (::pipe2(password, O_CLOEXEC) != 0) {
        stop();
        throw std::runtime_error("PrivateKeyring: no pipe");
    }
    // The daemon reads the unlocking password from its standard input; closing the write end below
    // marks where the password ends.
    m_keyringPid = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         {busVariable(), "XDG_RUNTIME_DIR=" + m_folder + "/run", "XDG_DATA_HOME=" + m_folder + "/data",
                          "HOME=" + m_folder + "/home"},
                         password[0], -1);
    ::close(password[0]);
    (void)!::write(password[1], testPassword(), std::strlen(testPassword()));
    ::close(password[1]);

    // Ready once it owns the Secret Service's name.
    const std::vector<std::string> hasOwner{"dbus-send",
                                            "--session",
                                            "--print-reply",
                                            "--dest=org.freedesktop.DBus",
                                            "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus.NameHasOwner",
                                            "string:org.freedesktop.secrets"};
    while (runProgram(hasOwner, {busVariable()}).output.find("boolean true") == std::string::npos) {
        // waitpid gives 0 while the daemon runs. Any other result means there is no running child
        // left to wait for, so the loop gives up before the deadline.
        if (m_keyringPid <= 0 || Clock::now() > deadline || ::waitpid(m_keyringPid, nullptr, WNOHANG) != 0) {
            stop();
            throw std::runtime_error("PrivateKeyring: gnome-keyring-daemon did not take the Secret Service name");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateKeyring::~PrivateKeyring()
{
    stop();
}

void PrivateKeyring::stop()
{
    // The keyring daemon goes before the bus it is connected to. Each id is reset to -1, so a
    // repeated call signals nothing.
    endProcess(m_keyringPid);
    m_keyringPid = -1;
    endProcess(m_busPid);
    m_busPid = -1;
    std::error_code ignored;
    // The error_code overload reports file errors through ignored instead of throwing, which
    // matters because the destructor comes through here.
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

std::optional<std::string> PrivateKeyring::lookup(const std::vector<std::string> &attributes) const
{
    std::vector<std::string> argv{"secret-tool", "lookup"};
    argv.insert(argv.end(), attributes.begin(), attributes.end());
    ProgramResult result = runProgram(argv, {busVariable()});
    // A tool that could not start or ran out of time has exit code -1, so it gives the same empty
    // result as a secret that was not found.
    if (result.exitCode != 0)
        return std::nullopt;
    return result.output;
}

bool PrivateKeyring::clear(const std::vector<std::string> &attributes) const
{
    std::vector<std::string> argv{"secret-tool", "clear"};
    argv.insert(argv.end(), attributes.begin(), attributes.end());
    return runProgram(argv, {busVariable()}).exitCode == 0;
}

void PrivateKeyring::freeze()
{
    // SIGSTOP cannot be caught or ignored, and the process keeps its connections open while
    // stopped. endProcess can still end it, since it sends SIGCONT first.
    if (m_keyringPid > 0 && ::kill(m_keyringPid, SIGSTOP) == 0)
        m_frozen = true;
}

} // namespace tarvik::test
