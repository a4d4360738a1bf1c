// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "adiftesting.h"
#include "filetesting.h"
#include "guitesting.h"
#include "kardosim.h"
#include "waituntil.h"

#include "widgets/filedialogs.h"
#include "gui/panes/importlogpane.h"
#include "widgets/loggrid.h"
#include "widgets/logtablemodel.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "gui/preferencesdialog.h"
#include "programwindow.h"
#include "widgets/messageboxes.h"
#include "widgets/navigationbar.h"
#include "widgets/responselog.h"
#include "gui/panes/qslroutepane.h"
#include "gui/panes/sendcardpane.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"
#include "gui/panes/validateuserpane.h"
#include "gui/panes/verifyqsopane.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using adiftest::adifFile;
using adiftest::contactFields;

using guitest::Box;

/**
 * The main window as a user has it: its own settings folder with the demo
 * login, shown offscreen, every message box recorded instead of shown.
 * TELVANE_SERVICE_HOST is set by the test before it opens the window.
 */
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        writeLogin("N0CALL", "kardo-demo");
    }

    void TearDown() override
    {
        if (frame) {
            frame->hide();
            frame.reset();
        }
        FileDialogs::setHandler({});
    }

    static void writeLogin(const QString &callsign, const QString &password)
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Callsign.name, callsign);
        store.writePassword(password);
        store.close();
    }

    void openWindow()
    {
        frame = std::make_unique<ProgramWindow>();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    void openFolder(MainWindow::Folder folder)
    {
        frame->navigationBar()->openFolder(int(folder));
        ASSERT_TRUE(waitUntil([&] { return !frame->navigationBar()->isSliding(); }));
        ASSERT_TRUE(frame->folderPage(folder)->isVisible());
    }

    template <class Control> Control *control(QWidget *pane, const char *name)
    {
        auto *found = pane->findChild<Control *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    void type(QWidget *pane, const char *name, const QString &text)
    {
        QLineEdit *edit = control<QLineEdit>(pane, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    /// Clicks the pane's button as a user does: once it is enabled again
    /// (request buttons wait while an exchange ends).
    void click(QWidget *pane, const char *button)
    {
        QPushButton *target = control<QPushButton>(pane, button);
        waitUntil([&] { return target->isEnabled(); });
        QTest::mouseClick(target, Qt::LeftButton);
    }

    /// Opens the Validate pane and types the demo account into it.
    void typeDemoAccount()
    {
        openFolder(MainWindow::Folder::Validate);
        type(frame->validatePane(), "call", "N0CALL");
        type(frame->validatePane(), "password", "kardo-demo");
    }

    /// Opens the log through the Import pane's Browse and waits until the table holds it.
    void importLog(const std::string &adifText)
    {
        const QString path = home.path("log.adi");
        ASSERT_TRUE(writeFile(path, adifText));
        openFolder(MainWindow::Folder::Import);
        FileDialogs::setHandler([path](QWidget *, const FileDialogs::Request &) { return path; });
        bool loaded = false;
        QObject::connect(frame->logView(), &LogView::logLoaded, frame.get(), [&] { loaded = true; });
        click(frame->importPane(), "browse");
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        FileDialogs::setHandler({});
    }

    QString statusText() const
    {
        return frame->statusBar()->findChild<QLabel *>(QStringLiteral("messagePane"))->text();
    }
    QString cell(int row, const char *column) const
    {
        return QString::fromUtf8(frame->table().fieldText(row, column));
    }
    /// The background the grid paints a cell of a data row in.
    QColor background(int row, const char *column) const
    {
        const LogTableModel *model = frame->logView()->model();
        const int c = frame->table().findColumn(column);
        return model->data(model->index(row - 1, c), Qt::BackgroundRole).value<QColor>();
    }
    const GridColors &colors() const { return frame->logView()->model()->colors(); }

    bool waitForBox(const QString &caption, std::size_t count = 1)
    {
        return waitUntil([&] {
            return std::count_if(boxes.begin(), boxes.end(), [&](const Box &b) { return b.caption == caption; })
                >= std::ptrdiff_t(count);
        });
    }
    QString briefText() const { return frame->briefLog()->logText(); }
    QString fullText() const { return frame->fullLog()->logText(); }

    void trigger(Command id) { frame->command(id)->trigger(); }

    /// Runs the Preferences command; `edit` works the dialog while it is
    /// modal and ends it with `button`.
    void runPreferences(const std::function<void(PreferencesDialog &)> &edit, const char *button)
    {
        bool reached = false;
        QTimer::singleShot(0, frame.get(), [&] {
            auto *dialog = qobject_cast<PreferencesDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            reached = true;
            edit(*dialog);
            QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
        });
        trigger(Command::Preferences);
        ASSERT_TRUE(reached);
    }

    TemporaryLocations home;
    guitest::RecordedBoxes recordedBoxes;
    std::vector<Box> &boxes = recordedBoxes.boxes;
    std::unique_ptr<MainWindow> frame;
};

/// The calls kardo-sim has served of one operation, as its request lines.
inline QStringList served(tarvik::test::KardoSim &sim, const QString &operation)
{
    QStringList calls;
    for (const QString &line : QString::fromStdString(sim.output()).split('\n')) {
        if (line.startsWith("POST ") && line.contains(" " + operation + " "))
            calls << line;
    }
    return calls;
}
