// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <telvane/message_window.h>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

/**
 * The program's MessageWindow: every message is handled on the thread of a
 * QObject (the user-interface thread). From that thread a send is a direct
 * call; from any other thread it is queued to that thread, in the order sent.
 * By default the sender is then blocked until the handler has returned, so
 * texts passed by address stay valid while they are handled. A delivery rule
 * may instead let the sender go on at once for the messages whose lParam the
 * window can copy (a value, a text, a CopyData): the handler then gets the
 * window's copy. A sender may also be held only until the handler of its
 * message has begun: from then on nothing else runs on the context's thread
 * before that handler is done, so that nothing there sees the sender go on
 * before its message has been taken in (the last one of an exchange).
 *
 * close() makes the window drop every later message at once and releases a
 * sender that is still waiting for its message to be handled (that message is
 * then dropped too). This is what lets the window's owner stop and unload the
 * library without a deadlock: its worker can no longer wait for the thread
 * that waits for it.
 */
class QueuedMessageWindow {
public:
    using Handler = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;

    /// How a message sent from another thread reaches the handler.
    enum class Delivery {
        Wait,     ///< the sender waits until the handler has returned
        Begin,    ///< lParam is a plain value; the sender waits until the handler has begun
        Value,    ///< queued; lParam is a plain value
        Text,     ///< queued with a copy of the NUL-terminated text at lParam
        CopyData, ///< queued with a copy of the CopyData at lParam and of its data
    };
    /// Called on the sender's thread; must not touch the handler's state.
    using DeliveryRule = std::function<Delivery(std::uint32_t message, std::intptr_t lParam)>;

    /**
     * context: the object whose thread runs the handler; it must outlive this window.
     * rule: how each message from another thread is delivered; none: every one waits.
     */
    QueuedMessageWindow(QObject *context, Handler handler, DeliveryRule rule = {});
    /// Closes the window.
    ~QueuedMessageWindow();

    QueuedMessageWindow(const QueuedMessageWindow &) = delete;
    QueuedMessageWindow &operator=(const QueuedMessageWindow &) = delete;

    /// The handle to bind with InitInstance.
    MessageWindow *window() { return &m_receiver.window; }

    /// Drops every later message. Call on the context's thread, never from a handler.
    void close();
    bool isClosed() const;

private:
    struct State;
    struct Receiver {
        MessageWindow window; // first member: the library sees only this
        QueuedMessageWindow *owner;
    };

    static std::intptr_t sendThunk(MessageWindow *self, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam);
    void deliver(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    Receiver m_receiver;
    QObject *m_context;
    std::shared_ptr<State> m_state;
};
