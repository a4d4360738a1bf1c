// A receiver for libTelvane's notifications: records every message in order
// and tells when an exchange has ended.
#pragma once

#include "telvane.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kardosim::test {

struct Notification {
    enum class Kind { Text, Code, Answer, Copy } kind;
    std::string text; // Text, Answer, Copy
    std::intptr_t code = 0; // Code; for Copy the kind of the copy-data record
};

class TelvaneReceiver {
public:
    TelvaneReceiver();
    TelvaneReceiver(const TelvaneReceiver &) = delete;
    TelvaneReceiver &operator=(const TelvaneReceiver &) = delete;

    MessageWindow *window() { return &m_window.base; }

    // Makes a request through request() and waits for its exchange to end
    // (status 18, or a failure before the connection: 7, 8, 9 or 10). A
    // worker clears its busy flag only after its last notification, so a
    // request refused as busy right after the previous exchange is made again.
    // Returns the request function's result; false in ended when the exchange
    // did not end within the time-out.
    int request(const std::function<int()> &request, bool &ended,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Waits until the notifications hold a status code.
    bool waitForCode(std::intptr_t code, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    std::vector<Notification> notifications() const;
    std::vector<std::intptr_t> codes() const;
    // The answers sent with "KardoResponseMessage".
    std::vector<std::string> answers() const;
    void clear();

private:
    struct Window {
        MessageWindow base;
        TelvaneReceiver *receiver;
    };
    static std::intptr_t deliver(MessageWindow *self, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    bool ended() const;

    Window m_window;
    const std::uint32_t m_stringMessage;
    const std::uint32_t m_intMessage;
    const std::uint32_t m_responseMessage;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Notification> m_notifications;
};

} // namespace kardosim::test
