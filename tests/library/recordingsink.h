// SPDX-License-Identifier: GPL-3.0-or-later
// A notification sink that keeps the entries NotificationRecorder would
// record, for driving the library's internals without a window.
#ifndef TARVIK_TESTS_LIBRARY_RECORDINGSINK_H
#define TARVIK_TESTS_LIBRARY_RECORDINGSINK_H

#include "notificationrecorder.h"
#include "notifications.h"

#include <string>
#include <vector>

namespace tarvik::test {

class RecordingSink final : public telvane::NotificationSink {
public:
    void text(const std::string &text) override { entries.push_back(textEntry(text)); }
    void status(int code) override { entries.push_back(statusEntry(code)); }
    void answer(const std::string &answer) override
    {
        entries.push_back(answerEntry(answer));
        entries.push_back(answerCopyEntry(answer));
    }

    std::vector<std::string> entries;
};

} // namespace tarvik::test

#endif
