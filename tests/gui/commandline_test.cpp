// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "programwindow.h"
#include "gui/panes/importlogpane.h"
#include "guitesting.h"
#include "widgets/navigationbar.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace guitest;

// Checks the command line from two sides: the built executable is run as a child process with
// various options, and a window in this process is given a log path through openLogInImportPane().
// The child's display is decided by its environment alone, and its exit code and both output
// streams are compared with the data row. The window tests set up temporary locations and a
// message box recorder before the window, then compare the selected folder, the path field, the
// table and the recorded boxes.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // An "out" text that ends in a newline has to be the whole standard output; other texts need
    // only occur in it. "err" is likewise looked for within standard error.
    void theProgramAnswersItsOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QString version = QStringLiteral("Tarvik " TARVIK_VERSION "\n");
        // --help and --version are asked on consoles with no display at all.
        QTest::newRow("--version without a display") << QStringList{"--version"} << false << 0 << version << "";
        QTest::newRow("-v without a display") << QStringList{"-v"} << false << 0 << version << "";
        QTest::newRow("--version after a file") << QStringList{"log.adi", "--version"} << false << 0 << version << "";
        // The platform option takes the next argument as its value, so --version has to be
        // recognised after both.
        QTest::newRow("--version after Qt's own option")
            << QStringList{"-platform", "offscreen", "--version"} << false << 0 << version << "";
        QTest::newRow("--help without a display")
            << QStringList{"--help"} << false << 0 << "[options] [file]" << "";
        QTest::newRow("an unknown option") << QStringList{"--no-such-option", "log.adi"} << true << 1 << ""
                                           << "Unknown option 'no-such-option'";
    }

    void theProgramAnswersItsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These are inherited from whoever runs the tests. Left in place, they would give the
        // program a display in the rows that are meant to have none.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        if (display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        // The program is started by a relative name, which is looked up in this directory.
        program.setWorkingDirectory(QStringLiteral(TARVIK_PROGRAM_DIR));
        program.start(QStringLiteral("./tarvik"), arguments);
        // False both when the program could not be started and when it is still running after 30
        // seconds.
        QVERIFY(program.waitForFinished(30000));
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        // Checked before the exit code, which means something only after a normal exit and not
        // after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        if (out.endsWith('\n'))
            QCOMPARE(stdOut, out);
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    }

    void aLogNamedAtStartOpensInTheImportPane()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("clublog.adi");
        QVERIFY(writeFile(path, contact("DL1ABC") + contact("F5XYZ")));
        ProgramWindow frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Created before the log is opened, so that the count of exactly one further down covers
        // the whole load.
        QSignalSpy loaded(frame.logView(), &LogView::logLoaded);

        frame.openLogInImportPane(path);

        QCOMPARE(frame.navigationBar()->selectedFolder(), int(MainWindow::Folder::Import));
        QTRY_VERIFY(frame.importPane()->isVisible());
        QVERIFY(frame.logView()->isTableShown());
        QCOMPARE(frame.importPane()->findChild<QLineEdit *>(QStringLiteral("path"))->text(), path);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        // The names row and the two contacts.
        QCOMPARE(frame.table().rowCount(), 3);
        QVERIFY(boxes.boxes.empty());
    }

    void aMissingLogNamedAtStartIsRefusedAsBrowseRefusesIt()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("gone.adi");
        ProgramWindow frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // An empty table has rows of its own, so the count is taken beforehand and compared at the
        // end to show that the refused log left the table alone.
        const int emptyRows = frame.table().rowCount();

        frame.openLogInImportPane(path);

        QCOMPARE(frame.navigationBar()->selectedFolder(), int(MainWindow::Folder::Import));
        QCOMPARE(frame.importPane()->findChild<QLineEdit *>(QStringLiteral("path"))->text(), path);
        // Compared without waiting: the refusal has to be reported before openLogInImportPane()
        // returns.
        QCOMPARE(boxes.boxes.size(), 1u);
        QCOMPARE(boxes.boxes.front().text, QStringLiteral("Cannot open selected file"));
        QVERIFY(!frame.logView()->isLoading());
        QCOMPARE(frame.table().rowCount(), emptyRows);
    }
};

// The application has to exist before any test creates a widget. It also takes Qt's own options,
// such as the platform, out of argc and argv, so that qExec() sees only the remaining ones.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "commandline_test.moc"
