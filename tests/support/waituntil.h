// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a condition while the thread's event loop runs, for the tests
// of Qt objects that work through queued calls and child processes.
#pragma once

#include <chrono>
#include <functional>

/// Processes events until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(15));
