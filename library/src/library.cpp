// SPDX-License-Identifier: GPL-3.0-or-later
#include "library.h"

#include "numbers.h"
#include <telvane/telvane.h>

#include <cstdlib>
#include <system_error>

namespace telvane {

namespace {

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
    // on different threads: the loser is refused as busy, as while a worker runs.
    bool idle = false;
    if (!m_workerRunning.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) {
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
        startWorker(composeRequest(m_operation, m_slots, endpointFromEnvironment(), proxy),
                    limitsFromEnvironment());
    } catch (...) {
        m_workerRunning.store(false, std::memory_order_release);
        throw;
    }
    return 0;
}

void Library::startWorker(ComposedRequest request, ExchangeLimits limits)
{
    // A previous worker has cleared the busy flag as its last step; what is
    // left of it ends at once.
    if (m_worker.joinable())
        m_worker.join();
    m_wake.clear();
    m_stopRequested.store(false, std::memory_order_release);
    try {
        m_worker = std::thread([this, request = std::move(request), limits] {
            try {
                runExchange(request, m_sink, m_stopRequested, m_wake, limits);
            } catch (...) {
                // Out of memory mid-exchange: the connection is closed by now and
                // the worker ends like any other.
            }
            m_workerRunning.store(false, std::memory_order_release);
        });
    } catch (const std::system_error &) {
        m_workerRunning.store(false, std::memory_order_release);
    }
}

void Library::waitUntilIdle()
{
    std::lock_guard lock(m_workerMutex);
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace telvane
