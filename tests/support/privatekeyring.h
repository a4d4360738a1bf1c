// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop keyring of the test's own: a private D-Bus session bus (dbus-daemon
// with a configuration that activates nothing) and, unless asked otherwise,
// gnome-keyring-daemon's Secret Service on it, unlocked with testPassword(),
// its keyrings in a temporary folder. Stopped (and the folder removed) by the
// destructor. Point a process at it with busAddress().
#ifndef TARVIK_TESTS_SUPPORT_PRIVATEKEYRING_H
#define TARVIK_TESTS_SUPPORT_PRIVATEKEYRING_H

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvik::test {

/// What a finished program left: its exit status (-1 when it was killed or
/// ran out of time) and its standard output.
struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

/// Runs `argv` with `environment` added to this process's, feeds it `input`
/// and waits at most `timeout`, killing it then.
ProgramResult runProgram(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
                         const std::string &input = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

class PrivateKeyring {
public:
    enum class Service { SecretService, None };

    /// Throws std::runtime_error when a daemon does not start within 10 s.
    explicit PrivateKeyring(Service service = Service::SecretService);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    static const char *testPassword() { return "tarvik-keyring-test"; }

    std::string busAddress() const { return m_address; }
    /// DBUS_SESSION_BUS_ADDRESS=... for runProgram().
    std::string busVariable() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }

    /// The secret that `secret-tool lookup ATTRIBUTE VALUE...` finds, absent
    /// when it finds none.
    std::optional<std::string> lookup(const std::vector<std::string> &attributes) const;
    /// Removes every secret that `secret-tool clear ATTRIBUTE VALUE...` finds.
    bool clear(const std::vector<std::string> &attributes) const;

    /// Stops the keyring daemon without ending it: it keeps its name on the
    /// bus and answers nothing, as a hung keyring does.
    void freeze();

private:
    void stop();

    std::string m_folder;
    std::string m_address;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
    bool m_frozen = false;
};

} // namespace tarvik::test

#endif
