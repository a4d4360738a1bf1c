// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktopnotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr int ServerDefaultTimeout = -1;

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_connection)
        m_connection = QDBusConnection::sessionBus();
    if (!m_connection->isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tarvik"));
    call << QStringLiteral("Tarvik") << uint(0) << QStringLiteral("tarvik") << summary << body
         << QStringList() << hints << ServerDefaultTimeout;
    // Sent without a pending call: nobody needs the answer (an absent service
    // answers with an error), and a pending call still open when the program
    // ends would be left behind.
    m_connection->send(call);
}
