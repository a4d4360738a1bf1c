// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "service/queuedmessagewindow.h"
#include "core/logsender.h"
#include "service/servicebridge.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

class LogTable;
class SettingsStore;

/**
 * The service bridge and the log sender wired together on the user-interface
 * thread, with the bridge's message window and the sender's timer: what the
 * main window and tarvik-cli each own one of.
 *
 * Requests come in through sendPacket() (the panes), sendLog() (Send Log) and
 * stop(); everything the library and the batch report goes out as signals,
 * message boxes go to the MessageSink. Qt Core only.
 */
class ServiceLink : public QObject, private ServiceBridge::Listener, private LogSender::Host {
    Q_OBJECT
public:
    /**
     * table: the log the batch uploads; it must outlive the link.
     * messages: shows the boxes of the bridge and the sender.
     * libraryPaths: where libTelvane.so is looked for (defaultLibraryPaths()).
     */
    ServiceLink(LogTable &table, MessageSink &messages, std::vector<std::string> libraryPaths,
                int intervalMs = LogSender::IntervalMs, QObject *parent = nullptr);
    /// Closes: see close().
    ~ServiceLink() override;

    /// The program's own folder, then ../lib/tarvik beside it.
    static std::vector<std::string> defaultLibraryPaths();

    /// Takes Proxy, Port, UseProxy and UseSecureConnection for the bridge and
    /// the login for the sender from the store, each with its default when
    /// absent. Call once at creation. A password kept in the desktop keyring
    /// is read only when sendLog() needs it, so that making the link never
    /// waits on the keyring.
    void readSettings(const SettingsStore &store);
    /// After Preferences OK: the proxy and the choice of HTTPS again (passed
    /// on at once when bound) and the login again.
    void reloadSettings(const SettingsStore &store);
    /// Replaces the login the rows are sent with.
    void setLogin(std::string callsign, std::string password)
    {
        m_passwordInKeyring = false;
        m_sender.setLogin(std::move(callsign), std::move(password));
    }
    /// Whether a row that fails the checks is marked INVALID and passed (else the batch stops there).
    void setSkipInvalidRows(bool skip) { m_sender.setSkipInvalidRows(skip); }

    /// A request from a pane (or any RequestPacket); also how the sender's rows reach the bridge.
    void sendPacket(const RequestPacket &packet) override;
    /// Send Log: the batch starts again at row 1.
    void sendLog();
    /// Stop: further rows are not sent until sendLog(). A batch row on its way
    /// still gets its answer; a second Stop, or one for a pane's request, breaks at once.
    void stop() { m_bridge.stop(); }
    /// For a table about to be replaced: Stop, and neither a pending step nor
    /// a late answer touches the table again.
    void abandonBatch();

    /**
     * For the window's close: notifications are dropped from now on without
     * blocking the worker, Stop is applied and the library is unloaded once
     * its worker has ended. Every later request is dropped.
     */
    void close();
    bool isClosed() const { return m_closed; }

    ServiceBridge &bridge() { return m_bridge; }
    LogSender &sender() { return m_sender; }

signals:
    /// A text for the full log, as the library sent it (bytes).
    void fullLogText(const QByteArray &text);
    /// A line for the brief log.
    void briefLogText(const QByteArray &text);
    /// The batch takes data row `row` of `rowCount`.
    void batchProgress(int row, int rowCount);
    /// The batch came to rest with a message (shown right after this signal).
    void batchFinished(BatchEnd end);
    /// The answer to data row `row` of the batch came in (its mark follows
    /// with the next step, after the interval).
    void answerArrived(int row, AnswerKind answer);
    /// Data row `row` of the batch gets no answer; the batch rests.
    void rowNotAnswered(int row, RowFailure failure);
    /// The library took a request (true) or its exchange is over (false).
    void exchangeRunning(bool running);
    /// The exchange ended without an answer, for `reason` ("cannot connect to server").
    void requestUnanswered(const QString &reason);

private:
    class Timer : public BatchTimer {
    public:
        explicit Timer(int intervalMs);
        void start() override { m_timer.start(); }
        void stop() override { m_timer.stop(); }
        QTimer m_timer;
    };

    // ServiceBridge::Listener
    void fullLogLine(std::string_view text) override;
    void briefLogLine(std::string_view text) override;
    void showMessage(const UserMessage &message) override { m_messages.show(message); }
    void rowAnswered(AnswerKind answer) override
    {
        m_sender.armBatchTimer(answer, false);
        emit answerArrived(m_sender.currentRow(), answer);
    }
    void rowUnanswered(RowFailure failure) override;
    void exchangeStarted() override { emit exchangeRunning(true); }
    void exchangeEnded() override;
    void exchangeUnanswered(std::string_view reason) override
    {
        emit requestUnanswered(QString::fromUtf8(reason.data(), qsizetype(reason.size())));
    }

    // LogSender::Host
    void postAlreadySent(std::string_view notice) override;
    void rowStarted(int row, int rowCount) override { emit batchProgress(row, rowCount); }
    void batchEnded(BatchEnd end) override { emit batchFinished(end); }
    bool isBatchStopped() const override { return m_bridge.isBatchStopped(); }
    void rowHeld(int row) override { emit rowNotAnswered(row, RowFailure::Stopped); }

    void takeLogin(const SettingsStore &store);

    MessageSink &m_messages;
    QueuedMessageWindow m_window;
    ServiceBridge m_bridge;
    Timer m_timer;
    LogSender m_sender;
    bool m_closed = false;
    int m_abandoned = 0; ///< abandonBatch() calls, so that a notice posted before one is dropped
    bool m_stepWaiting = false; ///< the timer fired while an exchange was still running
    std::string m_loginCallsign;
    bool m_passwordInKeyring = false; ///< the sender's password is still to be read from the keyring
};
