// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that cannot be written: an export of a result group and a save of the
// full log, into a read-only folder and onto a full file system. Each says
// what failed, leaves an existing file exactly as it was and the table as it
// was, and the next save to a sound place works.
#include "faultprogram.h"
#include "refusingfolder.h"

#include "gui/panes/importlogpane.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace faults;

// QTest::addColumn and QFETCH need the column types known as metatypes, and these enums are not
// built in.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(RefusingFolder::Kind)

namespace {

/// A log of uploaded contacts, every one marked OK, long enough that its
/// export does not fit what a nearly full page still holds.
std::string uploadedLog()
{
    std::string text;
    for (int i = 0; i < 100; ++i) {
        // The calls run from DL1000 to DL1099, so no two records are alike.
        const std::string call = "DL" + std::to_string(1000 + i);
        using adiftest::field;
        text += adiftest::record({field("CALL", call), field("QSO_DATE", "20240131"), field("TIME_ON", "1230"),
                                  field("BAND", "20M"), field("MODE", "SSB"), field("RST_SENT", "59"),
                                  field("COMMENT", "Tnx QSO"), field("STATUS", "OK")})
            + "\r\n";
    }
    return text;
}

QString reasonFor(RefusingFolder::Kind kind)
{
    if (kind == RefusingFolder::Kind::Full)
        return QStringLiteral("No space left on device");
    // Root is not held back by permission bits, so its refusal has to come from a read-only file
    // system, which the system words differently.
    return ::geteuid() == 0 ? QStringLiteral("Read-only file system") : QStringLiteral("Permission denied");
}

} // namespace

// Qt Test runs a test's _data slot first and then the test once per row. Each row builds its own
// Program, so it does not see the table or the boxes another row left.
class FileFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aSaveThatCannotBeWrittenSaysSoAndLeavesEveryFileAsItWas_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<RefusingFolder::Kind>("kind");
        QTest::addColumn<bool>("existing");
        const struct {
            const char *name;
            Command id;
        } commands[] = {{"export", Command::SaveSucceeded}, {"full log", Command::SaveFullLog}};
        // Two commands, two kinds of folder, and an existing or a new file make 8 rows.
        for (const auto &c : commands) {
            QTest::addRow("%s into an existing file in a read-only folder", c.name)
                << c.id << RefusingFolder::Kind::ReadOnly << true;
            QTest::addRow("%s into a new file in a read-only folder", c.name)
                << c.id << RefusingFolder::Kind::ReadOnly << false;
            QTest::addRow("%s onto an existing file of a full file system", c.name)
                << c.id << RefusingFolder::Kind::Full << true;
            QTest::addRow("%s into a new file of a full file system", c.name)
                << c.id << RefusingFolder::Kind::Full << false;
        }
    }

    void aSaveThatCannotBeWrittenSaysSoAndLeavesEveryFileAsItWas()
    {
        QFETCH(Command, command);
        QFETCH(RefusingFolder::Kind, kind);
        QFETCH(bool, existing);
        // This comes first, so that a machine that cannot provide such a folder skips the row
        // before a window is shown.
        RefusingFolder folder(kind);
        if (!folder.isReady())
            QSKIP(qPrintable(folder.why()));

        Program program;
        QVERIFY(program.start());
        const QString log = program.settings.path(QStringLiteral("log.adi"));
        QVERIFY(writeFile(log, uploadedLog()));
        QVERIFY(program.load(log));
        // 200 lines of 55 characters are at least 11000 bytes, well over a page of 4096, so the
        // save cannot fit into what is left of a page.
        for (int i = 0; i < 200; ++i)
            program.frame->appendFullLog("a line of the full log, long enough to fill a page soon");
        program.frame->toggleDetails(command != Command::SaveFullLog);
        // Taken after toggleDetails(), so that a difference found below comes from the save and
        // not from the preparation.
        const auto before = cellsOf(program.table());
        const QString target = existing ? folder.existingFile() : folder.newFile();

        guitest::RecordedFileDialogs dialogs(target);
        program.frame->command(command)->trigger();
        // Exactly one box: a success message beside the error would make it two.
        QCOMPARE(program.boxes.boxes.size(), std::size_t(1));
        const guitest::Box &box = program.boxes.boxes.front();
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QCOMPARE(box.icon, MessageIcon::Stop);
        QVERIFY2(box.text.contains(target) && box.text.contains(reasonFor(kind)), qPrintable(box.text));
        // This holds for a new target as well: the existing file must not change when the save
        // goes elsewhere.
        QCOMPARE(folder.currentContent(), folder.existingContent());
        // QFile::size() is 0 for a missing file and for an empty one, so either may be left
        // behind, but no partial content. A target under /dev is a device, not a file the save
        // could have created.
        if (!existing && !folder.newFile().startsWith(QLatin1String("/dev/")))
            QCOMPARE(QFile(folder.newFile()).size(), 0);
        QCOMPARE(cellsOf(program.table()), before);

        // Still usable: the same save to a sound place works.
        program.boxes.boxes.clear();
        // The recorder still answers the dialogs, so a changed answer sends the same command to
        // another file. The boxes were cleared to let the count start again at 0.
        dialogs.answer = program.settings.path(QStringLiteral("saved.txt"));
        program.frame->command(command)->trigger();
        QCOMPARE(program.boxes.boxes.size(), std::size_t(1));
        QCOMPARE(program.boxes.boxes.front().caption, QStringLiteral("SAVE LOG"));
        // More than 4096 bytes also confirms that the saved text is larger than one page, which
        // the full file system cases rely on.
        QVERIFY(QFile(dialogs.answer).size() > 4096);
    }

    void aSaveOrALoadOfWhatIsNoRegularFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<int>("action"); ///< one of the three below
        QTest::addColumn<QString>("target"); ///< "fifo": a FIFO in the settings folder
        // The position here is the action's number and must match the enum in the test: 0 exports,
        // 1 saves the full log, 2 loads.
        const char *actions[] = {"export to", "full log save to", "load of"};
        for (int a = 0; a < 3; ++a) {
            // Each target goes wrong in its own way if it is opened like a file: a FIFO can block
            // the open itself, /dev/zero never ends when read, /dev/null swallows a save without
            // an error, and a folder cannot be written. Three actions by four targets make 12
            // rows.
            QTest::addRow("%s a FIFO", actions[a]) << a << QStringLiteral("fifo");
            QTest::addRow("%s /dev/zero", actions[a]) << a << QStringLiteral("/dev/zero");
            QTest::addRow("%s /dev/null", actions[a]) << a << QStringLiteral("/dev/null");
            QTest::addRow("%s a folder", actions[a]) << a << QStringLiteral("/tmp");
        }
    }

    void aSaveOrALoadOfWhatIsNoRegularFileIsRefusedAtOnce()
    {
        QFETCH(int, action);
        QFETCH(QString, target);
        enum { Export, SaveFullLog, Load };
        Program program;
        QVERIFY(program.start());
        const bool isFifo = target == QLatin1String("fifo");
        if (isFifo) {
            // The row can carry just a marker, because the path is known only once Program has its
            // settings folder.
            target = program.settings.path(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        }
        const QString log = program.settings.path(QStringLiteral("log.adi"));
        QVERIFY(writeFile(log, uploadedLog()));
        QVERIFY(program.load(log));
        for (int i = 0; i < 200; ++i)
            program.frame->appendFullLog("a line of the full log, long enough to save");
        program.frame->toggleDetails(action != SaveFullLog);
        const auto before = cellsOf(program.table());

        // An open that blocks on the FIFO is freed from its other side after
        // a while, so that a regression fails here instead of hanging.
        std::atomic<bool> done{false};
        std::atomic<bool> blocked{false};
        // 500 steps of 10 ms give the action about 5 seconds. No QVERIFY or QCOMPARE may stand
        // between here and the join: they return on failure, and destroying a std::thread that is
        // still joinable terminates the process.
        std::thread watchdog([&, fifo = QFile::encodeName(target)] {
            for (int i = 0; i < 500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done && isFifo) {
                blocked = true;
                // On Linux, O_RDWR opens a FIFO without waiting for a partner and counts as reader
                // and writer at once, so it frees an open that waits for either side. Closing it
                // again gives a blocked reader its end of file.
                const int end = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
                if (end >= 0)
                    ::close(end);
            }
        });
        if (action == Load) {
            // The handler refers to the local target, so it is taken out again right after
            // browse() and cannot outlive the test.
            FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &) { return target; });
            program.frame->importPane()->browse();
            FileDialogs::setHandler({});
        } else {
            guitest::RecordedFileDialogs dialogs(target);
            program.frame->command(action == Export ? Command::SaveSucceeded : Command::SaveFullLog)->trigger();
        }
        // The watchdog leaves at its next 10 ms step, and after the join blocked has its final
        // value.
        done = true;
        watchdog.join();

        QVERIFY2(!blocked, "the open blocked on the FIFO");
        QCOMPARE(program.boxes.boxes.size(), std::size_t(1));
        const guitest::Box &box = program.boxes.boxes.front();
        if (action == Load) {
            QCOMPARE(box.text, QStringLiteral("Cannot open selected file"));
            QCOMPARE(box.caption, QStringLiteral("ERROR"));
            // No read may be left running behind the error box.
            QVERIFY(!program.frame->logView()->isLoading());
        } else {
            QCOMPARE(box.caption, QStringLiteral("Error"));
            QVERIFY2(box.text.contains(target) && box.text.contains(QLatin1String("Not a regular file")),
                     qPrintable(box.text));
        }
        // This matters for the load too: a refused target must not clear the log that was shown
        // before.
        QCOMPARE(cellsOf(program.table()), before);
    }
};

QTEST_MAIN(FileFaultsTest)
#include "filefaults_test.moc"
