/*
 * Records the messages that a library sends to a window, so that a test can wait for them and
 * inspect them. deliver() turns each message into a Notification, appends it under m_mutex and
 * wakes the waiters on m_changed. On the test's side request() clears the record, makes the call
 * and waits for a final status code; the other methods wait on the record or return copies of it.
 */
#include "telvanereceiver.h"

#include <algorithm>
#include <thread>

namespace kardosim::test {

// The window keeps a pointer to this object, which must therefore stay at its address while
// messages can arrive.
TelvaneReceiver::TelvaneReceiver()
    : m_window{{&TelvaneReceiver::deliver}, this}
    , m_stringMessage(message_register(TELVANE_STRING_MESSAGE))
    , m_intMessage(message_register(TELVANE_INT_MESSAGE))
    , m_responseMessage(message_register(TELVANE_RESPONSE_MESSAGE))
{
}

std::intptr_t TelvaneReceiver::deliver(MessageWindow *self, std::uint32_t message, std::uintptr_t, std::intptr_t lParam)
{
    // The cast from the base to the whole Window holds because base is its first member; another
    // member placed before it would break this.
    TelvaneReceiver &receiver = *reinterpret_cast<Window *>(self)->receiver;
    Notification notification{Notification::Kind::Text, {}, 0};
    // The registered message numbers are known only at run time, so a switch could not hold them.
    // Depending on the message, lParam is a number or a pointer, and text is copied so that the
    // record does not rely on the sender's buffer.
    if (message == receiver.m_stringMessage) {
        notification.text = reinterpret_cast<const char *>(lParam);
    } else if (message == receiver.m_intMessage) {
        notification = {Notification::Kind::Code, {}, lParam};
    } else if (message == receiver.m_responseMessage) {
        notification = {Notification::Kind::Answer, reinterpret_cast<const char *>(lParam), 0};
    } else if (message == MESSAGE_COPY_DATA) {
        const auto *copy = reinterpret_cast<const CopyData *>(lParam);
        // The length comes from the record, so the data needs no terminating zero and may contain
        // zeros.
        notification = {Notification::Kind::Copy, std::string(static_cast<const char *>(copy->data), copy->size),
                        std::intptr_t(copy->kind)};
    } else {
        notification = {Notification::Kind::Text, "unknown message " + std::to_string(message), 0};
    }
    {
        // The lock ends with this block, so a thread woken by notify_all() does not run straight
        // into a held mutex.
        std::lock_guard lock(receiver.m_mutex);
        receiver.m_notifications.push_back(std::move(notification));
    }
    receiver.m_changed.notify_all();
    return 0;
}

// The caller must hold m_mutex. Locking here would lock it twice, since waitForEnd() runs this
// while holding it.
bool TelvaneReceiver::ended() const
{
    return std::any_of(m_notifications.begin(), m_notifications.end(), [](const Notification &n) {
        return n.kind == Notification::Kind::Code
               && (n.code == TELVANE_STATUS_CLOSED || n.code == TELVANE_STATUS_HOST_NOT_FOUND
                   || n.code == TELVANE_STATUS_NO_SOCKET || n.code == TELVANE_STATUS_CONNECT_FAILED
                   || n.code == TELVANE_STATUS_SEND_FAILED);
    });
}

int TelvaneReceiver::request(const std::function<int()> &request, bool &ended, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A closing code left from the previous exchange would otherwise end the wait below at
        // once.
        clear();
        const int result = request();
        const auto codes = this->codes();
        const bool refusedAsBusy = std::find(codes.begin(), codes.end(), TELVANE_STATUS_BUSY) != codes.end();
        if (result != 0 || !refusedAsBusy) {
            // Only a request that returned 0 is waited for. When no time is left, wait_for() still
            // tests the condition once.
            ended = result == 0 && waitForEnd(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()));
            return result;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ended = false;
            return result;
        }
        std::this_thread::yield();
    }
}

bool TelvaneReceiver::waitForCode(std::intptr_t code, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so a code that arrived before the call is found
    // too.
    return m_changed.wait_for(lock, timeout, [&] {
        return std::any_of(m_notifications.begin(), m_notifications.end(), [&](const Notification &n) {
            return n.kind == Notification::Kind::Code && n.code == code;
        });
    });
}

bool TelvaneReceiver::waitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return ended(); });
}

std::vector<Notification> TelvaneReceiver::notifications() const
{
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

std::vector<std::intptr_t> TelvaneReceiver::codes() const
{
    // notifications() returns a copy made under the lock, so the loop runs without holding it.
    std::vector<std::intptr_t> codes;
    for (const Notification &n : notifications())
        if (n.kind == Notification::Kind::Code)
            codes.push_back(n.code);
    return codes;
}

std::vector<std::string> TelvaneReceiver::answers() const
{
    std::vector<std::string> answers;
    for (const Notification &n : notifications())
        if (n.kind == Notification::Kind::Answer)
            answers.push_back(n.text);
    return answers;
}

void TelvaneReceiver::clear()
{
    std::lock_guard lock(m_mutex);
    m_notifications.clear();
}

} // namespace kardosim::test
