// SPDX-License-Identifier: GPL-3.0-or-later
// A receiver for the Telvane library's notifications: a MessageWindow that
// records every message it is sent, as readable entries, on whatever thread
// sends it.
//
// Entries: "text:" + text, "status:" + code, "answer:" + answer,
// "copy:" + kind + ":" + size + ":" + data, "message:" + id for anything else.
// The helpers below build the same entries for expectations.
#ifndef TARVIK_TESTS_SUPPORT_NOTIFICATIONRECORDER_H
#define TARVIK_TESTS_SUPPORT_NOTIFICATIONRECORDER_H

#include <telvane/message_window.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

std::string textEntry(std::string_view text);
// The entry of a diagnostic: "\r\n *** " + words + " ***\r\n".
std::string diagnosticEntry(std::string_view words);
std::string statusEntry(long code);
std::string answerEntry(std::string_view answer);
// The copy-data entry the library sends after an answer (kind 1).
std::string answerCopyEntry(std::string_view answer);
// Both entries of a delivered answer.
std::vector<std::string> answerEntries(std::string_view answer);

class NotificationRecorder {
public:
    NotificationRecorder();
    NotificationRecorder(const NotificationRecorder &) = delete;
    NotificationRecorder &operator=(const NotificationRecorder &) = delete;

    MessageWindow *window() { return &m_window.base; }

    std::vector<std::string> entries() const;
    // Entries with the first one (the request text) left out.
    std::vector<std::string> entriesAfterRequest() const;

    // Called on the sending thread after each entry is recorded. The sender
    // waits for it, as it waits for a window's handler.
    void setHook(std::function<void(const std::string &entry)> hook);

    // Waits until an entry equals entry (count times); false after the time-out.
    bool waitFor(const std::string &entry, int count = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    struct Window {
        MessageWindow base;
        NotificationRecorder *owner;
    };
    static intptr_t deliver(MessageWindow *self, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);
    void record(std::string entry);

    Window m_window;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_entries;
    std::function<void(const std::string &)> m_hook;
};

} // namespace tarvik::test

#endif
