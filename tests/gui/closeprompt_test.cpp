// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "gui/panes/importlogpane.h"
#include "guitesting.h"
#include "programwindow.h"
#include "widgets/loggrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace guitest;
using Choice = MessageBoxes::SaveChoice;

namespace {

// Drives a whole program window through typing, undo, checks, saves and opening another log, and
// checks when the question about unsaved text comes up and what each answer leads to. OpenWindow
// writes the logs, shows the window and loads log.adi; a test must see ready before it acts. The
// answer to the question is put into boxes.saveAnswer beforehand, and the outcome is read from
// boxes.questions, the recorded file dialog requests, the table and the files on disk.
const QString Question = QStringLiteral("Tarvik|Save the log before closing?");

// The window, shown and active, with a log of two contacts read. other.adi
// holds one contact, lower.adi one whose mode Check Log rewrites.
struct OpenWindow {
    // Each step that fails returns early and leaves ready false, so the failure surfaces in the
    // test's own check of ready.
    explicit OpenWindow(const TemporaryLocations &settings) : path(settings.path("log.adi"))
    {
        std::string lower = contact("G4ABC");
        // The replaced field is 11 characters long, 8 for the tag and 3 for the mode. The new text
        // is as long, so the length 3 in the tag stays true. Were the field absent, rfind() would
        // give npos and replace() would throw.
        lower.replace(lower.rfind("<MODE:3>SSB"), 11, "<MODE:3>ssb");
        if (!writeFile(path, contact("DL1ABC") + contact("DL2XYZ")) || !writeFile(settings.path("other.adi"), contact("G4ABC"))
            || !writeFile(settings.path("lower.adi"), lower))
            return;
        frame.show();
        frame.activateWindow();
        if (!QTest::qWaitForWindowActive(&frame))
            return;
        ready = open(path);
    }

    // The spy exists before the log is opened, and its count is looked at first: wait() sees only
    // signals still to come, so a load that had already ended would cost the full ten seconds and
    // count as failed.
    bool open(const QString &log)
    {
        QSignalSpy loaded(frame.logView(), &LogView::logLoaded);
        frame.openLogInImportPane(log);
        return loaded.count() > 0 || loaded.wait(10000);
    }

    // Edits as a user would: F2 opens the cell's line edit, which takes the focus, and Return
    // commits it. Model row 0 is table row 1, because table row 0 holds the field names. Selecting
    // all first makes the typed text replace the old call instead of adding to it.
    void typeIntoFirstCell(const QString &text)
    {
        LogGrid *grid = frame.logView()->grid();
        grid->setFocus();
        grid->setCurrentIndex(frame.logView()->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor)
            return;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(frame.table().text(1, 0), text.toStdString());
    }

    void click(const char *button)
    {
        QTest::mouseClick(frame.importPane()->findChild<QAbstractButton *>(QLatin1String(button)), Qt::LeftButton);
    }

    // The desktop's close button: a close event to the window.
    bool closeFromTheDesktop()
    {
        // A QCloseEvent starts out accepted, so only a window that ignores it yields false.
        // Sending the event does not by itself hide the window, which is why acceptance is the
        // result here and not visibility.
        QCloseEvent event;
        QApplication::sendEvent(&frame, &event);
        return event.isAccepted();
    }

    QString path;
    // Declared before frame, so the recorder is in place while the window is built and is
    // destroyed after it.
    RecordedBoxes boxes;
    ProgramWindow frame;
    bool ready = false;
};

} // namespace

class ClosePromptTest : public QObject {
    Q_OBJECT

private slots:
    // The steps in "done" are separated by commas and run from left to right. What counts is
    // whether the texts differ from those last read or saved: undoing a typed cell returns to the
    // read state, but undoing it after a save moves away from the saved one.
    void closingAsksOnlyWhileATextIsUnsaved_data()
    {
        QTest::addColumn<QString>("done");
        QTest::addColumn<bool>("asked");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("a check that only colours") << "check" << false;
        QTest::newRow("a typed cell") << "type" << true;
        QTest::newRow("a typed cell undone") << "type,undo" << false;
        QTest::newRow("a typed cell undone and redone") << "type,undo,redo" << true;
        QTest::newRow("a check that rewrites a mode") << "lower,check" << true;
        QTest::newRow("a typed cell saved") << "type,save" << false;
        QTest::newRow("a typed cell saved, then undone") << "type,save,undo" << true;
    }

    void closingAsksOnlyWhileATextIsUnsaved()
    {
        QFETCH(QString, done);
        QFETCH(bool, asked);
        TemporaryLocations settings;
        const Choice answer = Choice::Cancel;
        RecordedFileDialogs dialogs(settings.path("saved.adi"));
        OpenWindow window(settings);
        window.boxes.saveAnswer = answer;
        QVERIFY(window.ready);
        // "type,undo,redo" gives three steps on the same window, so each one builds on the state
        // the last one left.
        for (const QString &step : done.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("lower"))
                QVERIFY(window.open(settings.path("lower.adi")));
            else if (step == QLatin1String("check"))
                window.click("checkLog");
            else if (step == QLatin1String("type"))
                window.typeIntoFirstCell(QStringLiteral("G4ABC"));
            else if (step == QLatin1String("undo"))
                QTest::keyClick(&window.frame, Qt::Key_Z, Qt::ControlModifier);
            else if (step == QLatin1String("redo"))
                QTest::keyClick(&window.frame, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            else if (step == QLatin1String("save"))
                window.frame.command(Command::SaveLogAs)->trigger();
        }
        // Cancel keeps the window; without a question the close goes through.
        QCOMPARE(window.closeFromTheDesktop(), !asked);
        QCOMPARE(window.boxes.questions.size(), std::size_t(asked ? 1 : 0));
        if (asked)
            QCOMPARE(window.boxes.questions.front(), Question);
    }

    // "savedTo" is what the file dialog answers. Discard and Cancel get a usable name too, so a
    // file that is not there afterwards shows that nothing was written.
    void saveWritesTheLogBeforeTheWindowClosesAndDiscardClosesAtOnce_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("savedTo");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Save") << int(Choice::Save) << "saved.adi" << true;
        QTest::newRow("Save, the file dialog cancelled") << int(Choice::Save) << "" << false;
        QTest::newRow("Discard") << int(Choice::Discard) << "saved.adi" << true;
        QTest::newRow("Cancel") << int(Choice::Cancel) << "saved.adi" << false;
    }

    void saveWritesTheLogBeforeTheWindowClosesAndDiscardClosesAtOnce()
    {
        QFETCH(int, choice);
        QFETCH(QString, savedTo);
        QFETCH(bool, closed);
        TemporaryLocations settings;
        const Choice answer = Choice(choice);
        RecordedFileDialogs dialogs(savedTo.isEmpty() ? QString() : settings.path(savedTo));
        OpenWindow window(settings);
        window.boxes.saveAnswer = answer;
        QVERIFY(window.ready);
        window.typeIntoFirstCell(QStringLiteral("G4ABC"));

        // Exit asks as the desktop's close button does.
        window.frame.command(Command::Exit)->trigger();
        QCOMPARE(window.boxes.questions.size(), std::size_t(1));
        QCOMPARE(window.frame.isVisible(), !closed);
        // Only the answer Save together with a chosen file name leaves a file. Save with a
        // cancelled dialog still makes one dialog request, but writes nothing and keeps the window
        // open.
        const bool saved = Choice(choice) == Choice::Save && !savedTo.isEmpty();
        QCOMPARE(dialogs.requests.size(), std::size_t(Choice(choice) == Choice::Save ? 1 : 0));
        QCOMPARE(QFile::exists(settings.path("saved.adi")), saved);
        // The typed call is one character shorter than DL1ABC, so the tag has to carry the new
        // length 5 and not the 6 that was read.
        if (saved)
            QVERIFY(readFile(settings.path("saved.adi")).contains("<CALL:5>G4ABC"));
    }

    void openingAnotherLogAsksFirstAndCancelKeepsTheTable()
    {
        TemporaryLocations settings;
        const Choice answer = Choice::Cancel;
        OpenWindow window(settings);
        window.boxes.saveAnswer = answer;
        QVERIFY(window.ready);
        window.typeIntoFirstCell(QStringLiteral("G4ABC"));
        const QString other = settings.path("other.adi");

        // Called directly and not through window.open(), which would wait for a load that Cancel
        // prevents. The question is asked and answered before the call returns.
        window.frame.openLogInImportPane(other);
        QCOMPARE(window.boxes.questions, std::vector<QString>{Question});
        QVERIFY(!window.frame.logView()->isLoading());
        QCOMPARE(window.frame.table().text(1, 0), std::string_view("G4ABC"));
        QVERIFY(window.boxes.boxes.empty());

        window.boxes.saveAnswer = Choice::Discard;
        QVERIFY(window.open(other));
        QCOMPARE(window.boxes.questions.size(), std::size_t(2));
        // other.adi holds the very call that was typed, so this text alone does not tell the logs
        // apart. The row count does: 2 is the names row and one contact, where log.adi has 3.
        QCOMPARE(window.frame.table().text(1, 0), std::string_view("G4ABC"));
        QCOMPARE(window.frame.table().rowCount(), 2);
        // The new log starts unsaved-free: no question to close it.
        QVERIFY(window.closeFromTheDesktop());
        QCOMPARE(window.boxes.questions.size(), std::size_t(2));
    }
};

QTEST_MAIN(ClosePromptTest)
#include "closeprompt_test.moc"
