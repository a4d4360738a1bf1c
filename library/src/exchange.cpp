// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange.h"

#include "responsereader.h"

#include <array>

namespace telvane {

void runExchange(const ComposedRequest &request, NotificationSink &sink,
                 const std::atomic<bool> &stopRequested, const WakeSignal &wake,
                 const ExchangeLimits &limits)
{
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
    if (connection.connect(*address, request.connectPort, limits.connectTimeout, wake)
        != Connection::ConnectResult::Connected) {
        sink.text(diagnostic(words::CannotConnect));
        sink.status(9);
        return;
    }
    sink.text(diagnostic(words::Connected));
    sink.status(200);
    if (!connection.sendAll(request.text, limits.receiveTimeout)) {
        sink.text(diagnostic(words::CannotSend));
        sink.status(10);
        return;
    }

    ResponseReader reader(sink, stopRequested);
    std::array<char, PieceSize> piece;
    while (reader.wantsPiece()) {
        std::size_t received = 0;
        switch (connection.receive(piece.data(), reader.pieceLimit(), received,
                                   limits.receiveTimeout, wake)) {
        case Connection::ReceiveResult::Data:
            reader.received(std::string_view(piece.data(), received));
            break;
        case Connection::ReceiveResult::Closed:
            reader.peerClosed();
            break;
        case Connection::ReceiveResult::Failed:
        case Connection::ReceiveResult::TimedOut:
            reader.receiveFailed();
            break;
        case Connection::ReceiveResult::Woken:
            reader.interrupted();
            break;
        }
    }
}

} // namespace telvane
