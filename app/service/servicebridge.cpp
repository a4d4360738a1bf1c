// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/servicebridge.h"

#include "service/refusalreason.h"

#include <algorithm>

#include "service/soapanswer.h"
#include "service/telvanelibrary.h"

#include <cstdlib>

namespace {

// Turns request packets into library calls and the library's notifications into listener events. A
// copy-data message leads to dispatch(), which binds the library when needed, splits the fields
// and makes the call; text, status and response messages come back through handleMessage(), which
// feeds m_trace and closes the exchange. m_exchangeRunning and m_answered describe the current
// exchange, and m_rowOnItsWay marks a batch row whose outcome is still owed to the listener.
// Nothing here locks this state, so calls and messages belong on one thread.
constexpr int kindOf(RequestCode code) { return static_cast<int>(code); }

/// How many fields each kind carries; the last one takes the rest of the text.
int fieldCount(int kind)
{
    switch (kind) {
    case kindOf(RequestCode::ValidateUser):
        return 2;
    case kindOf(RequestCode::GetQSLRoute):
        return 1;
    case kindOf(RequestCode::VerifyQSO):
        return 5;
    case kindOf(RequestCode::SendCard):
    case kindOf(RequestCode::SendLogRow):
        return 10;
    // Zero makes dispatch() drop a packet of an unknown kind.
    default:
        return 0;
    }
}

/// Each field runs up to the next line feed and the rest goes on; without a
/// further line feed a field is empty and the rest stays whole for the last.
std::vector<std::string> splitFields(std::string_view data, int count)
{
    // For a count of 2, "user\npa\nss" gives "user" and "pa\nss". For a count of 5, "A\nB" gives
    // "A", three empty fields and "B". The result has exactly count entries, which call() relies
    // on.
    std::vector<std::string> fields;
    for (int i = 0; i + 1 < count; ++i) {
        std::size_t end = data.find('\n');
        if (end == std::string_view::npos) {
            fields.emplace_back();
            continue;
        }
        fields.emplace_back(data.substr(0, end));
        data.remove_prefix(end + 1);
    }
    if (count > 0)
        fields.emplace_back(data);
    return fields;
}

/// The field the brief log's heading names.
int subjectField(int kind)
{
    switch (kind) {
    case kindOf(RequestCode::VerifyQSO):
        return 1;
    case kindOf(RequestCode::SendCard):
    case kindOf(RequestCode::SendLogRow):
        return 2;
    default:
        return 0;
    }
}

/// Decimal reading as the library does it: leading white space, a sign, digits.
long portNumber(const std::string &port)
{
    return std::strtol(port.c_str(), nullptr, 10);
}

bool proxyUsable(const ProxySettings &proxy)
{
    // A port without leading digits reads as 0, so such a proxy counts as unusable and is not
    // passed on.
    return proxy.useProxy && !proxy.host.empty() && portNumber(proxy.port) >= 1;
}

} // namespace

// Only registers the message numbers and keeps the paths; the library is opened by the first
// request, in ensureBound().
ServiceBridge::ServiceBridge(Listener &listener, MessageWindow *window, std::vector<std::string> libraryPaths)
    : m_listener(listener)
    , m_window(window)
    , m_libraryPaths(std::move(libraryPaths))
    , m_stringMessage(message_register(TELVANE_STRING_MESSAGE))
    , m_intMessage(message_register(TELVANE_INT_MESSAGE))
    , m_responseMessage(message_register(TELVANE_RESPONSE_MESSAGE))
{
}

ServiceBridge::~ServiceBridge() = default;

std::string ServiceBridge::serviceHost()
{
    // An empty variable counts as unset.
    const char *host = std::getenv(TELVANE_SERVICE_HOST_ENV);
    return host && *host ? std::string(host) : std::string(TELVANE_DEFAULT_SERVICE_HOST);
}

bool ServiceBridge::endsExchange(int status)
{
    switch (status) {
    // These end an exchange before anything was received (a failed TLS
    // handshake or tunnel before anything was sent); 18 ends every other.
    case TELVANE_STATUS_HOST_NOT_FOUND:
    case TELVANE_STATUS_NO_SOCKET:
    case TELVANE_STATUS_CONNECT_FAILED:
    case TELVANE_STATUS_SEND_FAILED:
    case TELVANE_STATUS_SECURE_FAILED:
    case TELVANE_STATUS_TUNNEL_REFUSED:
    case TELVANE_STATUS_CLOSED:
        return true;
    default:
        return false;
    }
}

// Opening and binding are remembered separately, so later requests pass straight through. After a
// failure nothing stays loaded, and the next request tries the paths again.
bool ServiceBridge::ensureBound()
{
    if (!m_library) {
        for (const std::string &path : m_libraryPaths) {
            m_library = TelvaneLibrary::open(path);
            if (m_library)
                break;
        }
        if (!m_library) {
            m_listener.showMessage({std::string("Cannot load the ") + TELVANE_LIBRARY_FILE, "ERROR", MessageIcon::Stop});
            return false;
        }
    }
    if (!m_bound) {
        // -1: the library cannot start (its core is missing beside it); it is
        // no library then.
        if (m_library->initInstance(m_window) < 0) {
            m_library.reset();
            m_listener.showMessage({std::string("Cannot load the ") + TELVANE_LIBRARY_FILE, "ERROR", MessageIcon::Stop});
            return false;
        }
        m_bound = true;
        // Settings stored before the binding reach the library here. Without a usable proxy no
        // gate is set, unlike in passProxy(), which may have an earlier proxy to replace.
        if (proxyUsable(m_proxy))
            m_library->setInternetGate(m_proxy.host.c_str(), m_proxy.port.c_str());
        m_library->setSecureTransport(m_secureConnection ? 1 : 0);
    }
    return true;
}

// Takes one packet as far as a started exchange. A batch row that does not get that far is ended
// through endRow() on each such path, so that the listener learns its outcome.
void ServiceBridge::dispatch(const RequestPacket &packet)
{
    const bool isRow = packet.kind == kindOf(RequestCode::SendLogRow);
    if (!ensureBound()) {
        if (isRow)
            endRow(RowFailure::LibraryUnavailable);
        return;
    }

    // The old code and subject are kept aside for a refused call. During the call -1 matches no
    // request, so an answer handled meanwhile gets no heading.
    const int previousCode = m_lastRequestCode;
    std::string previousSubject = std::move(m_lastSubject);
    m_lastRequestCode = -1;
    m_lastSubject.clear();

    const int count = fieldCount(packet.kind);
    if (count == 0)
        return;
    if (isRow && m_batchStopped) {
        endRow(RowFailure::Stopped);
        return;
    }

    std::vector<std::string> fields = splitFields(packet.data, count);
    // While this flag is set, a busy status is taken as the refusal of this very call;
    // handleMessage() records it in m_callRefusedAsBusy.
    m_inCall = true;
    m_callRefusedAsBusy = false;
    const int result = call(packet.kind, fields);
    m_inCall = false;

    // A busy refusal says nothing about the arguments, so they are examined only for other
    // non-zero results.
    if (!m_callRefusedAsBusy && result != 0) {
        const std::string reason = refusalReason(packet.kind, fields);
        m_listener.briefLogLine("Refused by the library: "
                                + (reason.empty() ? std::string("the request does not pass its checks") : reason));
    }
    if (m_callRefusedAsBusy || result != 0) {
        // A refused request starts no exchange: an answer still coming belongs
        // to the request before it, a batch row perhaps.
        m_lastRequestCode = previousCode;
        m_lastSubject = std::move(previousSubject);
        if (isRow)
            endRow(m_callRefusedAsBusy ? RowFailure::Busy : RowFailure::Refused);
        return;
    }
    // The call was accepted, so the exchange state starts afresh; an old text or reason left here
    // could be reported as the cause of this exchange's failure.
    m_lastRequestCode = packet.kind;
    m_lastSubject = fields[subjectField(packet.kind)];
    m_exchangeRunning = true;
    m_answered = false;
    m_lastText.clear();
    m_failureReason.clear();
    if (isRow)
        m_rowOnItsWay = true;
    m_listener.exchangeStarted();
}

namespace {

/// A library diagnostic as the reason of a line: "*** Cannot connect to server! ***" -> "cannot connect to server".
std::string reasonOf(std::string_view text)
{
    const auto framing = [](char c) { return c == '*' || c == '!' || c == '.' || c == ' ' || c == '\r' || c == '\n'; };
    while (!text.empty() && framing(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && framing(text.back()))
        text.remove_suffix(1);
    // Words written with a capital ("Transfer Interrupted") go lower case;
    // all-capital ones (OK, CRLF) stay.
    std::string reason(text);
    const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto isLetter = [&](char c) { return isUpper(c) || (c >= 'a' && c <= 'z'); };
    // Goes word by word: "Response code not OK" becomes "response code not OK". A single capital
    // letter stays as it is.
    for (std::size_t start = 0; start < reason.size();) {
        std::size_t end = start;
        while (end < reason.size() && isLetter(reason[end]))
            ++end;
        if (end - start > 1 && isUpper(reason[start])
            && std::none_of(reason.begin() + std::ptrdiff_t(start) + 1, reason.begin() + std::ptrdiff_t(end), isUpper))
            reason[start] = char(reason[start] - 'A' + 'a');
        // When no letter was found, the loop must step over one character, or it would stand
        // still.
        start = end == start ? end + 1 : end;
    }
    return reason;
}

bool isFailure(int status)
{
    return (status >= TELVANE_STATUS_NO_HTTP_HEAD && status <= TELVANE_STATUS_STATUS_NOT_OK)
        || (status >= TELVANE_STATUS_HOST_NOT_FOUND && status <= TELVANE_STATUS_CHUNK_NOT_CLOSED)
        || status == TELVANE_STATUS_INTERRUPTED || status == TELVANE_STATUS_SOCKET_LAYER_FAILED;
}

} // namespace

void ServiceBridge::endExchange()
{
    // A second ending status finds no exchange running and reports nothing twice.
    if (!m_exchangeRunning)
        return;
    // Cleared before the listener is told, so a listener that calls back finds the exchange over.
    m_exchangeRunning = false;
    if (!m_answered) {
        const std::string reason = m_failureReason.empty() ? std::string("the answer was empty") : m_failureReason;
        m_listener.briefLogLine("No answer: " + reason);
        m_listener.exchangeUnanswered(reason);
    }
    m_listener.exchangeEnded();
}

// The fields are indexed without a check, so f must hold fieldCount(kind) entries. Cards and log
// rows go through the same library function; only the bridge's own request code tells them apart.
int ServiceBridge::call(int kind, const std::vector<std::string> &f)
{
    TelvaneLibrary &l = *m_library;
    switch (kind) {
    case kindOf(RequestCode::ValidateUser):
        return l.validateUser(f[0].c_str(), f[1].c_str());
    case kindOf(RequestCode::GetQSLRoute):
        return l.getQslRoute(f[0].c_str());
    case kindOf(RequestCode::VerifyQSO):
        return l.verifyQso(f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str());
    case kindOf(RequestCode::SendCard):
    case kindOf(RequestCode::SendLogRow):
        return l.importLog(f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(),
                           f[5].c_str(), f[6].c_str(), f[7].c_str(), f[8].c_str(), f[9].c_str());
    default:
        return -1;
    }
}

// Returns true for the messages it knows, even when there is nothing to do with them, and false
// for others.
bool ServiceBridge::handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == m_stringMessage) {
        const char *text = reinterpret_cast<const char *>(lParam);
        if (text && *text) {
            m_trace.text(text);
            m_listener.fullLogLine(text);
            // Copied, because a later failure status takes its reason from the last text, whose
            // buffer belongs to the sender.
            m_lastText = text;
        }
        return true;
    }
    if (message == m_responseMessage) {
        const char *answer = reinterpret_cast<const char *>(lParam);
        handleResponse(wParam, answer ? std::string_view(answer) : std::string_view());
        return true;
    }
    if (message == m_intMessage) {
        m_trace.status(static_cast<int>(lParam));
        // The first failure keeps its reason. Codes that arrive inside a call are left out, since
        // they may concern the refused request instead of the running exchange.
        if (m_exchangeRunning && !m_inCall && m_failureReason.empty() && isFailure(static_cast<int>(lParam)))
            m_failureReason = reasonOf(m_lastText);
        const int status = static_cast<int>(lParam);
        if (status == TELVANE_STATUS_BUSY && m_inCall)
            m_callRefusedAsBusy = true;
        // The row is ended before the exchange, so the listener hears of the row first. A row
        // already answered has its flag cleared and is not reported again.
        if (endsExchange(status)) {
            if (m_rowOnItsWay)
                endRow(RowFailure::NoAnswer);
            endExchange();
        }
        return true;
    }
    if (message == MESSAGE_COPY_DATA) {
        const CopyData *copy = reinterpret_cast<const CopyData *>(lParam);
        if (!copy)
            return true;
        // The bytes are copied by their size, since the data need not end in NUL; null data gives
        // an empty packet.
        RequestPacket packet;
        packet.kind = static_cast<int>(copy->kind);
        if (copy->data && copy->size > 0)
            packet.data.assign(static_cast<const char *>(copy->data), copy->size);
        dispatch(packet);
        return true;
    }
    return false;
}

void ServiceBridge::handleResponse(std::uintptr_t wParam, std::string_view answer)
{
    // A non-zero wParam marks an answer outside the running exchange: it is logged as a row
    // without a subject and does not set m_answered.
    const bool alreadySent = wParam != 0;
    if (alreadySent) {
        m_lastSubject.clear();
        m_lastRequestCode = kindOf(RequestCode::SendLogRow);
    }
    if (!alreadySent && !answer.empty())
        m_answered = true;
    // An empty answer leaves m_answered unset, so endExchange() later reports the exchange as
    // unanswered.
    if (answer.empty())
        return;

    switch (m_lastRequestCode) {
    case kindOf(RequestCode::ValidateUser):
        m_listener.briefLogLine("Validating User: " + m_lastSubject);
        break;
    case kindOf(RequestCode::GetQSLRoute):
        m_listener.briefLogLine("Getting Kardo Route to: " + m_lastSubject);
        break;
    case kindOf(RequestCode::VerifyQSO):
        m_listener.briefLogLine("Verifing QSO with: " + m_lastSubject);
        break;
    case kindOf(RequestCode::SendCard):
    case kindOf(RequestCode::SendLogRow):
        m_listener.briefLogLine(m_lastSubject.empty() ? std::string("Trying to send Kardo once again...")
                                                      : "Sending Kardo to: " + m_lastSubject);
        break;
    default:
        break;
    }
    // An answer reaches the sender only for the row it waits for: after a row
    // was refused as busy, the running exchange's answer belongs to an earlier row.
    const bool forRow = m_lastRequestCode == kindOf(RequestCode::SendLogRow) && (alreadySent || m_rowOnItsWay);
    // Answers that no row is waiting for are logged as delivered. An already sent row is judged by
    // this text alone, because m_trace describes another exchange.
    if (!forRow || alreadySent) {
        m_listener.briefLogLine(std::string(answer) + "\r\n");
        if (forRow)
            m_listener.rowAnswered(classifyAnswer(answer));
        return;
    }
    // Cleared before the outcome is reported, so the status that ends the exchange does not also
    // report the row as unanswered.
    m_rowOnItsWay = false;
    const RowDecision decision = decideRow();
    if (decision.note.empty()) {
        m_listener.briefLogLine(std::string(answer) + "\r\n");
    } else {
        m_listener.briefLogLine(answer);
        m_listener.briefLogLine(decision.note + "\r\n");
    }
    m_listener.rowAnswered(decision.kind);
}

// Judges the row by the raw response in m_trace, not by the text the library delivered. A body of
// 100 bytes with 120 announced gives Undelivered, a SOAP fault gives Error, and a readable text
// goes to classifyAnswer().
ServiceBridge::RowDecision ServiceBridge::decideRow() const
{
    const ResponseVerdict verdict = m_trace.verdict();
    if (!verdict.complete)
        return {AnswerKind::Undelivered, "no complete answer: " + verdict.reason};
    const SoapAnswer soap = readSoapAnswer(verdict.body);
    switch (soap.kind) {
    case SoapAnswer::Kind::Unreadable:
        return {AnswerKind::Undelivered, "no readable answer: " + soap.problem};
    case SoapAnswer::Kind::Fault:
        return {AnswerKind::Error, {}};
    case SoapAnswer::Kind::Text:
        break;
    }
    return {classifyAnswer(soap.text), {}};
}

void ServiceBridge::endRow(RowFailure failure)
{
    m_rowOnItsWay = false;
    m_listener.rowUnanswered(failure);
}

void ServiceBridge::stop()
{
    // The first Stop lets a batch row on its way finish, so that it gets its
    // true mark (the service may well have stored it); a second Stop, or a
    // Stop with no row on its way, breaks the exchange at once.
    const bool letRowFinish = m_rowOnItsWay && !m_batchStopped;
    // From here on dispatch() ends further rows as Stopped without calling the library.
    m_batchStopped = true;
    if (!letRowFinish)
        breakExchange();
}

void ServiceBridge::breakExchange()
{
    if (m_library && m_bound)
        m_library->breakExchange();
}

// Unlike stop(), this does not wait for a row on its way. The flag is cleared directly, so a later
// ending status no longer reports that row.
void ServiceBridge::abandonBatch()
{
    m_batchStopped = true;
    breakExchange();
    m_rowOnItsWay = false;
}

// The library must be bound. Without a usable proxy the gate is set back to the service host at
// port 80, which undoes a proxy passed earlier.
void ServiceBridge::passProxy()
{
    if (proxyUsable(m_proxy)) {
        m_library->setInternetGate(m_proxy.host.c_str(), m_proxy.port.c_str());
    } else {
        const std::string host = serviceHost();
        m_library->setInternetGate(host.c_str(), "80");
    }
}

void ServiceBridge::applyProxySettings(std::optional<std::string> host, std::optional<std::string> port,
                                       std::optional<bool> useProxy)
{
    // Absent values keep what is stored. A new host or port alone is only stored; the call that
    // carries useProxy passes all three on, so it should come last.
    if (host)
        m_proxy.host = std::move(*host);
    if (port)
        m_proxy.port = std::move(*port);
    if (!useProxy)
        return;
    m_proxy.useProxy = *useProxy;
    // Before the binding the values are just kept, and ensureBound() passes them on.
    if (m_library && m_bound)
        passProxy();
}

void ServiceBridge::setSecureConnection(bool on)
{
    m_secureConnection = on;
    if (m_library && m_bound)
        m_library->setSecureTransport(on ? 1 : 0);
}

// The exchange is broken while the library is still loaded and bound, since breakExchange() does
// nothing afterwards. With m_bound cleared, the next request opens and binds the library anew.
void ServiceBridge::unload()
{
    m_batchStopped = true;
    breakExchange();
    m_library.reset();
    m_bound = false;
    m_exchangeRunning = false;
}
