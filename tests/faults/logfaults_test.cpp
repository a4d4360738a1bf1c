// SPDX-License-Identifier: GPL-3.0-or-later
// Logs that are damaged, huge or gone, read by the desktop program. Every read
// ends with the table consistent and a message where one is due, the window
// keeps serving events while it reads, and the next sound log reads in.
#include "faultprogram.h"

#include "core/adifreader.h"
#include "gui/panes/importlogpane.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <random>

using namespace faults;

namespace {

std::string binaryNoise(std::size_t size)
{
    // The seed is fixed and the standard defines the sequence of std::mt19937, so a failing run
    // can be repeated with the same bytes.
    std::mt19937 random(20240131);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

/// The table the reader makes of the same bytes in memory, as cells.
std::vector<std::vector<std::string>> readInMemory(const std::string &bytes)
{
    // No window or file takes part and the messages are dropped, so the cells are the reader's
    // result alone, which the load from a file has to match.
    LogTable table;
    RecordingMessageSink messages;
    adif::readText(table, bytes, messages);
    return cellsOf(table);
}

} // namespace

class LogFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aDamagedLogEndsItsReadWithTheTableItHolds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("firstComment"); ///< the COMMENT of row 1, where the case has one
        QTest::newRow("zero bytes") << QByteArray() << 0 << QStringLiteral("No valid entries found") << QByteArray();
        // The value is expected to stop at the end of its line, not at the announced length.
        // COMMENT therefore takes in the <EOR> as text, and K2XX on the next line still makes a
        // second record, hence 2 rows.
        QTest::newRow("a value announcing two billion bytes")
            << QByteArray::fromStdString(adiftest::field("CALL", "W1AW") + " <COMMENT:2000000000>the rest of the record <EOR>\r\n"
                                         + adiftest::record({adiftest::field("CALL", "K2XX")}) + "\r\n")
            << 2 << QString() << QByteArray("the rest of the record <EOR>");
        // More than one read block of the file, so that block ends fall inside it.
        const std::string noise = binaryNoise((1 << 20) + 4099);
        // What the reader finds in 1048576 + 4099 = 1052675 random bytes cannot be written down by
        // hand, so the row count and the message come from reading the same bytes in memory. Row 0
        // is no contact and is taken off the count.
        LogTable table;
        RecordingMessageSink messages;
        adif::readText(table, noise, messages);
        QTest::newRow("binary noise") << QByteArray::fromStdString(noise) << table.rowCount() - 1
                                      << (messages.messages.empty() ? QString() : QStringLiteral("No valid entries found"))
                                      << QByteArray();
    }

    void aDamagedLogEndsItsReadWithTheTableItHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, dataRows);
        QFETCH(QString, message);
        QFETCH(QByteArray, firstComment);
        Program program;
        QVERIFY(program.start());
        const QString path = program.settings.path(QStringLiteral("damaged.adi"));
        QVERIFY(writeFile(path, bytes.toStdString()));

        QVERIFY(program.load(path));
        QCOMPARE(program.table().rowCount() - 1, dataRows);
        // A log without a single contact must not count as open, so the zero bytes case expects
        // false here.
        QCOMPARE(program.table().isLogOpen(), dataRows > 0);
        // The window reads the file in blocks, while the expected cells come from one string.
        // Equal cells show that a block end in the middle of a tag or value changes nothing.
        QCOMPARE(cellsOf(program.table()), readInMemory(bytes.toStdString()));
        // An empty firstComment means that the case makes no claim about row 1, which need not
        // exist.
        if (!firstComment.isEmpty())
            QCOMPARE(program.table().fieldText(1, "COMMENT"), std::string_view(firstComment.constData()));
        // An empty message stands for no box at all, not for a box without text.
        if (message.isEmpty()) {
            QVERIFY(program.boxes.boxes.empty());
        } else {
            QCOMPARE(program.boxes.boxes.size(), std::size_t(1));
            QCOMPARE(program.boxes.boxes.front().text, message);
        }
        // Reading must leave the damaged file at its full length.
        QCOMPARE(QFile(path).size(), qint64(bytes.size()));

        QVERIFY(program.loadContacts({"DL1ABC"}));
        // Row 0 and the one contact make 2: the sound log replaces the damaged one and is not
        // added to it.
        QCOMPARE(program.table().rowCount(), 2);
        QCOMPARE(program.table().fieldText(1, "CALL"), std::string_view("DL1ABC"));
    }

    void aLogThatVanishesAfterBrowseIsReportedAndTheShownLogStays()
    {
        Program program;
        QVERIFY(program.start());
        QVERIFY(program.loadContacts({"DL1ABC", "K1ABC"}));
        const auto before = cellsOf(program.table());

        const QString path = program.settings.path(QStringLiteral("vanishing.adi"));
        QVERIFY(writeFile(path, guitest::contact("OH2XYZ")));
        // Removing the file inside the handler puts the loss between the user's choice and the
        // open. The handler refers to the local path, so it is taken out again after browse().
        FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &) {
            QFile::remove(path);
            return path;
        });
        program.frame->importPane()->browse();
        FileDialogs::setHandler({});

        QCOMPARE(program.boxes.boxes.size(), std::size_t(1));
        QCOMPARE(program.boxes.boxes.front().text, QStringLiteral("Cannot open selected file"));
        QCOMPARE(program.boxes.boxes.front().caption, QStringLiteral("ERROR"));
        QVERIFY(!program.frame->logView()->isLoading());
        QCOMPARE(cellsOf(program.table()), before);
        QVERIFY(program.table().isLogOpen());
    }

    void twoMillionRecordsAreReadWhileTheWindowKeepsServingEvents()
    {
        Program program;
        QVERIFY(program.start());
        const QString path = program.settings.path(QStringLiteral("huge.adi"));
        {
            // The inner braces close the file before load() reads it, which writes out what QFile
            // still buffers.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            std::string chunk;
            for (int i = 0; i < 2000000; ++i) {
                chunk += guitest::contact("K" + std::to_string(i));
                // Writing whenever the text passes 1 MiB keeps about one chunk in memory instead
                // of the whole log.
                if (chunk.size() > (1 << 20)) {
                    QCOMPARE(file.write(chunk.data(), qint64(chunk.size())), qint64(chunk.size()));
                    chunk.clear();
                }
            }
            // The contacts gathered since the last full chunk still have to be written, or the log
            // would end early.
            QCOMPARE(file.write(chunk.data(), qint64(chunk.size())), qint64(chunk.size()));
        }

        int turns = 0;
        QTimer ticker;
        // A timer of 0 ms fires each time the event loop comes round, and load() waits in that
        // loop. Ticks count only during the read, so a read that held the loop until its end would
        // leave turns at 0.
        connect(&ticker, &QTimer::timeout, [&] { turns += program.frame->logView()->isLoading() ? 1 : 0; });
        ticker.start(0);
        QVERIFY(program.load(path));
        ticker.stop();

        QVERIFY(turns > 0);
        // Contact i stands in row i + 1: K0 in row 1 and K1999999 in row 2000000. With row 0 that
        // makes 2000001 rows, so a lost or doubled record shows in the count or in the last row.
        QCOMPARE(program.table().rowCount(), 2000001);
        QCOMPARE(program.table().fieldText(1, "CALL"), std::string_view("K0"));
        QCOMPARE(program.table().fieldText(2000000, "CALL"), std::string_view("K1999999"));
        QCOMPARE(program.table().fieldText(2000000, "COMMENT"), std::string_view("Tnx QSO"));
        QVERIFY(program.table().isLogOpen());
        QVERIFY(program.boxes.boxes.empty());
    }
};

QTEST_MAIN(LogFaultsTest)
#include "logfaults_test.moc"
