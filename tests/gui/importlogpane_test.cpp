// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/filedialogs.h"
#include "gui/panes/importlogpane.h"
#include "panetesting.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/// Answers the Open dialog with the queued paths, one per question ("" is Cancel).
class FileAnswers {
public:
    // The handler is one for the whole process and holds a pointer to this object, so only one
    // FileAnswers can be in effect at a time. Answers are handed out in order, and once they run
    // out every further question is answered with Cancel. The request is recorded in either case.
    explicit FileAnswers(QStringList answers) : m_answers(std::move(answers))
    {
        FileDialogs::setHandler([this](QWidget *, const FileDialogs::Request &request) {
            requests.push_back(request);
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    // Takes the handler back, since it would otherwise go on using an object that no longer
    // exists.
    ~FileAnswers() { FileDialogs::setHandler({}); }

    QList<FileDialogs::Request> requests;

private:
    QStringList m_answers;
};

// Tests the pane without a main window. The loader set in init() takes the window's place: it
// notes each path in m_loaded and returns m_loaderAnswer, while the signals for checking, sending
// and details are caught by spies.
class ImportDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. One object serves them all, so the
    // recorded paths and the loader's answer are put back here and the pane is built anew.
    void init()
    {
        QVERIFY(m_folder.isValid());
        // The files really exist, because the pane does not pass a missing file on to its loader.
        m_first = touch("first.adi");
        m_second = touch("second log.adi");
        m_loaded.clear();
        m_loaderAnswer = true;
        m_pane = std::make_unique<ImportLogPane>();
        m_pane->setLogLoader([this](const QString &path) {
            m_loaded << path;
            return m_loaderAnswer;
        });
        // The pane has to be the active window, or the focus checks and the key presses sent to
        // the focus widget would find no widget.
        QVERIFY(showActive(m_pane.get()));
    }

    // Destroys the pane while the members its loader refers to are still there.
    void cleanup() { m_pane.reset(); }

    void browseShowsTheChosenPathAndHasItLoaded()
    {
        MessageRecorder boxes;
        FileAnswers answers({m_first, m_second});

        click("browse");
        QCOMPARE(edit(m_pane.get(), "path")->text(), m_first);
        click("browse");

        // One load per choice, in the order chosen; the second path also replaces the first in the
        // field.
        QCOMPARE(m_loaded, QStringList({m_first, m_second}));
        QCOMPARE(edit(m_pane.get(), "path")->text(), m_second);
        QCOMPARE(boxes.boxes.size(), 0);
        QCOMPARE(answers.requests.size(), 2);
        QCOMPARE(answers.requests.front().mode, FileDialogs::Mode::Open);
        QVERIFY(answers.requests.front().filter.startsWith("ADIF logs (*.adi *.adif)"));
    }

    void cancellingBrowseKeepsThePathAndLoadsNothing()
    {
        MessageRecorder boxes;
        FileAnswers answers({""});
        // Text that matches no file, so its survival shows that Cancel leaves the field as it was.
        edit(m_pane.get(), "path")->setText("typed by hand");

        click("browse");

        QCOMPARE(edit(m_pane.get(), "path")->text(), "typed by hand");
        QVERIFY(m_loaded.isEmpty());
        QCOMPARE(boxes.boxes.size(), 0);
    }

    // The two places where opening can fail. A file that is gone is refused before the loader is
    // asked, hence 0 loads; an existing one reaches the loader once, and its false leads to the
    // same message.
    void aFileThatCannotBeOpenedIsReportedWithTheFocusOnThePath_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("loaderAnswer");
        QTest::addColumn<int>("loads");

        QTest::newRow("chosen file is gone before it is checked") << true << true << 0;
        QTest::newRow("main window cannot open it") << false << false << 1;
    }

    void aFileThatCannotBeOpenedIsReportedWithTheFocusOnThePath()
    {
        QFETCH(bool, missing);
        QFETCH(bool, loaderAnswer);
        QFETCH(int, loads);

        const QString path = missing ? m_folder.filePath("gone.adi") : m_first;
        MessageRecorder boxes;
        FileAnswers answers({path});
        m_loaderAnswer = loaderAnswer;
        // The focus starts on another widget, so finding it on the path afterwards proves that the
        // error moved it.
        child<QPushButton>(m_pane.get(), "browse")->setFocus();

        click("browse");

        QCOMPARE(boxes.onlyFieldError(), fieldError("Cannot open selected file"));
        QCOMPARE(QApplication::focusWidget(), edit(m_pane.get(), "path"));
        QCOMPARE(edit(m_pane.get(), "path")->text(), path);
        QCOMPARE(m_loaded.size(), loads);
    }

    void checkAndSendButtonsAskTheMainWindow()
    {
        QSignalSpy check(m_pane.get(), &ImportLogPane::checkLog);
        QSignalSpy send(m_pane.get(), &ImportLogPane::sendLog);

        click("checkLog");
        QCOMPARE(check.size(), 1);
        QCOMPARE(send.size(), 0);
        click("sendLog");
        QCOMPARE(check.size(), 1);
        QCOMPARE(send.size(), 1);
    }

    // Return acts on what the field holds: a path not yet loaded goes to the loader, and once that
    // log is open the next Return sends it. The second press must not load again, so m_loaded
    // keeps its single entry.
    void enterInThePathOpensATypedLogAndSendsTheOpenOne()
    {
        QSignalSpy send(m_pane.get(), &ImportLogPane::sendLog);
        FileAnswers answers({});
        QLineEdit *path = edit(m_pane.get(), "path");
        path->setFocus();
        QTest::keyClicks(path, m_first);

        QTest::keyClick(path, Qt::Key_Return);
        QCOMPARE(send.size(), 0);
        QCOMPARE(m_loaded, QStringList{m_first});

        QTest::keyClick(path, Qt::Key_Return);
        QCOMPARE(send.size(), 1);
        QCOMPARE(m_loaded, QStringList{m_first});
        QVERIFY(answers.requests.isEmpty());
    }

    // Return must go to the button with the focus and not to the path's action. Browse therefore
    // asks for a file once, the check is requested once, and nothing is sent.
    void enterOnAFocusedButtonPressesThatButton()
    {
        QSignalSpy send(m_pane.get(), &ImportLogPane::sendLog);
        QSignalSpy check(m_pane.get(), &ImportLogPane::checkLog);
        FileAnswers answers({""});

        for (const char *name : {"browse", "checkLog"}) {
            child<QPushButton>(m_pane.get(), name)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }

        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(check.size(), 1);
        QCOMPARE(send.size(), 0);
    }

    // Escape closes a QDialog by default; the pane has to stay visible and must not send anything
    // either.
    void escapeLeavesThePaneOnScreen()
    {
        QSignalSpy send(m_pane.get(), &ImportLogPane::sendLog);
        edit(m_pane.get(), "path")->setFocus();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        QVERIFY(m_pane->isVisible());
        QCOMPARE(send.size(), 0);
    }

    // Each press sends the opposite of the press before: false, true, false. After the third press
    // detailsFlag() is true, the opposite of the value just sent.
    void detailsPressesAlternateStartingWithTheFullLog()
    {
        QSignalSpy toggles(m_pane.get(), &ImportLogPane::toggleDetails);

        for (int press = 0; press < 3; ++press)
            click("details");

        QCOMPARE(toggles.size(), 3);
        QCOMPARE(toggles.at(0).at(0).toBool(), false);
        QCOMPARE(toggles.at(1).at(0).toBool(), true);
        QCOMPARE(toggles.at(2).at(0).toBool(), false);
        QCOMPARE(m_pane->detailsFlag(), true);
    }

private:
    // Creates an empty file, or empties an existing one, and returns its full path. A failure ends
    // the whole program, as no test could go on without the file.
    QString touch(const QString &name)
    {
        QFile file(m_folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    void click(const char *button) { QTest::mouseClick(child<QPushButton>(m_pane.get(), button), Qt::LeftButton); }

    QTemporaryDir m_folder;
    QString m_first;
    QString m_second;
    QStringList m_loaded;
    // What the loader reports back to the pane: true for a log that was opened.
    bool m_loaderAnswer = true;
    std::unique_ptr<ImportLogPane> m_pane;
};

QTEST_MAIN(ImportDialogTest)
#include "importlogpane_test.moc"
