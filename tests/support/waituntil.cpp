// SPDX-License-Identifier: GPL-3.0-or-later
#include "waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

// Alternates checks of the condition with event processing; the condition is tested before the
// deadline, so even a zero time-out checks it once.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}
