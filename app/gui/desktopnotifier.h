// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

/**
 * Desktop notifications through the freedesktop notification service
 * (org.freedesktop.Notifications on the session bus). Sending never blocks
 * and never fails loudly: without a bus or a service nothing happens.
 */
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    /// Sends over the session bus, connected to only when the first
    /// notification goes out: a window that never notifies opens no bus.
    explicit DesktopNotifier(QObject *parent = nullptr);
    DesktopNotifier(const QDBusConnection &connection, QObject *parent = nullptr);

    void setConnection(const QDBusConnection &connection) { m_connection = connection; }

    /// Shows a notification of this program with a summary and a body.
    void notify(const QString &summary, const QString &body);

private:
    std::optional<QDBusConnection> m_connection;
};
