// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

/// The commands of the main window's menus and toolbar, by their numbers.
enum class CommandId : int {
    SaveFullLog = 32774,
    SaveBriefLog = 32773,
    SaveSucceeded = 32775,
    SaveFailed = 32776,
    SaveUndelivered = 32777,
    Exit = 57665,
    CopyFullLog = 32778,
    CopyBriefLog = 32779,
    ClearFullLog = 32781,
    ClearBriefLog = 32780,
    ToggleToolbar = 59392,
    ToggleStatusBar = 59393,
    ToggleResponseBar = 32771,
    Repeat = 32782,
    Stop = 32783,
    SaveWindowPosition = 32798,
    ResetWindowPosition = 32799,
    Preferences = 32797,
    About = 57664,
};

/// One command: its menu text, the status-bar prompt, the tooltip and its
/// image (empty texts where it has none).
struct CommandInfo {
    CommandId id;
    const char *text;
    const char *prompt;
    const char *tip;
    const char *icon;
    bool checkable = false;
};

/// Every command, in menu order.
std::span<const CommandInfo> commandTable();
