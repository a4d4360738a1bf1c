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

using namespace faults;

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
        std::mt19937 random(7);
        QByteArray noise(4096, '\0');
        for (char &c : noise)
            c = char(random() & 0xFF);
        QTest::newRow("binary noise") << noise << 120 << 200 << 9.0;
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
        QCOMPARE(program.table().rowCount(), 2);
        QVERIFY(program.frame->close());
    }
};

QTEST_MAIN(SettingsFaultsTest)
#include "settingsfaults_test.moc"
