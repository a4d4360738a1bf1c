// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/passwordprotection.h"
#include "settings/settingsstore.h"
#include "temporarylocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises the settings store against real files: a test puts a settings file in place, either as
// raw text or through a store it then closes, and checks what a newly opened store makes of it.
// Saving is judged by the result of close(), so writers are closed, and mostly scoped, before
// another store reads the same path. The fixtures hold temporary locations, which some tests
// redirect to make a folder unusable. Passwords involve a second file, the key file, which several
// tests alter or delete between writing and reading. The later tests check colour and font
// arithmetic without files, then change a file's mode, owner or kind to see whether the store
// still accepts it.
struct Entry {
    std::string name;
    std::string raw; ///< the value as it stands in the file
};

Entry entry(std::string name, std::string raw)
{
    return {std::move(name), std::move(raw)};
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a test that
// depends on the content checks its size first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, because QFile does not make folders. The ASSERT leaves only
// this helper on failure; the calling test goes on. The data is flushed when the QFile goes out of
// scope, so readers can open the path as soon as this returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

/// Writes the settings file as another program (or an older version) left it.
void writeSettingsFile(std::initializer_list<Entry> entries)
{
    // QSettings keeps keys without a group under [General] in an INI file. The values are appended
    // without escaping, so a test can supply forms such as @ByteArray(...) or an unquoted comma.
    QByteArray content = "[General]\n";
    for (const Entry &e : entries)
        content += QByteArray::fromStdString(e.name + "=" + e.raw + "\n");
    writeFile(SettingsStore::filePath(), content);
}

// Returns 0 if the file cannot be examined, which matches none of the modes the tests expect. A
// symbolic link is followed to its target.
unsigned modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so a comparison with
    // 0600 also fails if one of those is set.
    return status.st_mode & 07777;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a redirection made by one test does
    // not carry over to the next.
    TemporaryLocations m_locations;
};

TEST_F(SettingsStoreTest, anEmptyStoreGivesEveryReaderItsDefaultsAndIsNotCreatedByReading)
{
    SettingsStore store = SettingsStore::openExisting();
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.read(Setting::GridBackColor), rgb(192, 192, 192));
    EXPECT_EQ(store.read(Setting::GridValid), rgb(100, 255, 100));
    EXPECT_EQ(store.read(Setting::Text), rgb(0, 0, 100));
    EXPECT_EQ(store.read(Setting::DefaultFontSize), 10);
    EXPECT_EQ(store.read(Setting::DefaultFontFace), QStringLiteral("Courier New"));
    EXPECT_EQ(store.read(Setting::Callsign), QString());
    EXPECT_EQ(store.read(Setting::Password), QString());
    EXPECT_EQ(store.read(Setting::UseProxy), 0);
    EXPECT_EQ(store.read(Setting::BriefBarHeight), 120);
    EXPECT_EQ(store.read(Setting::NavigationBarWidth), 200);
    EXPECT_FALSE(store.readWindowRect());
    // Writing to a store that is not open is allowed but has no effect. The loss shows in close(),
    // which must return false, and no file may appear.
    store.writeNumber(Setting::UseProxy.name, 1);
    EXPECT_FALSE(store.close());
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath()));
}

TEST_F(SettingsStoreTest, everyTypeReadsBackAsWritten)
{
    const QString face = QStringLiteral("DejaVu Sans Mono");
    // These characters mean something in an INI file: an unquoted comma splits a value into a
    // list, a semicolon starts a comment, and quotes delimit text. They come back intact only if
    // the writer escapes them.
    const QString proxy = QStringLiteral("proxy.example.org, \"quoted\" @at #hash ;semi");
    const QString password = QStringLiteral("pä ss=wörd@");
    {
        SettingsStore store = SettingsStore::openOrCreate();
        ASSERT_TRUE(store.isOpen());
        store.writeColor(Setting::GridValid.name, rgb(1, 2, 3));
        // This value does not fit a signed 32-bit integer, so it shows that colours keep all their
        // 32 bits.
        store.writeColor(Setting::Text.name, 0xFFFFFFFF);
        store.writeNumber(Setting::DefaultFontSize.name, -12);
        store.writeText(Setting::DefaultFontFace.name, face);
        store.writeText(Setting::Proxy.name, proxy);
        store.writeText(Setting::Port.name, QStringLiteral("8080"));
        store.writeText(Setting::Password.name, password);
        store.writeWindowRect(QRect(-8, 20, 800, 600));
        ASSERT_TRUE(store.close());
    }
    SettingsStore store = SettingsStore::openExisting();
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.read(Setting::GridValid), rgb(1, 2, 3));
    EXPECT_EQ(store.readColor(Setting::Text.name), 0xFFFFFFFFu);
    EXPECT_EQ(store.read(Setting::DefaultFontSize), -12);
    EXPECT_EQ(store.read(Setting::DefaultFontFace), face);
    EXPECT_EQ(store.read(Setting::Proxy), proxy);
    EXPECT_EQ(store.read(Setting::Port), QStringLiteral("8080"));
    EXPECT_EQ(store.readPassword(), password);
    EXPECT_EQ(store.read(Setting::Password), password);
    EXPECT_EQ(store.readWindowRect(), QRect(-8, 20, 800, 600));
    // The stored right and bottom edges lie one past the last pixel: -8 + 800 = 792 and 20 + 600 =
    // 620. QRect::right() would give 791, so the two conventions must not be mixed.
    EXPECT_EQ(store.readNumber(Setting::Right), 792);
    EXPECT_EQ(store.readNumber(Setting::Bottom), 620);
}

// One text and whether its reader should accept it. The setting supplies the key, the length limit
// and the default to fall back on.
struct LengthCase {
    const char *label;
    TextValue value;
    QString text;
    bool present;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const LengthCase &c, std::ostream *out)
{
    *out << c.label;
}

class TextLimitTest : public SettingsStoreTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(TextLimitTest, aTextLongerThanItsReadersLimitIsAbsent)
{
    const LengthCase &c = GetParam();
    {
        SettingsStore store = SettingsStore::openOrCreate();
        // Writing does not enforce the limit: an overlong text is saved and close() still
        // succeeds. The limit is applied on reading.
        store.writeText(c.value.name, c.text);
        ASSERT_TRUE(store.close());
    }
    SettingsStore store = SettingsStore::openExisting();
    const auto text = store.readText(c.value.name, c.value.maxLength);
    EXPECT_EQ(text.has_value(), c.present);
    if (c.present) {
        EXPECT_EQ(*text, c.text);
    }
    // The two ways of reading differ for an overlong text: readText() reports it as absent, while
    // read() hides that behind the setting's default.
    EXPECT_EQ(store.read(c.value), c.present ? c.text : QString::fromUtf8(c.value.readerDefault));
}

// The cases sit at each limit and just past it: 14 for the callsign, 19 for the port, 31 for the
// font face, 255 for proxy and password. Length counts UTF-8 bytes, so eight letters of two bytes
// make 16 and are refused. The labels become test names, so they must be unique and use only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Limits, TextLimitTest,
    ::testing::Values(LengthCase{"callsign14", Setting::Callsign, QString(14, QChar('W')), true},
                      LengthCase{"callsign15", Setting::Callsign, QString(15, QChar('W')), false},
                      // seven two-byte letters fill the 14 bytes, eight do not
                      LengthCase{"callsign7wide", Setting::Callsign, QString(7, QChar(0xC4)), true},
                      LengthCase{"callsign8wide", Setting::Callsign, QString(8, QChar(0xC4)), false},
                      LengthCase{"port19", Setting::Port, QString(19, QChar('8')), true},
                      LengthCase{"port20", Setting::Port, QString(20, QChar('8')), false},
                      LengthCase{"face31", Setting::DefaultFontFace, QString(31, QChar('F')), true},
                      LengthCase{"face32", Setting::DefaultFontFace, QString(32, QChar('F')), false},
                      LengthCase{"proxy255", Setting::Proxy, QString(255, QChar('p')), true},
                      LengthCase{"proxy256", Setting::Proxy, QString(256, QChar('p')), false},
                      LengthCase{"password255", Setting::Password, QString(255, QChar('s')), true},
                      LengthCase{"password256", Setting::Password, QString(256, QChar('s')), false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(SettingsStoreTest, aBadValueIsAbsentForItsReaderAndNeverStopsTheOthers)
{
    // The numbers fail for different reasons: no digits, trailing letters, 4294967296 one above
    // the unsigned 32-bit maximum, -2147483649 one below the signed minimum, a byte array, and
    // nothing at all. The text "one, two" is read as a list because its comma is unquoted. The
    // last two entries are the extremes that are still accepted.
    writeSettingsFile({
        entry("GridBackColor", "abc"),
        entry("GridTextColor", "12abc"),
        entry("RowSelectedColor", "4294967296"),
        entry("GridValid", "-2147483649"),
        entry("GridInvalid", "@ByteArray(\\x1\\x2)"),
        entry("GridSucceeded", ""),
        entry("Callsign", "@ByteArray(N0CALL)"),
        entry("Proxy", "one, two"),
        entry("Port", "8080"),
        entry("Password", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)"),
        entry("UseProxy", "1"),
        entry("FullWindow", "4294967295"),
        entry("BriefWindow", "-2147483648"),
    });
    SettingsStore store = SettingsStore::openExisting();
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.read(Setting::GridBackColor), Setting::GridBackColor.readerDefault);
    EXPECT_EQ(store.read(Setting::GridTextColor), Setting::GridTextColor.readerDefault);
    EXPECT_EQ(store.read(Setting::RowSelectedColor), Setting::RowSelectedColor.readerDefault);
    EXPECT_EQ(store.read(Setting::GridValid), Setting::GridValid.readerDefault);
    EXPECT_EQ(store.read(Setting::GridInvalid), Setting::GridInvalid.readerDefault);
    EXPECT_EQ(store.read(Setting::GridSucceeded), Setting::GridSucceeded.readerDefault);
    EXPECT_FALSE(store.readText(Setting::Callsign.name, Setting::Callsign.maxLength));
    EXPECT_FALSE(store.readText(Setting::Proxy.name, Setting::Proxy.maxLength));
    EXPECT_FALSE(store.readPassword());
    // the good values around them are still read, numbers taken as they come
    EXPECT_EQ(store.read(Setting::Port), QStringLiteral("8080"));
    EXPECT_EQ(store.read(Setting::UseProxy), 1);
    // The accepted range runs from the signed minimum to the unsigned maximum, and the reader
    // decides the meaning: the same 4294967295 is -1 as a number and 0xFFFFFFFF as a colour.
    EXPECT_EQ(store.readNumber(Setting::FullWindow.name), -1);
    EXPECT_EQ(store.readColor(Setting::FullWindow.name), 0xFFFFFFFFu);
    EXPECT_EQ(store.readNumber(Setting::BriefWindow.name), INT32_MIN);
}

TEST_F(SettingsStoreTest, aDamagedFileGivesDefaultsAndTheNextWriteStillSaves)
{
    // The length is passed explicitly because the first byte is NUL, where QByteArray would
    // otherwise stop. The section header lacks its closing bracket, and the lines after it are not
    // usable pairs for the settings read here.
    writeFile(SettingsStore::filePath(), QByteArray("\0\xff[General\nGridValid\n=\n\x01=2\n", 28));
    {
        SettingsStore store = SettingsStore::openExisting();
        EXPECT_EQ(store.read(Setting::GridValid), Setting::GridValid.readerDefault);
        EXPECT_EQ(store.read(Setting::Callsign), QString());
    }
    // Opening for writing must accept the damaged file as it is; otherwise a user with such a file
    // could not save again.
    SettingsStore writer = SettingsStore::openOrCreate();
    writer.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(SettingsStore::openExisting().read(Setting::Callsign), QStringLiteral("N0CALL"));
}

TEST_F(SettingsStoreTest, eachReaderSeesWhatAnotherProgramWroteSinceTheLastRead)
{
    writeSettingsFile({entry("Callsign", "N0CALL")});
    EXPECT_EQ(SettingsStore::openExisting().read(Setting::Callsign), QStringLiteral("N0CALL"));
    // Both versions are written past the store within one process, so a store that reused content
    // kept from the first opening would still return N0CALL.
    writeSettingsFile({entry("Callsign", "K1ABC")});
    EXPECT_EQ(SettingsStore::openExisting().read(Setting::Callsign), QStringLiteral("K1ABC"));
}

TEST_F(SettingsStoreTest, aPlainPasswordIsReadAndTheNextWriteProtectsIt)
{
    writeSettingsFile({entry("Password", "hunter2"), entry("Callsign", "N0CALL")});
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("hunter2"));
    {
        SettingsStore store = SettingsStore::openOrCreate();
        // Reading accepts the plain text, and writing the same password back is what turns it into
        // the sealed form.
        store.writePassword(*store.readPassword());
        ASSERT_TRUE(store.close());
    }
    const QByteArray file = readFile(SettingsStore::filePath());
    EXPECT_FALSE(file.contains("hunter2")) << file.constData();
    // The stored type tells the two forms apart: a sealed password is a byte array, a plain one is
    // a string. Checking only that the text is gone would also pass if the password had been
    // dropped.
    EXPECT_EQ(QSettings(SettingsStore::filePath(), QSettings::IniFormat).value("Password").metaType(),
              QMetaType::fromType<QByteArray>());
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("hunter2"));
    EXPECT_EQ(SettingsStore::openExisting().read(Setting::Callsign), QStringLiteral("N0CALL"));
}

TEST_F(SettingsStoreTest, eachWriteSealsThePasswordWithAFreshNonce)
{
    // Holds the whole settings file after each save. The password is the only value written and is
    // the same both times, so a difference must come from the sealing.
    QByteArray sealed[2];
    for (QByteArray &s : sealed) {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writePassword(QStringLiteral("same"));
        ASSERT_TRUE(store.close());
        s = readFile(SettingsStore::filePath());
    }
    EXPECT_NE(sealed[0], sealed[1]);
}

TEST_F(SettingsStoreTest, aPasswordSealedUnderAnotherUsersKeyIsAbsent)
{
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writePassword(QStringLiteral("secret"));
        store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
        ASSERT_TRUE(store.close());
    }
    // another user's key file: same place, different random bytes
    const QString keyFile = SettingsStore::keyFilePath();
    QByteArray other = readFile(keyFile);
    ASSERT_EQ(other.size(), 32);
    // Flipping one bit keeps the length at 32, so the key is still well formed and the failure
    // comes from unsealing, not from the size check.
    other[0] = char(other[0] ^ 0x01);
    // Truncating and rewriting the existing file leaves its owner and mode alone, so only the key
    // bytes differ.
    writeFile(keyFile, other);
    SettingsStore store = SettingsStore::openExisting();
    EXPECT_FALSE(store.readPassword());
    EXPECT_EQ(store.read(Setting::Password), QString());
    EXPECT_EQ(store.read(Setting::Callsign), QStringLiteral("N0CALL"));
}

TEST_F(SettingsStoreTest, aPasswordIsAbsentWithoutItsKeyFileAndTheNextWriteMakesANewKey)
{
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writePassword(QStringLiteral("secret"));
        ASSERT_TRUE(store.close());
    }
    const QString keyFile = SettingsStore::keyFilePath();
    const QByteArray oldKey = readFile(keyFile);
    // A key of the wrong length counts as no key. It is then deleted, so the write further down
    // has to create a new one.
    writeFile(keyFile, "short");
    EXPECT_FALSE(SettingsStore::openExisting().readPassword());
    ASSERT_TRUE(QFile::remove(keyFile));
    EXPECT_FALSE(SettingsStore::openExisting().readPassword());

    SettingsStore store = SettingsStore::openOrCreate();
    store.writePassword(QStringLiteral("again"));
    ASSERT_TRUE(store.close());
    EXPECT_EQ(readFile(keyFile).size(), 32);
    // The old password is lost for good with its key: the new key is made of different bytes, and
    // only what is written from now on can be read.
    EXPECT_NE(readFile(keyFile), oldKey);
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("again"));
}

TEST_F(SettingsStoreTest, aPasswordSealedOnAnotherMachineOrAlteredIsAbsent)
{
    const QString keyFile = SettingsStore::keyFilePath();
    // No key file exists yet, so protect() has to make one. The machine is passed in as text,
    // which lets one test play two machines.
    const auto sealed = PasswordProtection::protect("secret", keyFile, "machine-a");
    ASSERT_TRUE(sealed);
    // This success comes first so that the refusals below can be put down to the machine, the
    // altered byte or the cut, and not to a bad key.
    EXPECT_EQ(PasswordProtection::unprotect(*sealed, keyFile, "machine-a"), QByteArray("secret"));
    EXPECT_FALSE(PasswordProtection::unprotect(*sealed, keyFile, "machine-b"));
    QByteArray altered = *sealed;
    // One flipped bit in the last byte must make the whole value unreadable rather than yield a
    // slightly different password.
    altered[altered.size() - 1] = char(altered[altered.size() - 1] ^ 0x40);
    EXPECT_FALSE(PasswordProtection::unprotect(altered, keyFile, "machine-a"));
    EXPECT_FALSE(PasswordProtection::unprotect(sealed->left(30), keyFile, "machine-a"));
}

TEST_F(SettingsStoreTest, theSettingsAndKeyFilesAreForTheUserOnlyAndSavedByReplacement)
{
    // a file left readable by others is tightened at the next write
    writeSettingsFile({entry("Callsign", "N0CALL")});
    // This makes the mode 0644. The save below must narrow it to 0600 and not copy the old mode to
    // the new file.
    ASSERT_TRUE(QFile::setPermissions(SettingsStore::filePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(SettingsStore::filePath()).constData(), &before), 0);
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writePassword(QStringLiteral("secret"));
        ASSERT_TRUE(store.close());
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(SettingsStore::filePath()).constData(), &after), 0);
    // Rewriting a file in place keeps its inode number, while a new file moved over the path
    // brings its own. Replacement means an interrupted save cannot leave a half-written settings
    // file.
    EXPECT_NE(before.st_ino, after.st_ino) << "saved in place, not by replacing the file";
    EXPECT_EQ(modeOf(SettingsStore::filePath()), 0600u);
    EXPECT_EQ(modeOf(SettingsStore::keyFilePath()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(SettingsStore::keyFilePath()).absolutePath()), 0700u);
}

TEST_F(SettingsStoreTest, aNewSettingsFileIsForTheUserOnly)
{
    SettingsStore store = SettingsStore::openOrCreate();
    store.writeNumber(Setting::UseProxy.name, 1);
    ASSERT_TRUE(store.close());
    EXPECT_EQ(modeOf(SettingsStore::filePath()), 0600u);
}

TEST_F(SettingsStoreTest, removingTheWindowRectangleDeletesOnlyItsFourValuesAndNeverCreatesTheStore)
{
    {
        SettingsStore store = SettingsStore::openExisting();
        store.removeWindowRect();
        EXPECT_FALSE(store.close());
    }
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::filePath()));

    writeSettingsFile({entry("Left", "1"), entry("Top", "2"), entry("Right", "3"), entry("Bottom", "4"),
                       entry("BBarCY", "10")});
    // The edges 1, 2, 3, 4 give width 3 - 1 = 2 and height 4 - 2 = 2, as right and bottom are
    // exclusive.
    EXPECT_EQ(SettingsStore::openExisting().readWindowRect(), QRect(1, 2, 2, 2));
    {
        // openExisting() also allows changes when the file is there, so this close() succeeds
        // where the one above, without a file, did not.
        SettingsStore store = SettingsStore::openExisting();
        store.removeWindowRect();
        EXPECT_TRUE(store.close());
    }
    SettingsStore store = SettingsStore::openExisting();
    // Each edge is checked alone, since readWindowRect() would already be empty with a single one
    // missing.
    for (const char *name : {Setting::Left, Setting::Top, Setting::Right, Setting::Bottom})
        EXPECT_FALSE(store.readNumber(name)) << name;
    // The default height is 120, so 10 proves that the entry itself survived.
    EXPECT_EQ(store.read(Setting::BriefBarHeight), 10);
}

TEST_F(SettingsStoreTest, threeOfTheFourWindowEdgesGiveNoRectangle)
{
    writeSettingsFile({entry("Left", "1"), entry("Top", "2"), entry("Right", "300")});
    EXPECT_FALSE(SettingsStore::openExisting().readWindowRect());
}

// The edges are text because they go into the file unchanged. Each one is a valid 32-bit number on
// its own; it is the combination that fails.
struct EdgesCase {
    const char *label;
    const char *left, *top, *right, *bottom;
};

void PrintTo(const EdgesCase &c, std::ostream *out)
{
    *out << c.label;
}

class WindowEdgesTest : public SettingsStoreTest, public ::testing::WithParamInterface<EdgesCase> {};

TEST_P(WindowEdgesTest, edgesNoRectangleCanHoldGiveNoRectangle)
{
    const EdgesCase &c = GetParam();
    writeSettingsFile({entry("Left", c.left), entry("Top", c.top), entry("Right", c.right), entry("Bottom", c.bottom)});
    EXPECT_FALSE(SettingsStore::openExisting().readWindowRect());
}

// In the first two cases the size is too large: 2147483647 - (-2147483648) = 4294967295. In the
// last two the size fits an int, but QRect stores the last column or row, and -2147483648 - 1 does
// not. Both the difference and the edge minus one therefore need checking before a QRect is built.
INSTANTIATE_TEST_SUITE_P(
    Damaged, WindowEdgesTest,
    ::testing::Values(EdgesCase{"widthOverflows", "-2147483648", "0", "2147483647", "10"},
                      EdgesCase{"heightOverflows", "0", "-2147483648", "10", "2147483647"},
                      EdgesCase{"lastColumnOverflows", "0", "0", "-2147483648", "10"},
                      EdgesCase{"lastRowOverflows", "0", "0", "10", "-2147483648"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(SettingsStoreTest, aStoreThatCannotBeCreatedReportsTheWriteAsLost)
{
    // A regular file stands where the configuration folder should be, so nothing can be created
    // beneath it. This also holds for root, whom folder permissions would not stop.
    const QString blocker = m_locations.root() + QStringLiteral("/not-a-folder");
    writeFile(blocker, "file");
    m_locations.setConfigHome(blocker);
    SettingsStore store = SettingsStore::openOrCreate();
    EXPECT_FALSE(store.isOpen());
    store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
    EXPECT_FALSE(store.close());
}

TEST_F(SettingsStoreTest, aPasswordThatCannotBeSealedIsNeitherStoredNorReportedAsSaved)
{
    const QString blocker = m_locations.root() + QStringLiteral("/not-a-folder");
    writeFile(blocker, "file");
    // Only the data location is blocked, which leaves no place for the key file while the settings
    // file can still be written.
    m_locations.setDataHome(blocker);
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
        store.writePassword(QStringLiteral("secret"));
        // One lost value makes the whole save count as failed, even though the callsign written
        // beside it could be stored.
        EXPECT_FALSE(store.close());
    }
    EXPECT_FALSE(readFile(SettingsStore::filePath()).contains("secret"));
    EXPECT_FALSE(SettingsStore::openExisting().readPassword());
}

TEST(ColorRefTest, colorsAreStoredWithRedInTheLowestByte)
{
    // Red 192 is 0xC0 in the low byte, green 128 is 0x80 in the middle and blue 0 is on top, which
    // gives 0x0080C0, the reverse of the usual RRGGBB notation.
    EXPECT_EQ(rgb(192, 128, 0), 0x0080C0u);
}

// A pair used in both directions: one test turns the size into the height, the other the height
// into the size.
struct FontCase {
    std::int32_t size;
    int height;
};

void PrintTo(const FontCase &c, std::ostream *out)
{
    *out << "size " << c.size << ", height " << c.height;
}

// Test names cannot contain a minus sign, so it is spelled out: size 10 with height -13 becomes
// "size10heightminus13".
std::string fontCaseName(const ::testing::TestParamInfo<FontCase> &info)
{
    // The parameter is wider than 32 bits because negating INT32_MIN would overflow an int.
    const auto number = [](long long n) { return (n < 0 ? "minus" : "") + std::to_string(n < 0 ? -n : n); };
    return "size" + number(info.param.size) + "height" + number(info.param.height);
}

class FontHeightTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontHeightTest, theDialogTurnsASizeIntoAHeight)
{
    EXPECT_EQ(dialogFontHeight(GetParam().size), GetParam().height);
}

// Positive sizes give negative heights. At the extremes the result stays within plus or minus
// 2147483647; for INT32_MIN, a plain negation would already overflow.
INSTANTIATE_TEST_SUITE_P(Sizes, FontHeightTest,
                         ::testing::Values(FontCase{10, -13}, FontCase{9, -11}, FontCase{12, -15}, FontCase{1, -1},
                                           FontCase{0, 0}, FontCase{INT32_MAX, -INT32_MAX},
                                           FontCase{INT32_MIN, INT32_MAX}),
                         fontCaseName);

class FontSizeTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontSizeTest, theDialogTurnsAChosenHeightIntoASize)
{
    EXPECT_EQ(fontSizeFromDialogHeight(GetParam().height), GetParam().size);
}

// The sign of the height is ignored, as -13 and 13 both give 10. The conversion is not the inverse
// of the one above: size 9 becomes height -11 there, but height -11 becomes size 8 here.
INSTANTIATE_TEST_SUITE_P(Heights, FontSizeTest,
                         ::testing::Values(FontCase{10, -13}, FontCase{12, -16}, FontCase{9, -12}, FontCase{8, -11},
                                           FontCase{10, 13}, FontCase{0, 0}),
                         fontCaseName);

TEST(LogFontTest, theLogWindowsUseEighteenTwentiethsOfAPointPerUnit)
{
    EXPECT_DOUBLE_EQ(logFontPointSize(10), 9.0);
    EXPECT_DOUBLE_EQ(logFontPointSize(-12), 10.8);
    // The sign is dropped, and the magnitude 2147483648 does not fit an int, so the calculation
    // has to be done in floating point.
    EXPECT_DOUBLE_EQ(logFontPointSize(INT32_MIN), 18.0 * 2147483648.0 / 20.0);
}

} // namespace

namespace {

enum class Tamper { None, GroupWritable, WorldWritable, ReadableByAll, OtherOwner, SymbolicLink, Folder };

struct TrustCase {
    const char *name;
    bool keyFile; ///< the key file, else the settings file
    Tamper tamper;
    // Looked for as part of the reported problem, so it may break off in the middle of the
    // message.
    const char *reason; ///< nullptr: still trusted
};

void PrintTo(const TrustCase &c, std::ostream *out)
{
    *out << c.name;
}

class SettingsTrustTest : public testing::TestWithParam<TrustCase> {
protected:
    TemporaryLocations locations;
};

/// Does to the file what another user, or a careless one, could have done.
void tamper(const QString &path, Tamper how)
{
    // The file must already exist. A failed ASSERT ends only this helper, as in writeFile().
    const QByteArray name = QFile::encodeName(path);
    switch (how) {
    case Tamper::None:
        break;
    case Tamper::GroupWritable:
        ASSERT_EQ(::chmod(name.constData(), 0620), 0);
        break;
    case Tamper::WorldWritable:
        ASSERT_EQ(::chmod(name.constData(), 0666), 0);
        break;
    case Tamper::ReadableByAll:
        ASSERT_EQ(::chmod(name.constData(), 0644), 0);
        break;
    case Tamper::OtherOwner:
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0); // nobody
        break;
    case Tamper::SymbolicLink: {
        const QByteArray real = name + ".real";
        // The file is moved aside and linked back under its old name, so content, owner and mode
        // stay as saved and only the link is new.
        ASSERT_EQ(::rename(name.constData(), real.constData()), 0);
        ASSERT_EQ(::symlink(real.constData(), name.constData()), 0);
        break;
    }
    case Tamper::Folder: {
        // mkdir() fails on a name that is taken, so the file has to go first.
        ASSERT_EQ(::unlink(name.constData()), 0);
        ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
        break;
    }
    }
}

} // namespace

TEST_P(SettingsTrustTest, aFileAnotherUserCouldHaveWrittenIsNotUsedAndSaysWhy)
{
    const TrustCase &c = GetParam();
    if (c.tamper == Tamper::OtherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    {
        // A normal save creates both files in an accepted state, so whatever is refused later is
        // due to the single change made by tamper().
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Proxy.name, QStringLiteral("proxy.example"));
        store.writePassword(QStringLiteral("kardo-demo"));
        ASSERT_TRUE(store.close());
    }
    const QString path = c.keyFile ? SettingsStore::keyFilePath() : SettingsStore::filePath();
    tamper(path, c.tamper);

    const SettingsStore reader = SettingsStore::openExisting();
    const QStringList problems = SettingsStore::trustProblems();
    if (!c.reason) {
        EXPECT_EQ(reader.read(Setting::Proxy), QStringLiteral("proxy.example"));
        EXPECT_EQ(reader.readPassword(), QStringLiteral("kardo-demo"));
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        return;
    }
    // Fatal, because the next check reads the first element. Exactly one problem also means the
    // untouched file is not reported.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(path) && problems[0].contains(QLatin1String(c.reason)))
        << problems[0].toStdString();
    // A refused key costs only the password; the settings file is still used. A refused settings
    // file costs everything in it, and even a writer must not open it.
    if (c.keyFile) {
        EXPECT_EQ(reader.read(Setting::Proxy), QStringLiteral("proxy.example"));
        EXPECT_EQ(reader.readPassword(), std::nullopt) << "no password through a key that is not trusted";
    } else {
        EXPECT_EQ(reader.read(Setting::Proxy), QString()) << "no proxy from a file another user could have written";
        EXPECT_EQ(reader.readPassword(), std::nullopt);
        SettingsStore writer = SettingsStore::openOrCreate();
        EXPECT_FALSE(writer.isOpen()) << "nor is the file taken over by a save";
    }
}

// The two files are held to different rules: a symbolic link is accepted for the settings file but
// refused for the key file. The modes and the uid in the reasons repeat the values set in
// tamper(), so they have to change together.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTrustTest,
    testing::Values(TrustCase{"settingsAsSaved", false, Tamper::None, nullptr},
                    TrustCase{"settingsReadableByAll", false, Tamper::ReadableByAll, nullptr},
                    TrustCase{"settingsThroughASymbolicLink", false, Tamper::SymbolicLink, nullptr},
                    TrustCase{"settingsGroupWritable", false, Tamper::GroupWritable, "others can write to it (mode 0620"},
                    TrustCase{"settingsWorldWritable", false, Tamper::WorldWritable, "others can write to it (mode 0666"},
                    TrustCase{"settingsOfAnotherUser", false, Tamper::OtherOwner, "belongs to another user (uid 65534)"},
                    TrustCase{"settingsAFolder", false, Tamper::Folder, "is not a regular file"},
                    TrustCase{"keyWorldWritable", true, Tamper::WorldWritable, "others can write to it (mode 0666"},
                    TrustCase{"keyOfAnotherUser", true, Tamper::OtherOwner, "belongs to another user (uid 65534)"},
                    TrustCase{"keyThroughASymbolicLink", true, Tamper::SymbolicLink, "is a symbolic link"}),
    [](const testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });
