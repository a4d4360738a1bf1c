// SPDX-License-Identifier: GPL-3.0-or-later
#include "notificationrecorder.h"

#include <telvane/telvane.h>

#include <algorithm>

namespace tarvik::test {

// Turns each message sent to the recorder's window into one readable string and keeps the strings
// in order of arrival, for tests to compare with strings built by the same helpers. The sending
// thread runs deliver, which formats the message and passes it to record; record appends it under
// the mutex, wakes waiters and then runs the hook. Readers on other threads get copies taken under
// that mutex.
std::string textEntry(std::string_view text) { return "text:" + std::string(text); }

std::string diagnosticEntry(std::string_view words)
{
    return textEntry("\r\n *** " + std::string(words) + " ***\r\n");
}

std::string statusEntry(long code) { return "status:" + std::to_string(code); }

std::string answerEntry(std::string_view answer) { return "answer:" + std::string(answer); }

std::string answerCopyEntry(std::string_view answer)
{
    // With kind 1, the answer "yes" gives "copy:1:3:yes", just as deliver writes a copy-data
    // message that carries those three bytes.
    return "copy:" + std::to_string(TELVANE_ANSWER_COPY_KIND) + ":" + std::to_string(answer.size())
        + ":" + std::string(answer);
}

std::vector<std::string> answerEntries(std::string_view answer)
{
    return {answerEntry(answer), answerCopyEntry(answer)};
}

NotificationRecorder::NotificationRecorder() : m_window{{&NotificationRecorder::deliver}, this} {}

intptr_t NotificationRecorder::deliver(MessageWindow *self, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam)
{
    static const uint32_t stringMessage = message_register(TELVANE_STRING_MESSAGE);
    static const uint32_t intMessage = message_register(TELVANE_INT_MESSAGE);
    static const uint32_t responseMessage = message_register(TELVANE_RESPONSE_MESSAGE);
    // base is the first member of Window, so its address is also that of the Window around it. A
    // member placed before base would break this cast.
    NotificationRecorder *owner = reinterpret_cast<Window *>(self)->owner;
    std::string entry;
    // A nonzero wParam takes precedence over the message id: the entry shows only that value, and
    // lParam is not read.
    if (wParam != 0) {
        entry = "wparam:" + std::to_string(wParam);
    } else if (message == stringMessage) {
        entry = textEntry(reinterpret_cast<const char *>(lParam));
    } else if (message == intMessage) {
        entry = statusEntry(static_cast<long>(lParam));
    } else if (message == responseMessage) {
        entry = answerEntry(reinterpret_cast<const char *>(lParam));
    } else if (message == MESSAGE_COPY_DATA) {
        const auto *copy = reinterpret_cast<const CopyData *>(lParam);
        entry = "copy:" + std::to_string(copy->kind) + ":" + std::to_string(copy->size) + ":"
            + std::string(static_cast<const char *>(copy->data), copy->size);
    } else {
        entry = "message:" + std::to_string(message);
    }
    owner->record(std::move(entry));
    return 0;
}

void NotificationRecorder::record(std::string entry)
{
    // The hook is copied under the lock but called after it is released, so it may itself call
    // entries() or setHook() without deadlock.
    std::function<void(const std::string &)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
        hook = m_hook;
        m_changed.notify_all();
    }
    if (hook)
        hook(entry);
}

std::vector<std::string> NotificationRecorder::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<std::string> NotificationRecorder::entriesAfterRequest() const
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return {};
    return {m_entries.begin() + 1, m_entries.end()};
}

void NotificationRecorder::setHook(std::function<void(const std::string &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

bool NotificationRecorder::waitFor(const std::string &entry, int count,
                                   std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        // Entries recorded before the call count too, and more than count also satisfies the wait.
        return std::count(m_entries.begin(), m_entries.end(), entry) >= count;
    });
}

} // namespace tarvik::test
