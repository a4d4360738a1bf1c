// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

/// The keyboard's lock keys as its indicators show them.
struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

/// Reads the lock keys from the display server; empty where the platform
/// does not tell (no X11 display, for example).
std::optional<LockKeys> readLockKeys();
