// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"
#include "gui/mainwindow.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"
#include "widgets/messageboxes.h"

/// What main() makes before the main window, in its order.
struct ProgramParts {
    explicit ProgramParts(const SettingsStore &settings)
        : link(logTable, messages, ServiceLink::defaultLibraryPaths())
    {
        link.readSettings(settings);
    }

    LogTable logTable;
    MessageBoxes::Sink messages{nullptr};
    ServiceLink link;
};

/**
 * The main window with the objects main() builds for it, made as main()
 * makes them from the settings as they are now, and owned with the window
 * (which goes first).
 */
class ProgramWindow : private ProgramParts, public MainWindow {
public:
    ProgramWindow() : ProgramWindow(SettingsStore::openExisting()) {}

private:
    explicit ProgramWindow(SettingsStore settings)
        : ProgramParts(settings), MainWindow(logTable, link, settings)
    {
        messages.setParent(this);
    }
};
