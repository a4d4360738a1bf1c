// SPDX-License-Identifier: GPL-3.0-or-later
// The library's process-wide state and the operations behind the eight
// exports: the receiver binding, the proxy, the secure transport, the request
// slots, the busy rule and the one worker thread that runs every exchange.
#ifndef TELVANE_LIBRARY_H
#define TELVANE_LIBRARY_H

#include "composer.h"
#include "connection.h"
#include "exchange.h"
#include "notifications.h"
#include "requestslots.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace telvane {

class Library final : private DeliveryListener {
public:
    Library();
    // Stops a running exchange and waits for the worker to end.
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    int initInstance(MessageWindow *window);
    int breakExchange();
    int setInternetGate(std::string_view host, std::string_view port);
    int setSecureTransport(int on);
    int verifyQSO(std::string_view callFrom, std::string_view callTo, std::string_view qsoDate,
                  std::string_view band, std::string_view mode);
    int getQSLRoute(std::string_view call);
    int importLog(std::string_view user, std::string_view password, std::string_view callTo,
                  std::string_view qsoDate, std::string_view timeOn, std::string_view band,
                  std::string_view mode, std::string_view rstSent, std::string_view qslComment,
                  std::string_view programId);
    int validateUser(std::string_view user, std::string_view password);

    // Waits until the running exchange, if any, has ended. Never call it from
    // a handler of the bound window: the worker may be waiting for that handler.
    void waitUntilIdle();

    // Stops the exchange and deletes a library made with new. It waits for a
    // running worker, unless that wait could never end: when called on the
    // worker itself (a handler that unloads), or when the worker stays blocked
    // in one notification (a handler that unloads on the thread the worker
    // waits for). Then the bound window is dropped at once, so that nothing is
    // sent to it any more, and the worker ends on its own and deletes the
    // library as its last step.
    static void shutDown(Library *library);

    // Worker threads of every library in the process that have not ended yet.
    static int runningWorkers();

private:
    int take(std::optional<CheckedRequest> request);
    struct Job {
        ComposedRequest request;
        ExchangeLimits limits;
    };

    void startWorker(ComposedRequest request, ExchangeLimits limits);
    void runWorker();
    void quitWorker();
    bool waitForWorkerEnd();
    bool waitForEndingWorker();
    void deliveryBegins(bool last) override;
    void deliveryEnds() override;

    std::atomic<MessageWindow *> m_window{nullptr};
    std::atomic<bool> m_workerRunning{false};
    std::atomic<bool> m_stopRequested{false};
    WindowSink m_sink{m_window, this};
    WakeSignal m_wake;
    RequestSlots m_slots;
    ServiceOperation m_operation = ServiceOperation::VerifyQSO;
    std::mutex m_proxyMutex; // SetInternetGate may come from another thread than a request
    ProxySetting m_proxy;
    std::mutex m_workerMutex; // the thread object between two callers that won the busy flag in turn
    std::atomic<bool> m_secure{false}; // as the proxy, may be set from another thread
    std::thread m_worker; // runs every exchange, from the first request until shutDown

    // What the worker is doing, for take, shutDown and the worker itself.
    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::condition_variable m_jobReady; // the worker waits for its next exchange
    std::condition_variable m_exchangeEnded; // told only when an exchange ends, not at each delivery
    std::optional<Job> m_job;           // the exchange taken and not yet started
    bool m_quit = false;                // the worker ends instead of waiting for an exchange
    bool m_workerEnded = true;          // no exchange is running
    std::uint64_t m_exchangesStarted = 0;
    bool m_exchangeOver = false; // the worker's exchange has returned: it only ends now
    bool m_lastNoticeBegun = false; // the notification that ends the exchange is being handed over
    std::thread::id m_lastNoticeThread; // the thread that hands it over (the worker)
    int m_delivering = 0; // a handler may cause a delivery of its own (a busy refusal)
    std::uint64_t m_deliveries = 0;
    bool m_ownedByWorker = false;
};

} // namespace telvane

#endif
