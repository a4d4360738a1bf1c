// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// The timer that paces a batch upload: each start() fires once, after the
/// interval, by calling LogSender::onTimer(); a start() while it runs starts it
/// again. Implementations: a QTimer in the program and tarvik-cli, a hand-fired
/// fake in tests.
class BatchTimer {
public:
    virtual ~BatchTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};
