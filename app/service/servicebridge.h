// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/answerkind.h"
#include "core/requestpacket.h"
#include "core/usermessage.h"
#include "service/responsetrace.h"

#include <telvane/message_window.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TelvaneLibrary;

/// Why a row of the batch got no answer.
enum class RowFailure {
    LibraryUnavailable, ///< the library could not be loaded or bound
    Refused,            ///< the library refused the row's arguments
    Busy,               ///< the library was running another request
    NoAnswer,           ///< the exchange ended without an answer (its texts are in the full log)
    Stopped,            ///< Stop was given, so the row was not passed on
};

/// The proxy as the settings hold it.
struct ProxySettings {
    std::string host;
    std::string port;
    bool useProxy = false;
};

/**
 * The program's only binding to libTelvane.so: loads it on the first request,
 * dispatches every RequestPacket to its entry point, receives the library's
 * notifications and writes them to the full and brief logs, and hands the answer
 * to a batch row back to the log sender.
 *
 * No widgets and no threads of its own: every function, the notification
 * handler included, runs on one thread (the user-interface thread). The window
 * given to the constructor must deliver the library's notifications on that
 * thread, to handleMessage(), and block the worker meanwhile.
 */
class ServiceBridge {
public:
    /// What the bridge tells its window. Called on the bridge's thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        /// One line for the full log (the log adds its own line end).
        virtual void fullLogLine(std::string_view text) = 0;
        /// One line for the brief log (the log adds its own line end).
        virtual void briefLogLine(std::string_view text) = 0;
        virtual void showMessage(const UserMessage &message) = 0;
        /// The answer to the batch row on its way: re-arm the log sender with it.
        virtual void rowAnswered(AnswerKind answer) = 0;
        /// The batch row on its way will get no answer; the batch rests.
        virtual void rowUnanswered(RowFailure failure) = 0;
        /// The library took a request: its exchange runs until exchangeEnded().
        virtual void exchangeStarted() {}
        /// The exchange the library took last is over (its last notification came).
        virtual void exchangeEnded() {}
        /// The exchange ended without an answer, for `reason` ("cannot connect
        /// to server"); the brief log has its line already.
        virtual void exchangeUnanswered(std::string_view /*reason*/) {}
    };

    /**
     * libraryPaths: absolute paths of libTelvane.so, tried in order on each
     * load attempt. window: bound with InitInstance; it must outlive the bridge.
     */
    ServiceBridge(Listener &listener, MessageWindow *window, std::vector<std::string> libraryPaths);
    ~ServiceBridge();

    ServiceBridge(const ServiceBridge &) = delete;
    ServiceBridge &operator=(const ServiceBridge &) = delete;

    /// The proxy the first bind passes to the library.
    void setProxy(const ProxySettings &proxy) { m_proxy = proxy; }
    const ProxySettings &proxy() const { return m_proxy; }

    /**
     * HTTPS (the library's secure transport) or plain HTTP: passed at once
     * when bound, else with the first bind; it holds from the next request.
     */
    void setSecureConnection(bool on);
    bool secureConnection() const { return m_secureConnection; }

    /**
     * One request: loads and binds the library when needed (a load failure
     * shows "Cannot load the libTelvane.so"), then calls the entry point of
     * packet.kind with its fields. A SendLogRow is dropped while the batch is
     * stopped. A request the library refuses, as busy or for its arguments,
     * leaves the record of the last request as it was.
     */
    void dispatch(const RequestPacket &packet);

    /// A notification from the library. Returns false for a message it does not know.
    bool handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    /**
     * An answer. wParam other than 0 is the log sender's own notice for a row
     * already sent ("OK: Kardo already sent"), which counts as the answer to a
     * SendLogRow.
     *
     * The answer to a batch row is judged on the whole response, not on the
     * library's answer text alone: only a response that arrived whole (see
     * ResponseTrace) with a well-formed SOAP envelope decides, by the text of
     * its Body (a soap:Fault is Error). Anything else makes the row
     * Undelivered, and the brief log says why below the answer.
     */
    void handleResponse(std::uintptr_t wParam, std::string_view answer);

    /// The batch starts: rows are passed on again.
    void startBatch() { m_batchStopped = false; }

    /**
     * Stop: rows are dropped until startBatch(). A batch row on its way is let
     * finish and gets its answer (its exchange is bounded by the library's
     * time limits); a second stop(), or one with no row on its way (a pane's
     * request), breaks the running exchange at once.
     */
    void stop();

    /**
     * As stop(), and an answer still coming for the row on its way no longer
     * reaches the sender: for when the table the batch works on is replaced.
     */
    void abandonBatch();

    /**
     * After Preferences OK. Each value that could not be read is absent and
     * keeps the bridge's copy. Only when useProxy was read and the library is
     * bound: passes the proxy, or the service host and "80" to go direct.
     */
    void applyProxySettings(std::optional<std::string> host, std::optional<std::string> port,
                            std::optional<bool> useProxy);

    /**
     * Stops and unloads the library; it waits for its worker. The window must
     * already drop notifications, or this blocks forever on a worker that
     * waits for this thread.
     */
    void unload();

    bool isLoaded() const { return m_library != nullptr; }
    bool isBound() const { return m_bound; }
    bool isBatchStopped() const { return m_batchStopped; }
    /// RequestCode of the last request the library took, -1 for none.
    int lastRequestCode() const { return m_lastRequestCode; }
    const std::string &lastSubject() const { return m_lastSubject; }
    /// True from the moment the library takes a batch row until its answer or its end.
    bool isRowOnItsWay() const { return m_rowOnItsWay; }
    /**
     * True from the moment the library takes a request until its exchange has
     * sent its last notification. The library refuses every request as busy
     * meanwhile, also after the answer has arrived.
     */
    bool isExchangeRunning() const { return m_exchangeRunning; }

    /// The host the library talks to: TELVANE_SERVICE_HOST, else the default.
    static std::string serviceHost();

    /// True for the status codes that end an exchange: nothing of it follows them.
    static bool endsExchange(int status);

private:
    struct RowDecision {
        AnswerKind kind;
        std::string note; ///< for the brief log; empty when the answer decided
    };

    bool ensureBound();
    void breakExchange();
    RowDecision decideRow() const;
    int call(int kind, const std::vector<std::string> &fields);
    void passProxy();
    void endRow(RowFailure failure);
    /// The running exchange sent its last notification.
    void endExchange();

    Listener &m_listener;
    MessageWindow *m_window;
    std::vector<std::string> m_libraryPaths;
    std::unique_ptr<TelvaneLibrary> m_library;
    bool m_bound = false;
    bool m_batchStopped = false;
    int m_lastRequestCode = -1;
    std::string m_lastSubject;
    ProxySettings m_proxy;
    bool m_secureConnection = false;

    std::uint32_t m_stringMessage;
    std::uint32_t m_intMessage;
    std::uint32_t m_responseMessage;

    bool m_inCall = false;
    bool m_callRefusedAsBusy = false;
    bool m_rowOnItsWay = false;
    bool m_exchangeRunning = false;
    bool m_answered = false;         ///< an answer came in the running exchange
    std::string m_lastText;          ///< the library's last text: a failure code follows its diagnostic
    std::string m_failureReason;     ///< the first failure of the running exchange, as a reason
    ResponseTrace m_trace;
};
