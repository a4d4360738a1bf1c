// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sidebyside.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

// Hands out piece numbers from one shared atomic counter, so a worker that finishes early takes
// the next piece instead of keeping to a fixed share. The calling thread starts the helpers, runs
// the same loop itself and joins them before it reads the failures. The shared state lies on the
// calling thread's stack, and the joins keep it alive for as long as a helper uses it.
constexpr std::size_t StackBytes = std::size_t{2} << 20;

struct Shared {
    std::size_t count;
    const std::function<void(std::size_t, std::size_t)> &work;
    std::vector<std::exception_ptr> &failures;
    std::atomic<std::size_t> next{0};

    void run(std::size_t worker)
    {
        // With count 3, two workers split 0, 1 and 2 between them, then draw 3 and 4 and stop.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i, worker);
            } catch (...) {
                // Needs no lock: no other worker ever draws i, so this slot has one writer.
                failures[i] = std::current_exception();
            }
        }
    }
};

struct Worker {
    Shared *shared;
    std::size_t index;
};

void *startWorker(void *worker)
{
    const Worker &w = *static_cast<const Worker *>(worker);
    w.shared->run(w.index);
    return nullptr;
}

} // namespace

void runSideBySide(std::size_t count, std::size_t threads, const std::function<void(std::size_t, std::size_t)> &work)
{
    std::vector<std::exception_ptr> failures(count);
    Shared shared{count, work, failures};
    threads = std::min(threads, count);
    std::vector<Worker> workers(threads);
    std::vector<pthread_t> started;
    // Room taken up front keeps push_back from throwing while helpers run unjoined.
    started.reserve(threads);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackBytes);
    for (std::size_t t = 1; t < threads; ++t) {
        workers[t] = {&shared, t};
        pthread_t thread;
        if (pthread_create(&thread, &attributes, startWorker, &workers[t]) != 0)
            break;
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    shared.run(0);
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

std::size_t usableProcessors()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
}
