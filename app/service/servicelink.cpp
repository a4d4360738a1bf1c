// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/servicelink.h"

#include "settings/settingsstore.h"
#include <telvane/telvane.h>

#include <QCoreApplication>
#include <QDir>

namespace {

/// The library's notifications: each is queued with a copy of its text, and
/// the worker goes on at once, except for the last one of an exchange, which
/// holds it until the bridge takes it in. So the library takes the next
/// request only once the bridge knows the exchange before it is over (and the
/// worker ends its exchange while the bridge handles that last notification).
QueuedMessageWindow::Delivery libraryDelivery(std::uint32_t message, std::intptr_t lParam)
{
    using Delivery = QueuedMessageWindow::Delivery;
    static const std::uint32_t stringMessage = message_register(TELVANE_STRING_MESSAGE);
    static const std::uint32_t intMessage = message_register(TELVANE_INT_MESSAGE);
    static const std::uint32_t responseMessage = message_register(TELVANE_RESPONSE_MESSAGE);
    if (message == stringMessage || message == responseMessage)
        return Delivery::Text;
    if (message == intMessage)
        return ServiceBridge::endsExchange(static_cast<int>(lParam)) ? Delivery::Begin : Delivery::Value;
    if (message == MESSAGE_COPY_DATA)
        return Delivery::CopyData;
    return Delivery::Wait;
}

} // namespace

ServiceLink::Timer::Timer(int intervalMs)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
}

ServiceLink::ServiceLink(LogTable &table, MessageSink &messages, std::vector<std::string> libraryPaths,
                         int intervalMs, QObject *parent)
    : QObject(parent)
    , m_messages(messages)
    , m_window(this, [this](std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) { m_bridge.handleMessage(message, wParam, lParam); },
               libraryDelivery)
    , m_bridge(*this, m_window.window(), std::move(libraryPaths))
    , m_timer(intervalMs)
    , m_sender(table, m_timer, *this, messages)
{
    connect(&m_timer.m_timer, &QTimer::timeout, this, [this] {
        // The step may send the next row, which the library would refuse as busy
        // until the previous exchange is over: a slow handler of its answer (a
        // huge answer to lay out) can make the timer fire before that.
        if (m_bridge.isExchangeRunning()) {
            m_stepWaiting = true;
            return;
        }
        m_sender.onTimer();
    });
}

void ServiceLink::rowUnanswered(RowFailure failure)
{
    // Busy with no exchange of ours running: the worker of the last one has
    // sent its final notification and is only about to end. Not the row's fault.
    if (failure == RowFailure::Busy && !m_bridge.isExchangeRunning()) {
        m_sender.retryRow();
        return;
    }
    emit rowNotAnswered(m_sender.currentRow(), failure);
}

void ServiceLink::exchangeEnded()
{
    emit exchangeRunning(false);
    // The full interval again: the worker clears its busy flag only after its
    // last notification has been handled.
    if (m_stepWaiting) {
        m_stepWaiting = false;
        m_timer.start();
    }
}

ServiceLink::~ServiceLink()
{
    close();
}

std::vector<std::string> ServiceLink::defaultLibraryPaths()
{
    const QString folder = QCoreApplication::applicationDirPath();
    return {
        QDir(folder).absoluteFilePath(TELVANE_LIBRARY_FILE).toStdString(),
        QDir::cleanPath(folder + "/../lib/tarvik/" TELVANE_LIBRARY_FILE).toStdString(),
    };
}

void ServiceLink::readSettings(const SettingsStore &store)
{
    ProxySettings proxy;
    proxy.host = store.read(Setting::Proxy).toStdString();
    proxy.port = store.read(Setting::Port).toStdString();
    proxy.useProxy = store.read(Setting::UseProxy) != 0;
    m_bridge.setProxy(proxy);
    m_bridge.setSecureConnection(store.read(Setting::UseSecureConnection) != 0);
    takeLogin(store);
    m_sender.setSkipInvalidRows(store.read(Setting::SkipInvalidRows) == 1);
}

void ServiceLink::takeLogin(const SettingsStore &store)
{
    m_loginCallsign = store.read(Setting::Callsign).toStdString();
    m_passwordInKeyring = store.passwordInKeyring();
    m_sender.setLogin(m_loginCallsign,
                      m_passwordInKeyring ? std::string() : store.readPassword().value_or(QString()).toStdString());
}

void ServiceLink::reloadSettings(const SettingsStore &store)
{
    const auto text = [&](const TextValue &value) -> std::optional<std::string> {
        if (std::optional<QString> read = store.readText(value.name, value.maxLength))
            return read->toStdString();
        return std::nullopt;
    };
    std::optional<bool> useProxy;
    if (std::optional<std::int32_t> read = store.readNumber(Setting::UseProxy.name))
        useProxy = *read != 0;
    m_bridge.applyProxySettings(text(Setting::Proxy), text(Setting::Port), useProxy);
    // A value that cannot be read keeps the bridge's choice, as the proxy does.
    if (std::optional<std::int32_t> read = store.readNumber(Setting::UseSecureConnection.name))
        m_bridge.setSecureConnection(*read != 0);
    // The login is read afresh with its defaults, as at creation.
    takeLogin(store);
    m_sender.setSkipInvalidRows(store.read(Setting::SkipInvalidRows) == 1);
}

void ServiceLink::sendPacket(const RequestPacket &packet)
{
    if (m_closed)
        return;
    m_bridge.dispatch(packet);
}

void ServiceLink::sendLog()
{
    if (m_closed)
        return;
    if (m_passwordInKeyring) {
        // Read now, when the batch needs it; an absent one stops the batch
        // with the sender's missing-password message.
        QString password = SettingsStore::openExisting().readPassword().value_or(QString());
        setLogin(m_loginCallsign, password.toStdString());
        password.fill(QChar(0));
    }
    m_bridge.startBatch();
    m_sender.armBatchTimer(AnswerKind::Undelivered, true);
}

void ServiceLink::abandonBatch()
{
    m_timer.stop();
    m_stepWaiting = false;
    m_bridge.abandonBatch();
    ++m_abandoned;
}

void ServiceLink::postAlreadySent(std::string_view notice)
{
    QMetaObject::invokeMethod(
        this,
        [this, text = std::string(notice), abandoned = m_abandoned] {
            if (!m_closed && abandoned == m_abandoned)
                m_bridge.handleResponse(1, text);
        },
        Qt::QueuedConnection);
}

void ServiceLink::fullLogLine(std::string_view text)
{
    emit fullLogText(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void ServiceLink::briefLogLine(std::string_view text)
{
    emit briefLogText(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void ServiceLink::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.stop();
    m_window.close();
    m_bridge.unload();
}
