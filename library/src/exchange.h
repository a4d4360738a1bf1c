// SPDX-License-Identifier: GPL-3.0-or-later
// One whole exchange on the worker thread: report the request, connect, send,
// and read the response to its end.
#ifndef TELVANE_EXCHANGE_H
#define TELVANE_EXCHANGE_H

#include "composer.h"
#include "connection.h"
#include "notifications.h"

#include <atomic>
#include <chrono>

namespace telvane {

struct ExchangeLimits {
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds receiveTimeout{60000};
    // The whole exchange, from the connect to the last byte: a peer that
    // keeps sending a byte now and then cannot hold the worker for long.
    std::chrono::milliseconds exchangeTimeout{120000};
};

void runExchange(const ComposedRequest &request, NotificationSink &sink,
                 const std::atomic<bool> &stopRequested, const WakeSignal &wake,
                 const ExchangeLimits &limits);

} // namespace telvane

#endif
