// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program for the fault tests: the real main window with the real
// libTelvane.so beside the test, a private settings store with a login, the
// message boxes and file dialogs recorded, and a log of contacts read in.
#pragma once

#include "guitesting.h"
#include "core/logtable.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "programwindow.h"
#include "widgets/responselog.h"
#include "settings/settingsstore.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace faults {

/// Every cell of a table as text, row by row, leaving out one column (-1: none).
inline std::vector<std::vector<std::string>> cellsOf(const LogTable &table, int leftOut = -1)
{
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < table.rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c != leftOut)
                row.emplace_back(table.text(r, c));
        }
        cells.push_back(std::move(row));
    }
    return cells;
}

class Program {
public:
    Program()
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
        store.writePassword(QStringLiteral("kardo-demo"));
        store.close();
    }

    /// Shows the main window; false when it could not be shown.
    bool start()
    {
        frame = std::make_unique<ProgramWindow>();
        frame->show();
        return QTest::qWaitForWindowExposed(frame.get());
    }

    /// Reads the file at path into the table and waits for the read to end.
    bool load(const QString &path)
    {
        QSignalSpy loaded(frame->logView(), &LogView::logLoaded);
        return frame->loadLog(path) && loaded.wait(60000);
    }

    /// Writes a log of the given contacts and reads it in.
    bool loadContacts(const std::vector<std::string> &calls)
    {
        std::string text;
        for (const std::string &call : calls)
            text += guitest::contact(call);
        return writeFile(settings.path(QStringLiteral("log.adi")), text)
               && load(settings.path(QStringLiteral("log.adi")));
    }

    LogTable &table() const { return frame->table(); }
    std::string status(int row) const { return std::string(table().fieldText(row, "STATUS")); }
    bool fullLogHas(const char *text) const { return frame->fullLog()->logText().contains(QLatin1String(text)); }

    TemporaryLocations settings;
    guitest::RecordedBoxes boxes;
    std::unique_ptr<MainWindow> frame;
};

} // namespace faults
