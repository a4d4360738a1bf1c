// SPDX-License-Identifier: GPL-3.0-or-later
#include "notifications.h"

#include <telvane/telvane.h>

namespace telvane {

// Hands an exchange's texts, status codes and answers to the bound window as messages. The three
// public calls all go through send, which loads the window pointer afresh for each message and
// brackets the window's own call with the listener's two notices.
const std::uint32_t WindowSink::StringMessage = message_register(TELVANE_STRING_MESSAGE);
const std::uint32_t WindowSink::IntMessage = message_register(TELVANE_INT_MESSAGE);
const std::uint32_t WindowSink::ResponseMessage = message_register(TELVANE_RESPONSE_MESSAGE);

std::string diagnostic(std::string_view words)
{
    std::string text = "\r\n *** ";
    text += words;
    text += " ***\r\n";
    return text;
}

void WindowSink::send(std::uint32_t message, intptr_t lParam, bool last)
{
    // Loaded once, so a window dropped by another thread cannot turn null between the test and the
    // call.
    MessageWindow *window = m_window.load(std::memory_order_acquire);
    if (!window || !window->send)
        return;
    // The early return comes before both notices, so a dropped message leaves the listener's count
    // of running deliveries unchanged.
    if (m_listener)
        m_listener->deliveryBegins(last);
    window->send(window, message, 0, lParam);
    if (m_listener)
        m_listener->deliveryEnds();
}

void WindowSink::text(const std::string &text)
{
    send(StringMessage, reinterpret_cast<intptr_t>(text.c_str()));
}

void WindowSink::status(int code) { send(IntMessage, code, endsExchange(code)); }

void WindowSink::answer(const std::string &answer)
{
    send(ResponseMessage, reinterpret_cast<intptr_t>(answer.c_str()));
    // The size leaves out the terminating null. The structure lives on this stack frame, so its
    // address is good only until send returns.
    const CopyData copy{TELVANE_ANSWER_COPY_KIND, static_cast<std::uint32_t>(answer.size()),
                        answer.c_str()};
    send(MESSAGE_COPY_DATA, reinterpret_cast<intptr_t>(&copy));
}

} // namespace telvane
