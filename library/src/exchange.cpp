// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange.h"

#include "responsereader.h"
#include "securechannel.h"

#include <algorithm>
#include <array>

namespace telvane {

namespace {

using Clock = std::chrono::steady_clock;

// The smaller of limit and what is left before deadline, never negative.
std::chrono::milliseconds within(std::chrono::milliseconds limit, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // With a limit of 60 s and 45 s left this gives 45 s; past the deadline it gives 0. The limit
    // itself must not be negative, as clamp needs its bounds in order.
    return std::clamp(left, std::chrono::milliseconds(0), limit);
}

// Sends the request over stream (a Connection or a SecureChannel) and reads
// the response to its end.
template <typename Stream>
void sendAndRead(Stream &stream, const ComposedRequest &request, NotificationSink &sink,
                 const std::atomic<bool> &stopRequested, const WakeSignal &wake,
                 const ExchangeLimits &limits, Clock::time_point deadline)
{
    if (!stream.sendAll(request.text, within(limits.receiveTimeout, deadline))) {
        sink.text(diagnostic(words::CannotSend));
        sink.status(10);
        return;
    }

    ResponseReader reader(sink, stopRequested);
    std::array<char, PieceSize> piece;
    // The reader decides when the response is complete. No case below leaves the loop itself; each
    // reports what happened to the reader, which is then asked again.
    while (reader.wantsPiece()) {
        std::size_t received = 0;
        const std::chrono::milliseconds timeout = within(limits.receiveTimeout, deadline);
        // The exchange's deadline has passed. Without this test a peer that keeps sending could go
        // on, since a receive with no time left still returns data that is already there.
        if (timeout.count() == 0) {
            sink.text(diagnostic(words::TimeLimit));
            reader.receiveFailed();
            continue;
        }
        // pieceLimit() must not exceed PieceSize, the size of the buffer.
        switch (stream.receive(piece.data(), reader.pieceLimit(), received, timeout, wake)) {
        case Connection::ReceiveResult::Data:
            reader.received(std::string_view(piece.data(), received));
            break;
        case Connection::ReceiveResult::Closed:
            reader.peerClosed();
            break;
        case Connection::ReceiveResult::TimedOut:
            // A shortened time-out means that the exchange's deadline ended the wait, not a peer
            // silent for the full receiveTimeout. With 45 s left of 60 s the time limit is
            // reported; with the full 60 s it is not.
            if (timeout < limits.receiveTimeout)
                sink.text(diagnostic(words::TimeLimit));
            reader.receiveFailed();
            break;
        case Connection::ReceiveResult::Failed:
            reader.receiveFailed();
            break;
        case Connection::ReceiveResult::Woken:
            reader.interrupted();
            break;
        }
    }
}

// Passes every notification on, but closes the connection (and the secure
// channel over it) before the one that ends the exchange: nothing is read
// after it, and a receiver that acts on it at once, with its next request,
// does not wait behind the close.
class ClosingSink final : public NotificationSink {
public:
    ClosingSink(NotificationSink &sink, Connection &connection) : m_sink(sink), m_connection(connection) {}

    // The channel is not owned. Whoever sets it must set null again before the channel is
    // destroyed.
    void setChannel(SecureChannel *channel) { m_channel = channel; }
    void text(const std::string &text) override { m_sink.text(text); }
    void answer(const std::string &answer) override { m_sink.answer(answer); }
    void status(int code) override
    {
        if (endsExchange(code)) {
            // The channel goes first, while the socket under it is still open.
            if (m_channel)
                m_channel->close();
            m_connection.close();
        }
        // Comes last, as the receiver may start its next request from inside this call.
        m_sink.status(code);
    }

private:
    NotificationSink &m_sink;
    Connection &m_connection;
    SecureChannel *m_channel = nullptr;
};

// Status 19 stands for a stopped or unanswered tunnel request as well as for a failed handshake;
// only the text before it tells them apart.
void secureFailed(NotificationSink &sink, std::string_view reason)
{
    sink.text(diagnostic(std::string(words::SecureFailed) + std::string(reason)));
    sink.status(19);
}

// The proxy's answer to CONNECT is read a byte at a time, so that nothing of
// the TLS stream behind it is taken. The head of a proxy's answer is short.
constexpr std::size_t TunnelHeadLimit = 8192;

// Asks the proxy for a tunnel to the service; true once it answered 2xx.
bool openTunnel(Connection &connection, const ComposedRequest &request, NotificationSink &sink,
                const WakeSignal &wake, const ExchangeLimits &limits, Clock::time_point deadline)
{
    const std::string ask = "CONNECT " + request.tunnelTarget + " HTTP/1.1\r\nHost: "
        + request.tunnelTarget + "\r\n\r\n";
    if (!connection.sendAll(ask, within(limits.receiveTimeout, deadline))) {
        sink.text(diagnostic(words::CannotSend));
        sink.status(10);
        return false;
    }
    std::string head;
    // Reads up to the empty line that ends the head. The size test comes first because size() - 4
    // is unsigned and would wrap on a shorter head.
    while (head.size() < TunnelHeadLimit
           && (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)) {
        char byte = 0;
        std::size_t received = 0;
        // The time is worked out again for each byte, so a slow proxy cannot stretch the wait past
        // the deadline.
        const auto result = connection.receive(&byte, 1, received,
                                               within(limits.receiveTimeout, deadline), wake);
        if (result == Connection::ReceiveResult::Data) {
            head += byte;
            continue;
        }
        if (result == Connection::ReceiveResult::Woken) {
            secureFailed(sink, "the exchange was stopped");
            return false;
        }
        // Not a byte came, so there is no status line to show.
        if (head.empty()) {
            secureFailed(sink, result == Connection::ReceiveResult::TimedOut
                                   ? "the proxy did not answer the tunnel request"
                                   : "the proxy closed the connection");
            return false;
        }
        // A head that breaks off midway falls through to the check below, which refuses it for
        // want of the empty line and reports the part received.
        break;
    }
    // In "HTTP/1.1 200" (12 characters) index 8 is the space and index 9 the "2"; the minor
    // version at index 7 is not looked at. "HTTP/1.1 407" fails at index 9 and ends in status 20.
    // Without a line end the whole head is taken as the status line.
    const std::string statusLine = head.substr(0, head.find("\r\n"));
    // "HTTP/1.x 2xx ...": any success opens the tunnel.
    const bool opened = statusLine.size() >= 12 && statusLine.compare(0, 7, "HTTP/1.") == 0
        && statusLine[8] == ' ' && statusLine[9] == '2' && head.size() >= 4
        && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0;
    if (!opened) {
        sink.text(diagnostic(std::string(words::TunnelRefused) + statusLine));
        sink.status(20);
        return false;
    }
    return true;
}

// Runs the exchange over TLS: first the tunnel, if a proxy needs one, then the handshake on the
// same socket, then the same sendAndRead() as in the plain case, with the channel as its stream.
void secureExchange(Connection &connection, const ComposedRequest &request,
                    ClosingSink &sink, const std::atomic<bool> &stopRequested,
                    const WakeSignal &wake, const ExchangeLimits &limits,
                    Clock::time_point deadline)
{
    // openTunnel() has reported its failure already, so nothing is added here.
    if (!request.tunnelTarget.empty()
        && !openTunnel(connection, request, sink, wake, limits, deadline))
        return;
    SecureChannel channel;
    sink.setChannel(&channel);
    // Declared after channel and therefore destroyed before it, on every return: the sink outlives
    // the channel and would otherwise keep a dangling pointer.
    struct Unset {
        ClosingSink &sink;
        ~Unset() { sink.setChannel(nullptr); }
    } unset{sink};
    // Both time-outs are computed before the handshake starts, each cut to what the deadline
    // leaves.
    if (channel.handshake(connection.fd(), request.serverName,
                          within(limits.connectTimeout, deadline),
                          within(limits.receiveTimeout, deadline), wake)
        != SecureChannel::HandshakeResult::Established) {
        // Like a failed connect: nothing of the request has left.
        secureFailed(sink, channel.failureReason());
        return;
    }
    sink.text(diagnostic(std::string(words::SecureEstablished) + channel.description()));
    sink.status(201);
    sendAndRead(channel, request, sink, stopRequested, wake, limits, deadline);
}

} // namespace

// Goes through name lookup, socket, connect and transfer, and returns at the first step that
// fails. Each failure is reported as a text followed by a status: 7 for the lookup, 8 for the
// socket, 9 for the connect.
void runExchange(const ComposedRequest &request, NotificationSink &receiver,
                 const std::atomic<bool> &stopRequested, const WakeSignal &wake,
                 const ExchangeLimits &limits)
{
    // One deadline for all steps. The clock starts before the name lookup, so time spent there is
    // missing from the later waits.
    const Clock::time_point deadline = Clock::now() + limits.exchangeTimeout;
    Connection connection;
    // Declared after connection, which it refers to, so the connection outlives it. From here on
    // notifications go through this sink and not straight to receiver, or the close before the
    // final status would be skipped.
    ClosingSink sink(receiver, connection);
    // The receiver is shown maskedText; what goes out to the service is request.text.
    sink.text(request.maskedText);

    const std::optional<in_addr> address = resolveIPv4(request.connectHost);
    if (!address) {
        sink.text(diagnostic(words::HostNotFound));
        sink.status(7);
        return;
    }
    if (!connection.open()) {
        sink.text(diagnostic(words::CannotCreateSocket));
        sink.status(8);
        return;
    }
    // A stop request during the connect also comes back as Failed, so it is reported with status 9
    // like a refusal.
    if (connection.connect(*address, request.connectPort, within(limits.connectTimeout, deadline), wake)
        != Connection::ConnectResult::Connected) {
        sink.text(diagnostic(words::CannotConnect));
        sink.status(9);
        return;
    }
    sink.text(diagnostic(words::Connected));
    sink.status(200);
    if (request.secure)
        secureExchange(connection, request, sink, stopRequested, wake, limits, deadline);
    else
        sendAndRead(connection, request, sink, stopRequested, wake, limits, deadline);
}

} // namespace telvane
