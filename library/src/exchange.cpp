// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange.h"

#include "responsereader.h"

#include <algorithm>
#include <array>

namespace telvane {

namespace {

using Clock = std::chrono::steady_clock;

// The smaller of limit and what is left before deadline, never negative.
std::chrono::milliseconds within(std::chrono::milliseconds limit, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), limit);
}

} // namespace

void runExchange(const ComposedRequest &request, NotificationSink &sink,
                 const std::atomic<bool> &stopRequested, const WakeSignal &wake,
                 const ExchangeLimits &limits)
{
    const Clock::time_point deadline = Clock::now() + limits.exchangeTimeout;
    sink.text(request.maskedText);

    const std::optional<in_addr> address = resolveIPv4(request.connectHost);
    if (!address) {
        sink.text(diagnostic(words::HostNotFound));
        sink.status(7);
        return;
    }
    Connection connection;
    if (!connection.open()) {
        sink.text(diagnostic(words::CannotCreateSocket));
        sink.status(8);
        return;
    }
    if (connection.connect(*address, request.connectPort, within(limits.connectTimeout, deadline), wake)
        != Connection::ConnectResult::Connected) {
        sink.text(diagnostic(words::CannotConnect));
        sink.status(9);
        return;
    }
    sink.text(diagnostic(words::Connected));
    sink.status(200);
    if (!connection.sendAll(request.text, within(limits.receiveTimeout, deadline))) {
        sink.text(diagnostic(words::CannotSend));
        sink.status(10);
        return;
    }

    ResponseReader reader(sink, stopRequested);
    std::array<char, PieceSize> piece;
    while (reader.wantsPiece()) {
        std::size_t received = 0;
        const std::chrono::milliseconds timeout = within(limits.receiveTimeout, deadline);
        if (timeout.count() == 0) {
            sink.text(diagnostic(words::TimeLimit));
            reader.receiveFailed();
            continue;
        }
        switch (connection.receive(piece.data(), reader.pieceLimit(), received, timeout, wake)) {
        case Connection::ReceiveResult::Data:
            reader.received(std::string_view(piece.data(), received));
            break;
        case Connection::ReceiveResult::Closed:
            reader.peerClosed();
            break;
        case Connection::ReceiveResult::TimedOut:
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

} // namespace telvane
