// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's text form against QSettings::IniFormat, which wrote the
// files of earlier versions and still reads the files this one writes: the
// same texts must give the same keys, values and types, and the same values
// the same bytes.
#include "settings/settingsformat.h"
#include "settings/settingsstore.h"
#include "temporarylocations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every key and value QSettings::IniFormat reads from a file of this text.
QSettings::SettingsMap qtRead(const QString &path, const QByteArray &text)
{
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QSettings settings(path, QSettings::IniFormat);
    QSettings::SettingsMap values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// The file QSettings::IniFormat writes for these values.
QByteArray qtWrite(const QString &path, const QSettings::SettingsMap &values)
{
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    return fileText(path);
}

std::string printable(const QByteArray &text)
{
    return testing::PrintToString(text.toStdString());
}

// QSettings reads a key by its normalized form: an empty key, or one with a
// slash at either end or two in a row, cannot be asked for.
QSettings::SettingsMap askable(QSettings::SettingsMap values)
{
    values.removeIf([](const auto &item) {
        const QString &key = item.key();
        return key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') || key.contains(QLatin1String("//"));
    });
    return values;
}

// Same keys, and for each the same type and value.
void expectSameValues(QSettings::SettingsMap actual, QSettings::SettingsMap expected, const QByteArray &text)
{
    actual = askable(std::move(actual));
    expected = askable(std::move(expected));
    EXPECT_EQ(actual.keys(), expected.keys()) << printable(text);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
        if (value.metaType() == QMetaType::fromType<settingsformat::EncodedValue>())
            continue; // kept as written, where Qt decodes it (see below)
        EXPECT_TRUE(value.metaType() == it.value().metaType() && value == it.value())
            << printable(text) << " key " << it.key().toStdString() << ": " << value.metaType().name() << " "
            << value.toString().toStdString() << " where Qt reads " << it.value().metaType().name() << " "
            << it.value().toString().toStdString();
    }
}

std::vector<QByteArray> sampleFiles()
{
    std::vector<QByteArray> texts;
    const QDir samples(QStringLiteral(TARVIK_SETTINGS_SAMPLES));
    for (const QString &name : samples.entryList(QDir::Files))
        texts.push_back(fileText(samples.filePath(name)));
    return texts;
}

// Damage that a line reader, a value reader or a key reader could take in
// another way than Qt does.
const std::vector<QByteArray> TrickyTexts{
    "a=1\\\nb=2\n",                          // a line goes on past an escaped line end
    "a=1\\\r\nb=2\r\nc=3\\\n\rd=4\n\re=5\\\r\rf=6\n", // ... past any pair of line end bytes, not two ends
    "a=x\\t  \nb=\\x41  \nc=\\101\t \nd=\\\n  \ne= y \\ \n",   // spaces after an escape are kept, others cut
    "a=\"x\ny\"\nb=2\n",                     // quotes go on past a line end
    "a=1 ; comment\nb=2;3\n;c=4\n  ;d=5\n",  // comments inside and at the start of lines
    "a = \" spaced \" , tail  \n",           // a quoted item with spaces, then a list
    "a=\\x41\\x4g\\101\\18\\q\\\n",          // hex, octal and unknown escapes, one at the end
    "a=\\x\nb=\\x1234567\nc=\\777777\n",     // escapes that run on or overflow
    "a=x,\nb=,\nc=\"\",\"\"\nd=@x,y\ne=@@x,y\n", // lists, empty items, items starting with '@'
    "%41%U00E9%zz%=1\nk\\ey=2\n%U12=3\n%=4\n",   // escaped keys, broken escapes
    "[Other]\na=1\n[general]\nb=2\n[%general]\nc=3\n[ Other ]\nd=4\n[x\ne=5\n[]\nf=6\n",
    "[A]\nk=1\\\n[B]\nk=2\n[A]\nj=3\n",       // a section met again; a header taken into a continued line
    "a\\b=1\n[a]\nb=2\n",                    // one key named from two sections
    "\xef\xbb\xbf" "a=1\n",                  // a byte order mark
    "a=\xc3\n" "b=\xc3\\n\xa9\n" "c=\xff\xfe\n", // broken UTF-8, split by an escape
    "a=@ByteArray(\\0\\xff\xc3\xa9)\nb=@String(x)\nc=@Invalid()\nd=@Rect(1 2 3 4)\ne=@Size(1)\n"
    "f=@Point(1 2)\ng=@Rect(1)2 3 4)\nh=@Unknown(1)\ni=@\nj=@DateTime()\n",
    "a=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nb=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0x\\0y)\nc=@Variant()\n",
    "=1\n==2\na==3\n\"q=1\"\n\"a\"=2\nb\"=\"=3\n",
    "\r\n\r\na=1\r\rb=2\n\r",
};

// Texts drawn from the bytes that matter to the format, reproducibly.
std::vector<QByteArray> randomTexts()
{
    static constexpr char alphabet[] = "[]=;,\"\\\n\r\t @%xU0aAGgeneral7()\xc3\xa9";
    std::mt19937 random(16);
    std::vector<QByteArray> texts;
    for (int n = 0; n < 400; ++n) {
        QByteArray text;
        const int length = int(random() % 48);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % (sizeof alphabet - 1)];
        texts.push_back(text);
    }
    return texts;
}

class SettingsFormatTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder;
    int m_files = 0;
    // A new file each time: QSettings keeps what it read of a path while the
    // file's size and time look unchanged.
    QString path() { return m_folder.filePath(QStringLiteral("%1.conf").arg(++m_files)); }
};

} // namespace

TEST_F(SettingsFormatTest, readsEveryTextAsQtsIniFormatDoes)
{
    std::vector<QByteArray> texts = sampleFiles();
    ASSERT_GE(texts.size(), 10u) << "the sample files are missing";
    texts.insert(texts.end(), TrickyTexts.begin(), TrickyTexts.end());
    const std::vector<QByteArray> random = randomTexts();
    texts.insert(texts.end(), random.begin(), random.end());
    for (const QByteArray &text : texts)
        expectSameValues(settingsformat::parse(text), qtRead(path(), text), text);
}

TEST_F(SettingsFormatTest, writesTheBytesQtsIniFormatWritesForTheSameValues)
{
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    const QSettings::SettingsMap values{
        {"Empty", QString()},
        {"Lead", QStringLiteral(" lead")},
        {"Trail", QStringLiteral("trail ")},
        {"Punctuation", QStringLiteral("a,b;c=d\"e\\f")},
        {"Controls", QStringLiteral("new\nline\ttab\r\a\b\f\v\x01\x1f")},
        {"Null", QString::fromUtf16(u"nul\0" u"0f", 6)},
        {"Unicode", QString::fromUtf8("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80")},
        {"LoneSurrogate", QString(QChar(0xD800)) + u'a'},
        {"At", QStringLiteral("@at")},
        {"AtAt", QStringLiteral("@@two")},
        {"Escapes", QStringLiteral("\\x41 0x41 %41")},
        {"Numbers", QVariantList{0, -1, INT_MIN, UINT_MAX, qlonglong(1) << 40, true, 1.5, 1e300}},
        {"Number", 157},
        {"Big", qulonglong(ULLONG_MAX)},
        {"Bool", false},
        {"Double", 0.1},
        {"Bytes", everyByte},
        {"NoBytes", QByteArray()},
        {"NoItems", QStringList()},
        {"OneItem", QStringList{QStringLiteral("a")}},
        {"Items", QStringList{QStringLiteral("a"), QStringLiteral("b, c"), QStringLiteral(" d "), QStringLiteral("@x")}},
        {"Mixed", QVariantList{1, QStringLiteral("a"), QByteArray("\x01")}},
        {"OneOfMixed", QVariantList{QStringLiteral("a")}},
        {"Rect", QRect(1, -2, 3, 4)},
        {"Size", QSize(5, 6)},
        {"Point", QPoint(-7, 8)},
        {"When", QDateTime(QDate(2024, 3, 15), QTime(12, 30), Qt::UTC)},
        {"Invalid", QVariant()},
        {"with space", 1},
        {QString::fromUtf8("\xc3\x9c\xe4\xb8\xad"), 2},
        {"%percent", 3},
        {"Other/key", 4},
        {"general/key", 5},
        {"General/key", 6},
        {"a/b/c", 7},
    };
    const QByteArray written = settingsformat::serialize(values);
    EXPECT_EQ(written, qtWrite(path(), values)) << printable(written);
    // And what this text gives back is what Qt reads from it.
    expectSameValues(settingsformat::parse(written), qtRead(path(), written), written);
}

TEST(SettingsFormat, keepsTheBinaryFormsOfTypesTheProgramDoesNotReadAsWritten)
{
    // A byte array list of 925 million items in eleven bytes, a string list
    // that claims 2.7 billion, a user type, a date: kept as text; the types
    // the program reads are decoded.
    const QByteArray text = "[General]\n"
                            "Huge=@Variant(\\0\\0\\0\\x31\\x37\\x30\\x66\\0\\0\\x10)\n"
                            "List=@Variant(\\0\\0\\0\\v\\xa5\\xa5\\xa5\\xa5)\n"
                            "Number=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
                            "Text=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0x\\0y)\n"
                            "User=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4Name)\n"
                            "When=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x84\\xe3\\0\\xa8\\x88\\x88\\x1)\n";
    const QSettings::SettingsMap values = settingsformat::parse(text);
    for (const char *key : {"Huge", "List", "User", "When"}) {
        const QVariant value = values.value(QLatin1String(key));
        ASSERT_EQ(value.metaType(), QMetaType::fromType<settingsformat::EncodedValue>()) << key;
        EXPECT_TRUE(value.value<settingsformat::EncodedValue>().text.endsWith(u')')) << key;
    }
    EXPECT_EQ(values.value("Number"), QVariant(5));
    EXPECT_EQ(values.value("Text"), QVariant(QStringLiteral("xy")));
    // Kept forms are written back byte for byte; decoded ones as Qt writes them.
    QByteArray written = text;
    written.replace("Number=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "Number=5");
    written.replace("Text=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0x\\0y)", "Text=xy");
    EXPECT_EQ(settingsformat::serialize(values).toStdString(), written.toStdString());

    SettingsStore store = SettingsStore::fromText(text);
    EXPECT_FALSE(store.readNumber("Huge"));
    EXPECT_FALSE(store.readText("User", 255));
    EXPECT_EQ(store.readNumber("Number"), 5);
    EXPECT_EQ(store.readText("Text", 255), QStringLiteral("xy"));
}

TEST(SettingsStoreText, readsWhatAFileOfTheTextReadsAndWritesWhatItsSaveWrites)
{
    TemporaryLocations locations;
    const QByteArray text = "[General]\nBBarCY=200\nCallsign=N0CALL\nProxy=\"a, b\"\nOutBarCX=1,2\n[Other]\nk=v\n";
    {
        QFile file(SettingsStore::filePath());
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    SettingsStore fromText = SettingsStore::fromText(text);
    SettingsStore fromFile = SettingsStore::openOrCreate();
    ASSERT_TRUE(fromText.isOpen());
    ASSERT_TRUE(fromFile.isOpen());
    EXPECT_EQ(fromText.read(Setting::BriefBarHeight), 200);
    EXPECT_EQ(fromText.read(Setting::Callsign), QStringLiteral("N0CALL"));
    EXPECT_EQ(fromText.read(Setting::Proxy), QStringLiteral("a, b"));
    EXPECT_EQ(fromText.read(Setting::NavigationBarWidth), 200) << "a list is no number";
    for (SettingsStore *store : {&fromText, &fromFile}) {
        store->writeNumber(Setting::NavigationBarWidth.name, 211);
        store->writeText(Setting::Port.name, QStringLiteral("3128"));
        store->remove(Setting::Callsign.name);
    }
    const QByteArray saved = fromText.text();
    EXPECT_EQ(fromFile.text(), saved) << "a store of the file gives the text it is about to save";
    EXPECT_TRUE(fromText.close());
    EXPECT_TRUE(fromFile.close());
    EXPECT_EQ(saved, fileText(SettingsStore::filePath()));
    EXPECT_EQ(saved, "[General]\nBBarCY=200\nOutBarCX=211\nPort=3128\nProxy=\"a, b\"\n\n[Other]\nk=v\n");
    EXPECT_TRUE(fromText.text().isEmpty()) << "a closed store holds nothing";
}
