// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

/**
 * A place outside the settings file that keeps secrets by name: the desktop's
 * keyring. Every call is synchronous for its caller and gives up after a bound,
 * so a keyring that never answers costs that bound once, not a hang.
 */
class SecretVault {
public:
    enum class Outcome {
        Done,
        /// Read: nothing is stored under the name (remove treats this as Done).
        NotFound,
        /// No keyring answered, it refused (locked and not unlocked, access
        /// denied), or it did not answer within the bound.
        Unavailable,
    };

    virtual ~SecretVault() = default;

    /// Fills `secret` only when the outcome is Done.
    virtual Outcome read(const QString &name, QByteArray &secret) = 0;
    virtual Outcome write(const QString &name, const QByteArray &secret) = 0;
    /// Done also when nothing was stored under the name.
    virtual Outcome remove(const QString &name) = 0;
};

/**
 * The desktop keyring through the Secret Service API (QtKeychain), every entry
 * under the service name "Tarvik". Needs a QCoreApplication (a call without one
 * is Unavailable) and runs a local event loop while it waits, on the
 * user-interface thread only.
 *
 * Once a call ran out of time the keyring counts as unavailable for the rest
 * of the process: the request still pending there would hold every later one.
 */
class DesktopKeyring final : public SecretVault {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};

    explicit DesktopKeyring(std::chrono::milliseconds timeout = DefaultTimeout);

    Outcome read(const QString &name, QByteArray &secret) override;
    Outcome write(const QString &name, const QByteArray &secret) override;
    Outcome remove(const QString &name) override;

    /// The service name the entries are kept under.
    static QString serviceName();

private:
    std::chrono::milliseconds m_timeout;
    bool m_timedOut = false;
};

/// The vault the settings store keeps the password in: a process-wide
/// DesktopKeyring unless replaced. Replacing it (a test's own vault, or
/// nullptr for the built-in one again) does not take ownership.
SecretVault &passwordVault();
void setPasswordVault(SecretVault *vault);
