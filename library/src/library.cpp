// SPDX-License-Identifier: GPL-3.0-or-later
#include "library.h"

#include "numbers.h"
#include <telvane/telvane.h>

#include <cstdlib>
#include <openssl/crypto.h>
#include <system_error>

namespace telvane {

namespace {

std::atomic<int> liveWorkers{0};

// A notification still not handled after this long is taken to wait for the
// thread that unloads the library.
constexpr std::chrono::milliseconds StuckDelivery{500};

ServiceEndpoint endpointFromEnvironment()
{
    const char *host = std::getenv(TELVANE_SERVICE_HOST_ENV);
    return ServiceEndpoint::forHost(host && *host ? host : TELVANE_DEFAULT_SERVICE_HOST);
}

// A positive number of milliseconds from the environment variable, if it holds one.
void readLimit(const char *variable, std::chrono::milliseconds &limit)
{
    if (const char *text = std::getenv(variable)) {
        const ParsedNumber ms = readNumber(text, 10);
        if (ms.value > 0 && !ms.overflowed())
            limit = std::chrono::milliseconds(ms.value);
    }
}

ExchangeLimits limitsFromEnvironment()
{
    ExchangeLimits limits;
    readLimit(TELVANE_RECEIVE_TIMEOUT_ENV, limits.receiveTimeout);
    readLimit(TELVANE_EXCHANGE_TIMEOUT_ENV, limits.exchangeTimeout);
    return limits;
}

} // namespace

Library::Library() = default;

Library::~Library()
{
    m_stopRequested.store(true, std::memory_order_release);
    m_wake.raise();
    quitWorker();
    std::lock_guard lock(m_workerMutex);
    if (m_worker.joinable())
        m_worker.join();
}

int Library::initInstance(MessageWindow *window)
{
    if (!window)
        return 0;
    m_window.store(window, std::memory_order_release);
    return 1;
}

int Library::breakExchange()
{
    if (!m_workerRunning.load(std::memory_order_acquire))
        return -1;
    m_stopRequested.store(true, std::memory_order_release);
    m_wake.raise();
    return 0;
}

int Library::setInternetGate(std::string_view host, std::string_view port)
{
    ProxySetting proxy = proxyFromGate(host, port);
    const int result = proxy.host.empty() ? 1 : 0;
    std::lock_guard lock(m_proxyMutex);
    m_proxy = std::move(proxy);
    return result;
}

int Library::setSecureTransport(int on)
{
    m_secure.store(on != 0, std::memory_order_release);
    return 0;
}

int Library::verifyQSO(std::string_view callFrom, std::string_view callTo,
                       std::string_view qsoDate, std::string_view band, std::string_view mode)
{
    return take(checkVerifyQSO(callFrom, callTo, qsoDate, band, mode));
}

int Library::getQSLRoute(std::string_view call) { return take(checkGetQSLRoute(call)); }

int Library::importLog(std::string_view user, std::string_view password,
                       std::string_view callTo, std::string_view qsoDate,
                       std::string_view timeOn, std::string_view band, std::string_view mode,
                       std::string_view rstSent, std::string_view qslComment,
                       std::string_view programId)
{
    return take(checkImportLog(user, password, callTo, qsoDate, timeOn, band, mode, rstSent,
                               qslComment, programId));
}

int Library::validateUser(std::string_view user, std::string_view password)
{
    return take(checkValidateUser(user, password));
}

int Library::take(std::optional<CheckedRequest> request)
{
    if (!request)
        return -1;
    // Claiming the busy flag is the one step that decides between two callers
    // on different threads: the loser is refused as busy, as while a worker
    // runs its exchange.
    const auto claim = [this] {
        bool idle = false;
        return m_workerRunning.compare_exchange_strong(idle, true, std::memory_order_acq_rel);
    };
    if (!claim() && !(waitForEndingWorker() && claim())) {
        m_sink.text(diagnostic(words::ConnectionInProcess));
        m_sink.status(5);
        return 0;
    }
    ProxySetting proxy;
    {
        std::lock_guard lock(m_proxyMutex);
        proxy = m_proxy;
    }
    // A worker may end and clear the flag before m_worker holds it, so the
    // next winner waits here until the thread object is in place.
    std::lock_guard workerLock(m_workerMutex);
    try {
        request->storeInto(m_slots);
        m_operation = request->operation;
        // The worker gets its own copy of everything it reads, taken here on the
        // calling thread, so that later calls cannot race with it.
        startWorker(composeRequest(m_operation, m_slots, endpointFromEnvironment(), proxy,
                                    m_secure.load(std::memory_order_acquire)),
                    limitsFromEnvironment());
    } catch (...) {
        m_workerRunning.store(false, std::memory_order_release);
        throw;
    }
    return 0;
}

void Library::startWorker(ComposedRequest request, ExchangeLimits limits)
{
    m_wake.clear();
    m_stopRequested.store(false, std::memory_order_release);
    {
        std::lock_guard lock(m_stateMutex);
        m_workerEnded = false;
        m_exchangeOver = false;
        m_lastNoticeBegun = false;
        ++m_exchangesStarted;
        m_job.emplace(Job{std::move(request), limits});
    }
    // One thread runs every exchange of the library, made for the first one:
    // a thread made and ended for each would cost more than a short exchange.
    if (!m_worker.joinable()) {
        liveWorkers.fetch_add(1, std::memory_order_acq_rel);
        try {
            m_worker = std::thread([this] { runWorker(); });
        } catch (const std::system_error &) {
            liveWorkers.fetch_sub(1, std::memory_order_acq_rel);
            std::lock_guard lock(m_stateMutex);
            m_job.reset();
            m_workerEnded = true;
            m_workerRunning.store(false, std::memory_order_release);
            m_stateChanged.notify_all();
            m_exchangeEnded.notify_all();
            return;
        }
    }
    m_jobReady.notify_one();
}

void Library::runWorker()
{
    bool ownsLibrary = false;
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(m_stateMutex);
            m_jobReady.wait(lock, [this] { return m_job.has_value() || m_quit; });
            if (!m_job) {
                ownsLibrary = m_ownedByWorker;
                break;
            }
            job.swap(m_job);
        }
        try {
            runExchange(job->request, m_sink, m_stopRequested, m_wake, job->limits);
        } catch (...) {
            // Out of memory mid-exchange: the connection is closed by now
            // and the exchange ends like any other.
        }
        // This thread lives as long as the library: what OpenSSL keeps per
        // thread for a secure exchange (its random generators, its error
        // queue) is given back now, not only when the thread ends.
        OPENSSL_thread_stop();
        {
            std::lock_guard lock(m_stateMutex);
            m_exchangeOver = true;
        }
        job.reset();
        {
            // Cleared under the lock, so that a request taken at once finds
            // this exchange's end recorded before it records its own start.
            std::lock_guard lock(m_stateMutex);
            m_workerRunning.store(false, std::memory_order_release);
            m_workerEnded = true;
            ownsLibrary = m_ownedByWorker;
            m_stateChanged.notify_all();
            m_exchangeEnded.notify_all();
        }
        if (ownsLibrary)
            break;
    }
    // Unless it owns the library, the worker must not touch it from here on:
    // its owner joins it and deletes the library.
    if (ownsLibrary)
        delete this;
    liveWorkers.fetch_sub(1, std::memory_order_acq_rel);
}

void Library::deliveryBegins(bool last)
{
    std::lock_guard lock(m_stateMutex);
    if (last) {
        m_lastNoticeBegun = true;
        m_lastNoticeThread = std::this_thread::get_id();
    }
    ++m_delivering;
    ++m_deliveries;
    m_stateChanged.notify_all();
}

void Library::deliveryEnds()
{
    std::lock_guard lock(m_stateMutex);
    --m_delivering;
    m_stateChanged.notify_all();
}

bool Library::waitForEndingWorker()
{
    // An exchange that is over has nothing left to send and ends at once: a
    // request waits for that end instead of being refused. While its
    // last notification is still being handed over, the window may be taking
    // it on another thread, and that is waited for too; but the caller may be
    // that notification's own handler, which would wait for itself, so a
    // notification still not taken after StuckDelivery counts as such and the
    // request is refused, as is one from a handler on the worker's thread.
    // Only the exchange running now is waited for: one that another caller
    // starts meanwhile refuses this request as usual.
    std::unique_lock lock(m_stateMutex);
    const std::uint64_t exchange = m_exchangesStarted;
    const auto ended = [&] { return m_workerEnded || m_exchangesStarted != exchange; };
    if (ended())
        return true;
    if (!m_exchangeOver && (!m_lastNoticeBegun || m_lastNoticeThread == std::this_thread::get_id()))
        return false;
    if (!m_exchangeEnded.wait_for(lock, StuckDelivery, ended) && !m_exchangeOver)
        return false;
    m_exchangeEnded.wait(lock, ended);
    return true;
}

bool Library::waitForWorkerEnd()
{
    if (m_worker.get_id() == std::this_thread::get_id()) {
        m_window.store(nullptr, std::memory_order_release);
        return false;
    }
    std::unique_lock lock(m_stateMutex);
    for (;;) {
        if (m_workerEnded)
            return true;
        if (m_delivering == 0) {
            m_stateChanged.wait(lock, [&] { return m_workerEnded || m_delivering > 0; });
            continue;
        }
        const std::uint64_t delivery = m_deliveries;
        const bool moved = m_stateChanged.wait_for(lock, StuckDelivery, [&] {
            return m_workerEnded || m_delivering == 0 || m_deliveries != delivery;
        });
        if (!moved) {
            // Dropped while the worker is still in that notification: the
            // next one finds no window.
            m_window.store(nullptr, std::memory_order_release);
            return false;
        }
    }
}

void Library::shutDown(Library *library)
{
    library->m_stopRequested.store(true, std::memory_order_release);
    library->m_wake.raise();
    bool detached = false;
    {
        std::lock_guard workerLock(library->m_workerMutex);
        if (library->m_worker.joinable()) {
            if (library->waitForWorkerEnd()) {
                library->quitWorker();
                library->m_worker.join();
            } else {
                library->m_worker.detach();
                detached = true;
            }
        }
    }
    if (detached) {
        // The worker ends its exchange on its own and deletes the library as
        // its last step.
        std::lock_guard lock(library->m_stateMutex);
        library->m_quit = true;
        library->m_ownedByWorker = true;
        library->m_jobReady.notify_all();
        return;
    }
    delete library;
}

void Library::quitWorker()
{
    {
        std::lock_guard lock(m_stateMutex);
        m_quit = true;
    }
    m_jobReady.notify_all();
}

int Library::runningWorkers() { return liveWorkers.load(std::memory_order_acquire); }

void Library::waitUntilIdle()
{
    std::unique_lock lock(m_stateMutex);
    m_exchangeEnded.wait(lock, [this] { return m_workerEnded; });
}

} // namespace telvane
