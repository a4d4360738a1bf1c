// SPDX-License-Identifier: GPL-3.0-or-later
#include "guitesting.h"
#include "widgets/responselog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace guitest;

namespace {

// A file that cannot be opened gives a marker text, so that a comparison does not mistake it for
// an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Counts the focus arriving at the widgets it watches.
class FocusCounter : public QObject {
public:
    explicit FocusCounter(int &count) : m_count(count) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            ++m_count;
        // False lets the event go on to its widget, so counting does not change where the focus
        // goes.
        return false;
    }

private:
    // Refers to the test's own variable, which therefore has to outlive the counter.
    int &m_count;
};

} // namespace

// Feeds ResponseLog and checks its text, scrolling, focus, clipboard and saving. Appended lines
// count in logText() and logLength() straight away, but they reach the view in batches, so checks
// on the document wait with the QTRY macros. Line ends differ by outlet: CR LF in logText() and in
// the saved file, a bare newline in the document and on the clipboard. The recorders answer for
// dialogs and message boxes while they are in scope.
class ResponseLogTest : public QObject {
    Q_OBJECT

private slots:
    void appendedLinesEndInCrLfShowTheEndAndTakeTheFocus()
    {
        QWidget window;
        auto *pane = new QLineEdit(&window);
        auto *log = new ResponseLog(QColor(230, 230, 240), &window);
        log->setGeometry(0, 30, 300, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The focus starts in another widget, so the log has to take it and cannot have had it
        // from the start.
        pane->setFocus();
        QVERIFY(pane->hasFocus());

        log->appendLine(QStringLiteral("A"));
        log->appendLine(QStringLiteral("B"));
        QCOMPARE(log->logText(), QStringLiteral("A\r\nB\r\n"));
        // Two letters with a CR and an LF each: 2 * 3 = 6.
        QCOMPARE(log->logLength(), 6);
        QVERIFY(log->hasFocus());

        for (int i = 0; i < 50; ++i)
            log->appendLine(QStringLiteral("line %1").arg(i));
        // A scroll range above 0 shows that the waiting lines have reached the view and no longer
        // fit its 60 pixels.
        QTRY_VERIFY(log->verticalScrollBar()->maximum() > 0);
        QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
        QVERIFY(log->textCursor().atEnd());
        // Scrolls to the top as a reader would. The next line has to bring the end back into view.
        log->verticalScrollBar()->setValue(0);
        log->appendLine(QStringLiteral("last"));
        QTRY_COMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    }

    void anUploadsStreamOfLinesArrivesWholeAndInOrderInFewTakes()
    {
        // Two logs fed in turn as an upload's rows feed them, one delivery
        // per turn of the event loop: each log gets every text whole and in
        // order, takes lines in at most once per interval, and the focus moves
        // at most once per take, ending in the log appended to last.
        QWidget window;
        auto *pane = new QLineEdit(&window);
        auto *full = new ResponseLog(QColor(230, 240, 230), &window);
        auto *brief = new ResponseLog(QColor(230, 230, 240), &window);
        pane->setGeometry(0, 0, 400, 30);
        full->setGeometry(0, 30, 400, 300);
        brief->setGeometry(0, 330, 400, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        pane->setFocus();

        int fullTakes = 0, briefTakes = 0;
        // Each contentsChange of a document counts as one take, however many lines arrive with it.
        connect(full->document(), &QTextDocument::contentsChange, this, [&] { ++fullTakes; });
        connect(brief->document(), &QTextDocument::contentsChange, this, [&] { ++briefTakes; });
        int focusMoves = 0;
        FocusCounter counter(focusMoves);
        full->installEventFilter(&counter);
        brief->installEventFilter(&counter);

        QString fullExpected, briefExpected;
        // `expected` follows what toPlainText() gives back: a CR LF inside the text becomes one
        // newline, and the line itself ends in one more. "a\r\nb" adds "a\nb\n". The
        // processEvents() call is the one turn of the event loop per delivery, in which a due
        // batch can be taken in.
        const auto deliver = [](ResponseLog *log, QString &expected, const QString &text) {
            log->appendLine(text);
            expected += QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QLatin1Char('\n');
            QCoreApplication::processEvents();
        };
        QElapsedTimer elapsed;
        elapsed.start();
        // Five deliveries per row make 300 in all, 180 to `full` and 120 to `brief`. Taking in
        // each one singly would far exceed the limit below, unless the machine is very slow.
        for (int row = 1; row <= 60; ++row) {
            const QString call = QStringLiteral("DL%1ABC").arg(row);
            deliver(brief, briefExpected, QStringLiteral("Sending Kardo to: ") + call);
            deliver(full, fullExpected,
                    QStringLiteral("POST /WebServices/Telvane.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n<CallsignTo>")
                        + call + QStringLiteral("</CallsignTo>"));
            deliver(full, fullExpected, QStringLiteral("\r\n *** Successfully connected to server! ***\r\n"));
            deliver(full, fullExpected, QStringLiteral("HTTP/1.1 200 OK\r\n\r\nResult: OK, QSO with ") + call);
            deliver(brief, briefExpected, QStringLiteral("Result: OK, QSO with ") + call + QStringLiteral("\r\n"));
        }
        QTRY_COMPARE(full->toPlainText(), fullExpected);
        QTRY_COMPARE(brief->toPlainText(), briefExpected);
        // The most takes that the elapsed time allows. Nine tenths of the interval leave room for
        // a timer that fires a little early, and the 2 for the takes at either end. With an
        // interval of 100 ms and 450 ms elapsed this would be 450 / 90 + 2 = 7.
        const int interval = int(elapsed.elapsed() / (ResponseLog::FlushIntervalMs * 9 / 10)) + 2;
        QVERIFY2(fullTakes <= interval && briefTakes <= interval,
                 qPrintable(QStringLiteral("%1 and %2 takes in %3 ms").arg(fullTakes).arg(briefTakes).arg(elapsed.elapsed())));
        // The last delivery of each row goes to `brief`, so the focus has to end there.
        QTRY_VERIFY(brief->hasFocus());
        QVERIFY2(focusMoves <= fullTakes + briefTakes, qPrintable(QString::number(focusMoves)));
        QCOMPARE(full->verticalScrollBar()->value(), full->verticalScrollBar()->maximum());
    }

    void longWrappedLinesEndAtTheBottomAndTheKeysScrollBack()
    {
        ResponseLog log(Qt::white);
        log.resize(300, 200);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        // 300 letters do not fit into a view 300 pixels wide, so each text wraps over several
        // rows. The end then depends on the finished layout and not on the number of lines.
        for (int i = 0; i < 20; ++i)
            log.appendLine(QString(300, QLatin1Char('x')) + QStringLiteral("\r\n") + QString::number(i));
        log.appendLine(QStringLiteral("the end"));
        QTRY_VERIFY(log.verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
        const QRect last = log.cursorRect();
        // cursorRect() is relative to the viewport. A top of 0 or more and a bottom within its
        // height mean that the end of the text can really be seen, not only that the scroll bar
        // stands at its maximum.
        QVERIFY2(last.top() >= 0 && last.bottom() <= log.viewport()->height(), qPrintable(QString::number(last.top())));

        QTest::keyClick(&log, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(log.verticalScrollBar()->value(), 0);
    }

    void textsAreTakenAsTheyAre()
    {
        ResponseLog log(Qt::white);
        // A null string is a line like any other and leaves just its CR LF. The next text shows
        // that blanks at either end and a line break inside are kept.
        log.appendLine(QString());
        log.appendLine(QStringLiteral("  *** Error *** \r\n7"));
        QCOMPARE(log.logText(), QStringLiteral("\r\n  *** Error *** \r\n7\r\n"));
    }

    void clearAndCopyLeaveAnEmptyLogAndTheClipboardAlone()
    {
        ResponseLog log(Qt::white);
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        // With nothing in the log, copying must not replace what the clipboard holds.
        log.copyLog();
        log.clearLog();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        log.appendLine(QStringLiteral("A"));
        log.appendLine(QStringLiteral("B"));
        log.copyLog();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("A\nB\n"));
        // Copying must not leave the text marked in the view.
        QVERIFY(!log.textCursor().hasSelection());
        log.clearLog();
        QCOMPARE(log.logLength(), 0);
    }

    void saveNeedsTenCharacters_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("asked");
        // The limit counts the line end: 7 characters and CR LF make 9, which is too few, and 8
        // make 10, which is enough.
        QTest::newRow("9 characters") << QStringLiteral("1234567") << false;
        QTest::newRow("10 characters") << QStringLiteral("12345678") << true;
    }

    void saveNeedsTenCharacters()
    {
        QFETCH(QString, line);
        QFETCH(bool, asked);
        // Made without a path, the recorder answers like a cancelled dialog. That is why no
        // message box appears even when the user is asked.
        RecordedFileDialogs dialogs;
        RecordedBoxes boxes;
        ResponseLog log(Qt::white);
        log.appendLine(line);
        log.saveLog();
        QCOMPARE(dialogs.requests.size(), std::size_t(asked ? 1 : 0));
        QVERIFY(boxes.boxes.empty());
        if (asked) {
            const FileDialogs::Request &request = dialogs.requests[0];
            QCOMPARE(request.mode, FileDialogs::Mode::Save);
            QCOMPARE(request.directory, QStringLiteral("log.txt"));
            QCOMPARE(request.defaultSuffix, QStringLiteral("txt"));
            QVERIFY(request.filter.startsWith(QStringLiteral("Text files (*.txt)")));
        }
    }

    void theSaveDialogHasOneTextFilesEntryThatShowsEveryFile()
    {
        TemporaryLocations settings;
        const QString earlier = settings.path("earlier.log");
        QVERIFY(writeFile(earlier, "earlier\n"));
        const QString oldCurrent = QDir::currentPath();
        // The dialog is asked for the relative name "log.txt", so the current directory decides
        // which folder it lists. It is set back once the dialog is closed.
        QVERIFY(QDir::setCurrent(settings.path({})));
        RecordedBoxes boxes;
        ResponseLog log(Qt::white);
        log.appendLine(QStringLiteral("Result: OK, 1 QSO"));

        // The real dialog: the user finds the earlier log in the list and
        // types its name.
        QStringList entries;
        bool listed = false;
        // After 10 seconds the user goes on even if the file is not listed, so the test ends in a
        // failed check instead of waiting for ever.
        QDeadlineTimer patience(10000);
        QTimer user;
        // saveLog() does not return while its dialog is open, so the user is played by a timer
        // that fires in the dialog's own event loop. It has to be started before the call. Ticks
        // that come before the dialog is up do nothing.
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *files = dialog->findChild<QListView *>(QStringLiteral("listView"));
            // match() needs a valid index to start from. An empty list gives none, and `listed`
            // then stays false until a later tick.
            const QModelIndex first = files ? files->model()->index(0, 0, files->rootIndex()) : QModelIndex();
            listed = first.isValid()
                     && !files->model()->match(first, Qt::DisplayRole, QStringLiteral("earlier.log"), 1, Qt::MatchExactly).isEmpty();
            // The folder's list is filled in the background.
            if (!listed && !patience.hasExpired())
                return;
            // Stopped before the typing, so that no further tick can start a second round while
            // the keys are handled.
            user.stop();
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    entries << types->itemText(i);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                // Without the name field nothing can be typed, and closing the dialog is what lets
                // saveLog() return.
                dialog->reject();
                return;
            }
            name->clear();
            QTest::keyClicks(name, QStringLiteral("earlier.log"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        user.start(10);
        log.saveLog();
        user.stop();
        QDir::setCurrent(oldCurrent);

        QCOMPARE(entries, QStringList{QStringLiteral("Text files (*.txt)")});
        QVERIFY(listed);
        // The earlier line keeps its bare newline, and the log follows it with CR LF: the file is
        // added to, not replaced.
        QCOMPARE(contents(earlier), QByteArray("earlier\nResult: OK, 1 QSO\r\n"));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
    }

    void saveAppendsToTheChosenFileAndSaysWhere()
    {
        TemporaryLocations settings;
        const QString path = settings.path("log.txt");
        QVERIFY(writeFile(path, "earlier\n"));
        RecordedFileDialogs dialogs(path);
        RecordedBoxes boxes;
        ResponseLog log(Qt::white);
        log.appendLine(QStringLiteral("Sending Kardo to: DL1ABC"));
        log.appendLine(QStringLiteral("Result: OK"));
        log.saveLog();
        // A second save adds the whole log again, so saving neither empties it nor remembers what
        // was written.
        log.saveLog();
        const QByteArray once = "Sending Kardo to: DL1ABC\r\nResult: OK\r\n";
        QCOMPARE(contents(path), "earlier\n" + once + once);
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("All text saved to ") + path);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("SAVE LOG"));
        QCOMPARE(boxes.boxes[0].icon, MessageIcon::Information);
    }

    void cancelledOrFailedSaveWritesNothingAndNeverSaysSaved()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        ResponseLog log(Qt::white);
        log.appendLine(QStringLiteral("0123456789"));
        {
            // The inner block ends this recorder's life before the next one takes over the
            // dialogs.
            RecordedFileDialogs cancelled;
            log.saveLog();
        }
        QVERIFY(boxes.boxes.empty());

        // The folder does not exist, so the file cannot be created and the save has to end in the
        // error box.
        RecordedFileDialogs dialogs(settings.path("no such folder/log.txt"));
        log.saveLog();
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes[0].icon, MessageIcon::Stop);
        QVERIFY(boxes.boxes[0].text.contains(settings.path("no such folder/log.txt")));
        // Ten digits and CR LF make 12: the failed save has left the log as it was.
        QCOMPARE(log.logLength(), 12);
    }
};

QTEST_MAIN(ResponseLogTest)
#include "responselog_test.moc"
