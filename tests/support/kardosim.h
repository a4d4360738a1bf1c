// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

/// A kardo-sim child process on a free loopback port, stopped on destruction.
class KardoSim {
public:
    /// Starts it and waits for the line that names its port; port() is 0 when it did not start.
    explicit KardoSim(const QStringList &arguments = {});
    ~KardoSim();

    int port() const { return m_port; }
    /// "127.0.0.1:PORT", the value of TELVANE_SERVICE_HOST.
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    /// Everything it printed so far (one line per request it served).
    QString output();

private:
    QProcess m_process;
    QString m_output;
    int m_port = 0;
};

/// Processes events until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(15));
