// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

/// The commands of the main window's menus and toolbar.
enum class Command {
    OpenLog,
    SaveLogAs,
    SaveFullLog,
    SaveBriefLog,
    SaveSucceeded,
    SaveFailed,
    SaveUndelivered,
    Exit,
    Undo,
    Redo,
    CopyFullLog,
    CopyBriefLog,
    ClearFullLog,
    ClearBriefLog,
    ToggleToolbar,
    ToggleStatusBar,
    ToggleResponseBar,
    Repeat,
    Stop,
    OpenValidateUser,
    OpenQslRoute,
    OpenVerifyQso,
    OpenSendCard,
    OpenImportLog,
    SaveWindowPosition,
    ResetWindowPosition,
    Preferences,
    About,
};

/// One command: the object name of its action, its menu text, the status-bar
/// prompt, the tooltip and its icon's name (empty texts where it has none).
struct CommandInfo {
    Command command;
    const char *objectName;
    const char *text;
    const char *prompt;
    const char *tip;
    const char *icon;
    bool checkable = false;
};

/// Every command, in menu order.
std::span<const CommandInfo> commandTable();
