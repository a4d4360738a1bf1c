// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The program's name: the main window's title, the application name and the
/// caption of boxes that carry the program's own name.
inline constexpr std::string_view ApplicationTitle = "Tarvik";

/// The icon a message box shows.
enum class MessageIcon { None, Information, Warning, Stop };

/// One message box the core wants the user to see: the widget layer shows it,
/// the command-line front end prints it, a test records it.
struct UserMessage {
    std::string text;    ///< UTF-8
    std::string caption; ///< UTF-8
    MessageIcon icon = MessageIcon::None;

    bool operator==(const UserMessage &) const = default;
};

/// Where core code reports its message boxes. The core never shows one itself.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    /// Called once per box, in order; returns when the user has dismissed it.
    virtual void show(const UserMessage &message) = 0;
};

/// A sink that keeps every message, for the command-line front end and tests.
class RecordingMessageSink : public MessageSink {
public:
    void show(const UserMessage &message) override { messages.push_back(message); }
    std::vector<UserMessage> messages;
};
