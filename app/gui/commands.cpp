// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/commands.h"

#include <array>

namespace {

constexpr std::array<CommandInfo, 19> Commands{{
    {CommandId::SaveFullLog, "Save Full Log", "Save the Full log to a file", "", "save-full-log"},
    {CommandId::SaveBriefLog, "Save Brief Log", "Save the Brief log to a file", "Save Brief Log", "save-brief-log"},
    {CommandId::SaveSucceeded, "Succeeded", "", "", ""},
    {CommandId::SaveFailed, "Failed", "", "", ""},
    {CommandId::SaveUndelivered, "Undelivered", "", "", ""},
    {CommandId::Exit, "Exit", "Quit the application; prompts to save documents", "Exit", "exit"},
    {CommandId::CopyFullLog, "Copy Full Log", "Copy the full log and put it on the Clipboard", "Copy", "copy-full-log"},
    {CommandId::CopyBriefLog, "Copy Brief Log", "Copy the brief log and put it on the Clipboard", "Copy",
     "copy-brief-log"},
    {CommandId::ClearFullLog, "Clear Full Log", "Clear Full log window", "", "clear-full-log"},
    {CommandId::ClearBriefLog, "Clear Brief Log", "Clear Brief log window", "", "clear-brief-log"},
    {CommandId::ToggleToolbar, "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar", "", true},
    {CommandId::ToggleStatusBar, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar", "", true},
    {CommandId::ToggleResponseBar, "&Response Bar", "Show or hide the Brief response bar", "Toggle BriefBar", "", true},
    {CommandId::Repeat, "Repeat", "Repeat last action", "Repeat", "repeat"},
    {CommandId::Stop, "Stop", "Break connection", "Break", "stop"},
    {CommandId::SaveWindowPosition, "Save Window Position", "", "", "save-window-position"},
    {CommandId::ResetWindowPosition, "Reset Window Position", "", "", "reset-window-position"},
    {CommandId::Preferences, "Preferences", "Program Preferences", "Settings", "preferences"},
    {CommandId::About, "&About Tarvik...", "Display program information, version number and copyright", "About",
     "about"},
}};

} // namespace

std::span<const CommandInfo> commandTable()
{
    return Commands;
}
