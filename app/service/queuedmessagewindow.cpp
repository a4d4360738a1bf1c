// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/queuedmessagewindow.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace {

/// A message from another thread, waiting in the window's queue.
struct Pending {
    QueuedMessageWindow::Delivery how;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam; ///< as sent; for Text and CopyData only whether it was null
    std::string bytes;    ///< the copied text or data
    std::uintptr_t copyKind = 0;
    std::uint32_t copySize = 0;
    bool dataNull = false;
    /// For Wait and Begin: the sender waits until done (Begin: started), or
    /// until the window closes before it started.
    bool started = false;
    bool done = false;
};

} // namespace

struct QueuedMessageWindow::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    Handler handler;
    DeliveryRule rule;
    /// Messages from other threads in the order sent. One queued call runs
    /// them all, so that a burst of messages wakes the context's thread once.
    std::deque<std::shared_ptr<Pending>> queue;
    bool drainQueued = false; ///< a call to drain() is queued or running
    bool draining = false;    ///< drain() runs (only touched on the context's thread)

    void drain();
    void handle(const Pending &pending);
};

QueuedMessageWindow::QueuedMessageWindow(QObject *context, Handler handler, DeliveryRule rule)
    : m_receiver{{&QueuedMessageWindow::sendThunk}, this}
    , m_context(context)
    , m_state(std::make_shared<State>())
{
    m_state->handler = std::move(handler);
    m_state->rule = std::move(rule);
}

QueuedMessageWindow::~QueuedMessageWindow()
{
    close();
}

std::intptr_t QueuedMessageWindow::sendThunk(MessageWindow *self, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam)
{
    reinterpret_cast<Receiver *>(self)->owner->deliver(message, wParam, lParam);
    return 0;
}

void QueuedMessageWindow::close()
{
    std::deque<std::shared_ptr<Pending>> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        dropped.swap(m_state->queue);
    }
    m_state->changed.notify_all();
}

bool QueuedMessageWindow::isClosed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
}

void QueuedMessageWindow::deliver(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const std::shared_ptr<State> state = m_state;
    QObject *context = m_context;

    if (QThread::currentThread() == context->thread()) {
        if (!isClosed())
            state->handler(message, wParam, lParam);
        return;
    }

    auto pending = std::make_shared<Pending>();
    pending->how = state->rule ? state->rule(message, lParam) : Delivery::Wait;
    pending->message = message;
    pending->wParam = wParam;
    pending->lParam = lParam;
    // What lParam points to is copied here, before the sender may overwrite it.
    if (lParam != 0 && pending->how == Delivery::Text) {
        pending->bytes = reinterpret_cast<const char *>(lParam);
    } else if (lParam != 0 && pending->how == Delivery::CopyData) {
        const auto *copy = reinterpret_cast<const CopyData *>(lParam);
        pending->copyKind = copy->kind;
        pending->copySize = copy->size;
        pending->dataNull = copy->data == nullptr;
        if (copy->data)
            pending->bytes.assign(static_cast<const char *>(copy->data), copy->size);
    }

    bool queueCall = false;
    {
        std::lock_guard lock(state->mutex);
        if (state->closed)
            return;
        state->queue.push_back(pending);
        queueCall = !std::exchange(state->drainQueued, true);
    }
    if (queueCall)
        QMetaObject::invokeMethod(context, [state] { state->drain(); }, Qt::QueuedConnection);
    if (pending->how != Delivery::Wait && pending->how != Delivery::Begin)
        return;

    // A handler that has started is waited for as long as it may read texts
    // that live in the sender's buffers.
    std::unique_lock lock(state->mutex);
    if (pending->how == Delivery::Begin)
        state->changed.wait(lock, [&] { return pending->started || state->closed; });
    else
        state->changed.wait(lock, [&] { return pending->done || (state->closed && !pending->started); });
}

void QueuedMessageWindow::State::drain()
{
    // A handler that runs an event loop of its own does not take the next
    // message inside it: the messages go on in order once it has returned.
    if (draining)
        return;
    draining = true;
    for (;;) {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard lock(mutex);
            if (closed || queue.empty()) {
                drainQueued = false;
                break;
            }
            pending = std::move(queue.front());
            queue.pop_front();
            pending->started = true;
        }
        if (pending->how == Delivery::Begin)
            changed.notify_all();
        handle(*pending);
        if (pending->how == Delivery::Wait) {
            {
                std::lock_guard lock(mutex);
                pending->done = true;
            }
            changed.notify_all();
        }
    }
    draining = false;
}

void QueuedMessageWindow::State::handle(const Pending &p)
{
    switch (p.how) {
    case Delivery::Wait:
    case Delivery::Begin:
    case Delivery::Value:
        handler(p.message, p.wParam, p.lParam);
        return;
    case Delivery::Text:
        handler(p.message, p.wParam, p.lParam == 0 ? 0 : reinterpret_cast<std::intptr_t>(p.bytes.c_str()));
        return;
    case Delivery::CopyData: {
        if (p.lParam == 0) {
            handler(p.message, p.wParam, 0);
            return;
        }
        const CopyData copy{p.copyKind, p.copySize, p.dataNull ? nullptr : p.bytes.data()};
        handler(p.message, p.wParam, reinterpret_cast<std::intptr_t>(&copy));
        return;
    }
    }
}
