// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/queuedmessagewindow.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

struct QueuedMessageWindow::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    Handler handler;
};

namespace {

/// One queued message: the sender waits until it is done, or until the window closes before it started.
struct Delivery {
    bool started = false;
    bool done = false;
};

} // namespace

QueuedMessageWindow::QueuedMessageWindow(QObject *context, Handler handler)
    : m_receiver{{&QueuedMessageWindow::sendThunk}, this}
    , m_context(context)
    , m_state(std::make_shared<State>())
{
    m_state->handler = std::move(handler);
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
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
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

    auto delivery = std::make_shared<Delivery>();
    {
        std::lock_guard lock(state->mutex);
        if (state->closed)
            return;
    }
    QMetaObject::invokeMethod(
        context,
        [state, delivery, message, wParam, lParam] {
            {
                std::lock_guard lock(state->mutex);
                if (state->closed)
                    return;
                delivery->started = true;
            }
            state->handler(message, wParam, lParam);
            {
                std::lock_guard lock(state->mutex);
                delivery->done = true;
            }
            state->changed.notify_all();
        },
        Qt::QueuedConnection);

    // A handler that has started is always waited for: it reads texts that
    // live in the sender's buffers.
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return delivery->done || (state->closed && !delivery->started); });
}
