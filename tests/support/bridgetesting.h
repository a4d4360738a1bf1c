// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kardosim.h"
#include "waituntil.h"
#include "service/servicebridge.h"
#include <telvane/telvane.h>

#include <QEvent>
#include <QObject>

#include <dlfcn.h>
#include <functional>
#include <utility>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

/// Keeps everything the bridge tells its window.
class RecordingListener : public ServiceBridge::Listener {
public:
    void fullLogLine(std::string_view text) override { full.emplace_back(text); }
    void briefLogLine(std::string_view text) override { brief.emplace_back(text); }
    void showMessage(const UserMessage &message) override { messages.push_back(message); }
    void rowAnswered(AnswerKind answer) override { answers.push_back(answer); }
    void rowUnanswered(RowFailure failure) override { failures.push_back(failure); }
    void exchangeEnded() override
    {
        if (onExchangeEnded)
            std::exchange(onExchangeEnded, nullptr)();
    }

    bool fullLogHas(std::string_view text) const
    {
        return std::any_of(full.begin(), full.end(), [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        });
    }

    std::vector<std::string> full;
    std::vector<std::string> brief;
    std::vector<UserMessage> messages;
    std::vector<AnswerKind> answers;
    std::vector<RowFailure> failures;
    std::function<void()> onExchangeEnded; ///< run once, at the next end of an exchange
};

/// A valid row for the demo account, to the given call sign.
inline RequestPacket cardPacket(RequestCode code, std::string_view callTo, std::string_view band = "20M")
{
    return RequestPacket::make(code, {"N0CALL", "kardo-demo", callTo, "20240315", "1230", band, "SSB", "59",
                                      "tnx", "Tarvik v[1.1]"});
}

/// True for the status codes that end an exchange.
inline bool endsExchange(std::intptr_t code)
{
    return code == TELVANE_STATUS_CLOSED || (code >= TELVANE_STATUS_HOST_NOT_FOUND && code <= TELVANE_STATUS_SEND_FAILED)
        || code == TELVANE_STATUS_SECURE_FAILED || code == TELVANE_STATUS_TUNNEL_REFUSED;
}

/**
 * Waits until the library loaded from `path` runs no exchange: Break() answers
 * -1 only then. Call it once the last exchange has sent its final code, so that
 * the stop it may request reaches no receive.
 */
inline bool waitForLibraryIdle(const char *path)
{
    void *handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return true;
    auto breakExchange = reinterpret_cast<TelvaneBreak>(dlsym(handle, "Break"));
    const bool idle = waitUntil([&] { return breakExchange() == -1; });
    dlclose(handle);
    return idle;
}

/**
 * Runs an action instead of the first queued call delivered to an object, and
 * eats that call. A worker's notification is such a call, queued while the
 * worker waits: the action then runs while the worker certainly waits.
 */
class FirstQueuedCall : public QObject {
public:
    FirstQueuedCall(QObject *target, std::function<void()> action) : m_action(std::move(action))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall || !m_action)
            return false;
        std::exchange(m_action, nullptr)();
        return true;
    }
    bool done() const { return !m_action; }

private:
    std::function<void()> m_action;
};
