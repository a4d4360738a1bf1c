// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file that is damaged, unreadable or full of values no window can
// take: the desktop program starts with the built-in defaults for what it
// cannot use, works, and closes.
#include "faultprogram.h"

#include "gui/brieflogdock.h"
#include "widgets/navigationbar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace faults;

// Two data-driven tests spoil a file on disk and then start the program on it. Qt Test runs each
// slot once per row of its _data function, with a new Program each time. The spoiling has to fall
// between constructing Program, which writes the files, and start(), which opens the window on
// them. The first test then checks sizes and normal work, the second the warning and the withheld
// password.
class SettingsFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aDamagedSettingsFileGivesDefaultsAndTheProgramWorks_data()
    {
        QTest::addColumn<QByteArray>("content"); ///< empty: the file's place is taken by a folder
        QTest::addColumn<int>("briefBarHeight");
        QTest::addColumn<int>("navigationWidth");
        QTest::addColumn<double>("logPoints");
        QTest::newRow("a folder in the file's place") << QByteArray() << 120 << 200 << 9.0;
        // The fixed seed gives the same noise in every run, so a failure can be repeated.
        std::mt19937 random(7);
        QByteArray noise(4096, '\0');
        for (char &c : noise)
            c = char(random() & 0xFF);
        QTest::newRow("binary noise") << noise << 120 << 200 << 9.0;
        // This row expects some values other than the defaults above: a height of 32, not 120, and
        // 2147483647 / 20 = 107374182.35 points, not 9. The doubled backslashes put escape
        // sequences such as \xff into the file as text, not as raw bytes.
        QTest::newRow("values no window can take")
            << QByteArray("[General]\nDefaultFontSize=-2147483648\nBBarCY=-5\nOutBarCX=2147483647\n"
                          "Left=-2147483648\nTop=-2147483648\nRight=2147483647\nBottom=2147483647\n"
                          "Text=@ByteArray(\\xff)\nGridValid=green\nCallsign=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
                          "DefaultFontFace=@Variant(\\0\\0\\0\\x7f)\nUseProxy=9999999999\n")
            << 32 << 200 << INT32_MAX / 20.0;
    }

    void aDamagedSettingsFileGivesDefaultsAndTheProgramWorks()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, briefBarHeight);
        QFETCH(int, navigationWidth);
        QFETCH(double, logPoints);
        Program program;
        const QString file = SettingsStore::filePath();
        // The name must be free first, since mkpath() cannot make a folder where a file stands.
        QVERIFY(QFile::remove(file));
        if (content.isEmpty())
            QVERIFY(QDir().mkpath(file));
        else
            QVERIFY(writeFile(file, content.toStdString()));

        QVERIFY(program.start());
        QCOMPARE(program.frame->briefBar()->height(), briefBarHeight);
        QCOMPARE(program.frame->navigationBar()->width(), navigationWidth);
        QCOMPARE(program.frame->fullLog()->font().pointSizeF(), logPoints);

        QVERIFY(program.loadContacts({"DL1ABC"}));
        program.frame->checkLog();
        // Row 0 holds the column names, so one contact makes two rows.
        QCOMPARE(program.table().rowCount(), 2);
        QVERIFY(program.frame->close());
    }

    void aSettingsOrKeyFileOthersCouldHaveWrittenIsNotUsedAndTheWindowSaysWhyOnce_data()
    {
        QTest::addColumn<bool>("keyFile");
        QTest::addColumn<bool>("otherOwner"); ///< else world-writable
        QTest::newRow("world-writable settings file") << false << false;
        QTest::newRow("settings file of another user") << false << true;
        QTest::newRow("world-writable key file") << true << false;
        QTest::newRow("key file of another user") << true << true;
    }

    void aSettingsOrKeyFileOthersCouldHaveWrittenIsNotUsedAndTheWindowSaysWhyOnce()
    {
        QFETCH(bool, keyFile);
        QFETCH(bool, otherOwner);
        // Skips just the current data row; the world-writable rows still run without root.
        if (otherOwner && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        Program program; // writes a login with a sealed password
        const QString file = keyFile ? SettingsStore::keyFilePath() : SettingsStore::filePath();
        const QByteArray name = QFile::encodeName(file);
        // Past the skip above, chown runs with effective user 0, so 65534 is a different owner.
        // The chmod case keeps the owner and spoils the mode alone. Both calls return 0 on
        // success.
        QCOMPARE(otherOwner ? ::chown(name.constData(), 65534, 65534) : ::chmod(name.constData(), 0666), 0);

        QVERIFY(program.start());
        // Runs the event loop until the box has appeared, as it may come after start() returns.
        QTRY_COMPARE(program.boxes.boxes.size(), std::size_t(1));
        const guitest::Box box = program.boxes.boxes.front();
        QVERIFY2(box.text.contains(file) && box.text.contains(QLatin1String(otherOwner ? "belongs to another user"
                                                                                     : "others can write to it")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, MessageIcon::Warning);
        // Nothing of it reaches the requests: no password (and no login from a distrusted file).
        QVERIFY(!SettingsStore::openExisting().readPassword().has_value());
        QVERIFY(program.frame->close());
    }
};

// Supplies a main() with the application object that widgets need.
QTEST_MAIN(SettingsFaultsTest)
#include "settingsfaults_test.moc"
