// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktopnotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr int ServerDefaultTimeout = -1;

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tarvik"));
    call << QStringLiteral("Tarvik") << uint(0) << QStringLiteral("tarvik") << summary << body
         << QStringList() << hints << ServerDefaultTimeout;
    // Not waited for: an absent service answers with an error nobody needs.
    m_connection.asyncCall(call);
}
