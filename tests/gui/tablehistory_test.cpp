// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "gui/panes/importlogpane.h"
#include "gui/tablehistory.h"
#include "guitesting.h"
#include "programwindow.h"
#include "widgets/loggrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace guitest;

namespace {

// Every cell as "text/state", row by row, the header row first.
QStringList dump(const LogTable &table)
{
    // The state is written next to the text, so comparing two dumps also notices a cell whose text
    // is right but whose check result was not restored.
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << QString::fromStdString(std::string(table.text(r, c))) + "/" + QString::number(int(table.state(r, c)));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Runs `open`, which is to show a context menu, and clicks its item `choose`.
bool chooseFromMenu(const std::function<void()> &open, const QString &choose)
{
    // A context menu may hold `open` inside an event loop of its own, so the choice cannot be made
    // by code that follows the call. A timer started beforehand looks for the popup every 5 ms and
    // clicks from within that loop. The result is false when no menu came up in time or the menu
    // has no such item.
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // No menu is on screen yet, so this round does nothing and the next tick looks again.
        if (!menu || !menu->isVisible())
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == choose) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        // Reached when no item has the wanted text. The menu is closed all the same, since
        // otherwise `open` might never return.
        menu->close();
    });
    poll.start(5);
    open();
    // Gives work still queued by the click its turn before the caller looks at the table.
    QCoreApplication::processEvents();
    return chosen;
}

// The window with a log read and checked (so that states are set), shown and active.
struct CheckedWindow {
    // A constructor cannot report failure by a return value, so each early return leaves `ready`
    // false. Tests check `ready` before they use the window. When it is true, the history already
    // holds one step, "Check Log", which the tests count on.
    explicit CheckedWindow(const TemporaryLocations &settings)
    {
        const QString path = settings.path("log.adi");
        // Row 2 fails the check (a band of no list, a short report); "usb" is rewritten.
        const std::string log = contact("DL1ABC") + contact("DL2XYZ", "21M", "5") + contact("DL3QRS/P");
        std::string lower = log;
        // rfind() picks the last match, so only the third contact changes. The 11 characters are
        // the 8 of "<MODE:3>" and the 3 of "SSB"; the replacement has the same length, so the
        // field length of 3 stays right.
        lower.replace(lower.rfind("<MODE:3>SSB"), 11, "<MODE:3>usb");
        if (!writeFile(path, lower))
            return;
        frame.show();
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame))
            return;
        QSignalSpy loaded(frame.logView(), &LogView::logLoaded);
        frame.openLogInImportPane(path);
        if (!loaded.wait(10000))
            return;
        click("checkLog");
        // Set last, and only if the table has a BAND column, which the tests look up by name.
        ready = frame.table().findColumn("BAND") >= 0;
    }

    void click(const char *button)
    {
        auto *b = frame.importPane()->findChild<QAbstractButton *>(QLatin1String(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QWidget *viewport() const { return frame.logView()->grid()->viewport(); }
    QPoint cellCenter(int tableRow, int column) const
    {
        // Row 0 of the table is the header, which the model does not count as a row. Table row 3
        // is therefore model row 2, while columns are numbered alike in both.
        const LogGrid *grid = frame.logView()->grid();
        return grid->visualRect(frame.logView()->model()->index(tableRow - 1, column)).center();
    }
    bool rightClickAndChoose(int tableRow, int column, const QString &item)
    {
        // The click goes to the native window and not to a widget, so that Qt handles it like a
        // user's right click, context menu included. The point must therefore be given relative to
        // the frame.
        const QPoint at = viewport()->mapTo(&frame, cellCenter(tableRow, column));
        return chooseFromMenu([&] { QTest::mouseClick(frame.windowHandle(), Qt::RightButton, {}, at); }, item)
            && reactivate();
    }
    // The desktop gives the window the focus back when a menu closes.
    bool reactivate()
    {
        frame.activateWindow();
        return QTest::qWaitForWindowActive(&frame);
    }
    // Both keys are sent to the grid, so the tests cover the shortcuts as they work while the user
    // is in the table, not just the commands behind them.
    void undoKey() { QTest::keyClick(frame.logView()->grid(), Qt::Key_Z, Qt::ControlModifier); }
    void redoKey() { QTest::keyClick(frame.logView()->grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    QString undoText() const { return frame.command(Command::Undo)->text(); }
    QString redoText() const { return frame.command(Command::Redo)->text(); }

    // Members are built in this order and destroyed in reverse, so `boxes` is in place before the
    // frame exists and until after it is gone.
    RecordedBoxes boxes;
    ProgramWindow frame;
    bool ready = false;
};

} // namespace

// Tests undo and redo at two levels. The first three tests drive a CheckedWindow with menus, keys
// and typing, and compare dumps of the table taken before and after. The last two use a bare
// LogTable with a TableHistory, where the memory limit can be set exactly, to check which steps
// are dropped and whether the table still counts as modified.
class TableHistoryTest : public QObject {
    Q_OBJECT

private slots:
    // `row` is a table row, so 1 is the first contact, and `field` names the column that is
    // right-clicked. `step` is the text expected after "Undo " and "Redo ".
    void eachCommandOfTheMenuIsUndoneAndRedoneByTheKeys_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("step");
        QTest::newRow("Replace In Column") << "Replace In Column" << 1 << "BAND" << "Replace In Column";
        QTest::newRow("Remove Alpha") << "Remove Alpha" << 2 << "CALL" << "Remove Alpha";
        QTest::newRow("Remove Numeric") << "Remove Numeric" << 1 << "CALL" << "Remove Numeric";
        // The clicked call, DL1ABC, has no symbol in it. The table can change only if the command
        // reaches the slash of DL3QRS/P in row 3.
        QTest::newRow("Remove Symbols") << "Remove Symbols" << 1 << "CALL" << "Remove Symbols";
        QTest::newRow("Combine Columns") << "Combine Columns" << 1 << "CALL" << "Combine Columns";
        QTest::newRow("Duplicate Column") << "Duplicate Column" << 3 << "TIME_ON" << "Duplicate Column";
        QTest::newRow("Delete Column") << "Delete Column" << 1 << "MODE" << "Delete Column";
        QTest::newRow("Delete Row") << "Delete Row" << 1 << "CALL" << "Delete Row";
        // Clicked on row 3, while the row that fails the check is row 2, so the command must find
        // its rows itself and not take the clicked one.
        QTest::newRow("Delete Invalid Rows") << "Delete Invalid Rows" << 3 << "CALL" << "Delete Invalid Rows";
    }

    void eachCommandOfTheMenuIsUndoneAndRedoneByTheKeys()
    {
        QFETCH(QString, item);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QString, step);
        TemporaryLocations settings;
        CheckedWindow window(settings);
        QVERIFY(window.ready);
        const LogTable &table = window.frame.table();
        // Taken after the check, so it holds the check's states and the rewritten mode. Undoing
        // one step has to bring all of that back.
        const QStringList before = dump(table);

        QVERIFY(window.rightClickAndChoose(row, table.findColumn(field.toStdString()), item));
        const QStringList after = dump(table);
        // Without a real change, the comparisons after undo and redo would pass without proving
        // anything.
        QVERIFY(after != before);
        QCOMPARE(window.undoText(), QStringLiteral("Undo ") + step);

        window.undoKey();
        QCOMPARE(dump(table), before);
        // With the command undone, the next step down is the check made by CheckedWindow.
        QCOMPARE(window.undoText(), QStringLiteral("Undo Check Log"));
        QCOMPARE(window.redoText(), QStringLiteral("Redo ") + step);
        window.redoKey();
        QCOMPARE(dump(table), after);
        // Two steps back: the first takes off the command that was just redone, the second takes
        // off the check.
        window.undoKey();
        window.undoKey();
        // Back to the log as read: the check's colours and its rewrite of "usb" are gone.
        QVERIFY(dump(table).join('\n').contains(QStringLiteral("usb/0")));
        QVERIFY(!dump(table).join('\n').contains(QStringLiteral("/1")));
        // Reading the log is not a step, so nothing is left to undo here and the command's text
        // loses its step name.
        QVERIFY(!window.frame.command(Command::Undo)->isEnabled());
        QCOMPARE(window.undoText(), QStringLiteral("Undo"));
    }

    void aRenameFromTheHeaderMenuIsOneStep()
    {
        TemporaryLocations settings;
        CheckedWindow window(settings);
        QVERIFY(window.ready);
        const LogTable &table = window.frame.table();
        const QStringList before = dump(table);
        QHeaderView *header = window.frame.logView()->grid()->horizontalHeader();
        // Section 4 is the MODE column. The point lies 5 pixels inside its left edge at half the
        // header's height, and is then translated to the frame, since the click goes to the native
        // window.
        const QPoint onMode(header->sectionViewportPosition(4) + 5, header->height() / 2);
        const QPoint at = header->viewport()->mapTo(&window.frame, onMode);
        QVERIFY(chooseFromMenu([&] { QTest::mouseClick(window.frame.windowHandle(), Qt::RightButton, {}, at); },
                               QStringLiteral("COMMENT")));
        QVERIFY(window.reactivate());
        QCOMPARE(table.text(0, 4), std::string_view("COMMENT"));
        QCOMPARE(window.undoText(), QStringLiteral("Undo Rename Column to COMMENT"));
        window.frame.command(Command::Undo)->trigger();
        QCOMPARE(dump(table), before);
        // The model's header has to follow the table, or the grid would go on showing the new name
        // after the undo.
        QCOMPARE(window.frame.logView()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("MODE"));
    }

    void aTypedCellIsUndoneAndRedoneByTheKeys()
    {
        TemporaryLocations settings;
        CheckedWindow window(settings);
        QVERIFY(window.ready);
        const LogTable &table = window.frame.table();
        const QStringList before = dump(table);
        LogGrid *grid = window.frame.logView()->grid();
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        // Model row 0, column 0 is the call of the first contact, read below as table.text(1, 0).
        grid->setCurrentIndex(window.frame.logView()->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = nullptr;
        // The editor appears and takes the focus only after F2 has been handled. The assignment is
        // part of the condition, so each retry looks at the focus widget afresh, and a line edit
        // outside the grid does not count.
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) && grid->isAncestorOf(editor));
        // Selected so that the typed text replaces the old call and is not added to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("G4ABC"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits a moment after the key.
        QTRY_COMPARE(table.text(1, 0), std::string_view("G4ABC"));
        const QStringList after = dump(table);
        QCOMPARE(window.undoText(), QStringLiteral("Undo Edit Cell"));

        window.undoKey();
        QCOMPARE(dump(table), before);
        window.redoKey();
        QCOMPARE(dump(table), after);
        QCOMPARE(window.frame.logView()->model()->index(0, 0).data().toString(), QStringLiteral("G4ABC"));
    }

    void theOldestStepsGoPastTheMemoryLimitAndTheNewestStillUndoExactly()
    {
        LogTable table;
        LogTable::Builder builder({"CALL", "COMMENT"});
        // 500 rows of 200 characters make 100,000 characters for the comment column alone. A step
        // that keeps the old and the new text thus takes over 200,000 bytes, as checked below.
        for (int r = 0; r < 500; ++r) {
            builder.addRow();
            builder.setCell(0, "DL" + std::to_string(r) + "ABC");
            builder.setCell(1, std::string(200, 'c'));
        }
        table.assign(std::move(builder));
        table.setLogOpen(true);
        TableHistory history(table);
        // Each step rewrites the comment column: a little over 100 kB a side.
        auto rewrite = [&](char c) {
            // record() runs the lambda and keeps what it changed as one step, named by the letter,
            // so the 500 setText() calls are undone together. Row 0 is left alone because it holds
            // the column names.
            history.record(QString(QLatin1Char(c)), [&] {
                for (int r = 1; r < table.rowCount(); ++r)
                    table.setText(r, 1, std::string(200, c));
            });
        };
        rewrite('a');
        const std::size_t oneStep = history.memoryUsed();
        QVERIFY(oneStep > 200000);
        // Room for three steps and a half. After a, b, c, d and e, four steps would be too many,
        // so a and b are dropped and c is the oldest one left.
        history.setMemoryLimit(oneStep * 3 + oneStep / 2);
        const QStringList first = dump(table);
        for (char c : {'b', 'c', 'd', 'e'})
            rewrite(c);
        QCOMPARE(history.stack()->count(), 3);
        QVERIFY(history.memoryUsed() <= history.memoryLimit());
        QCOMPARE(history.stack()->text(0), QStringLiteral("c"));
        QVERIFY(history.isModified());

        // Undoing e, d and c leads to the table as c found it, which is the column full of 'b'.
        // The step that wrote 'b' is gone, so there is no way further back.
        for (int i = 0; i < 3; ++i)
            history.undo();
        QVERIFY(!history.canUndo());
        QCOMPARE(table.text(1, 1), std::string_view(std::string(200, 'b')));
        QVERIFY(dump(table) != first);
        // The table as opened is out of reach: it stays unsaved at every index.
        QVERIFY(history.isModified());
        history.redo();
        QCOMPARE(table.text(500, 1), std::string_view(std::string(200, 'c')));

        // A step larger than the limit is not kept at all.
        history.setSaved();
        history.setMemoryLimit(oneStep / 2);
        QCOMPARE(history.stack()->count(), 0);
        QVERIFY(!history.isModified());
        // The change itself is made although its step is not kept. The table must count as
        // modified even with an empty stack.
        rewrite('f');
        QCOMPARE(history.stack()->count(), 0);
        QVERIFY(history.isModified());
    }

    void theSavedStateSurvivesATrimAndUndoingBackToItIsUnmodified()
    {
        LogTable table;
        LogTable::Builder builder({"CALL"});
        builder.addRow();
        table.assign(std::move(builder));
        TableHistory history(table);
        for (const char *call : {"A1", "B2", "C3"})
            history.record(QString::fromLatin1(call), [&] { table.setText(1, 0, call); });
        // Takes back C3, so the state marked as saved is the call B2, with two steps below it and
        // one to redo.
        history.undo();
        history.setSaved();
        QVERIFY(!history.isModified());
        // A new step discards the redo of C3, which leaves A1, B2 and D4.
        history.record(QStringLiteral("D4"), [&] { table.setText(1, 0, "D4"); });
        QVERIFY(history.isModified());
        // One byte less than is in use, so exactly one step has to go. The saved state then lies
        // one step above the bottom and no longer two, and the undo below must still recognise it.
        history.setMemoryLimit(history.memoryUsed() - 1); // the oldest step goes
        QCOMPARE(history.stack()->count(), 2);
        history.undo();
        QCOMPARE(table.text(1, 0), std::string_view("B2"));
        QVERIFY(!history.isModified());
        // One step past the saved state. The table differs from what was saved, so it is modified
        // again.
        history.undo();
        QCOMPARE(table.text(1, 0), std::string_view("A1"));
        QVERIFY(history.isModified());
    }
};

QTEST_MAIN(TableHistoryTest)
#include "tablehistory_test.moc"
