// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/commands.h"

#include <array>

namespace {

// Holds the fixed table of the program's commands, one row for each, tying a Command value to its
// texts, and hands it out as a read-only view. The rows are built at compile time and stay in the
// order written here, which is the order a caller walks them in. The array is private to this
// source file, so commandTable() is the way to reach it. The size is spelled out: a row added
// without raising 28 does not compile, while a number larger than the rows present leaves blank
// entries at the end. The three Toggle rows end in true; the others leave that last member at its
// default.
constexpr std::array<CommandInfo, 28> Commands{{
    {Command::OpenLog, "openLogAction", "Open Log...", "Open an ADIF log in the Import Log pane", "Open Log", "import-log"},
    {Command::SaveLogAs, "saveLogAsAction", "Save Log As...", "Save the whole table, upload results included, as a new ADIF file",
     "", ""},
    {Command::SaveFullLog, "saveFullLogAction", "Save Full Log", "Save the Full log to a file", "", "save-full-log"},
    {Command::SaveBriefLog, "saveBriefLogAction", "Save Brief Log", "Save the Brief log to a file", "Save Brief Log", "save-brief-log"},
    {Command::SaveSucceeded, "saveSucceededAction", "Succeeded", "", "", ""},
    {Command::SaveFailed, "saveFailedAction", "Failed", "", "", ""},
    {Command::SaveUndelivered, "saveUndeliveredAction", "Undelivered", "", "", ""},
    {Command::Exit, "exitAction", "Exit", "Quit the application; prompts to save documents", "Exit", "exit"},
    {Command::Undo, "undoAction", "Undo", "Undo the last change of the table", "Undo", ""},
    {Command::Redo, "redoAction", "Redo", "Redo the change of the table undone last", "Redo", ""},
    {Command::CopyFullLog, "copyFullLogAction", "Copy Full Log", "Copy the full log and put it on the Clipboard", "Copy", "copy-full-log"},
    {Command::CopyBriefLog, "copyBriefLogAction", "Copy Brief Log", "Copy the brief log and put it on the Clipboard", "Copy",
     "copy-brief-log"},
    {Command::ClearFullLog, "clearFullLogAction", "Clear Full Log", "Clear Full log window", "", "clear-full-log"},
    {Command::ClearBriefLog, "clearBriefLogAction", "Clear Brief Log", "Clear Brief log window", "", "clear-brief-log"},
    {Command::ToggleToolbar, "toggleToolbarAction", "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar", "", true},
    {Command::ToggleStatusBar, "toggleStatusBarAction", "&Status Bar", "Show or hide the status bar", "Toggle StatusBar", "", true},
    {Command::ToggleResponseBar, "toggleResponseBarAction", "&Response Bar", "Show or hide the Brief response bar", "Toggle BriefBar", "", true},
    {Command::Repeat, "repeatAction", "Repeat", "Repeat last action", "Repeat", "repeat"},
    {Command::Stop, "stopAction", "Stop", "Break connection", "Break", "stop"},
    {Command::OpenValidateUser, "openValidateUserAction", "&Validate User", "Open the Validate User folder", "", ""},
    {Command::OpenQslRoute, "openQslRouteAction", "Get QSL &Route", "Open the Get QSL Route folder", "", ""},
    {Command::OpenVerifyQso, "openVerifyQsoAction", "Verify &QSO", "Open the Verify QSO folder", "", ""},
    {Command::OpenSendCard, "openSendCardAction", "Send &Kardo", "Open the Send Kardo folder", "", ""},
    {Command::OpenImportLog, "openImportLogAction", "&Import Log", "Open the Import Log folder and show the table", "", ""},
    {Command::SaveWindowPosition, "saveWindowPositionAction", "Save Window Position", "", "", "save-window-position"},
    {Command::ResetWindowPosition, "resetWindowPositionAction", "Reset Window Position", "", "", "reset-window-position"},
    {Command::Preferences, "preferencesAction", "Preferences", "Program Preferences", "Settings", "preferences"},
    {Command::About, "aboutAction", "&About Tarvik...", "Display program information, version number and copyright", "About",
     "about"},
}};

} // namespace

// The span refers to the array itself and copies nothing. The array lives as long as the program,
// so callers may keep the span or pointers to its rows. Look a row up by its Command value or its
// action name, which differ in each row; other texts repeat, such as "Copy" for both copy
// commands.
std::span<const CommandInfo> commandTable()
{
    return Commands;
}
