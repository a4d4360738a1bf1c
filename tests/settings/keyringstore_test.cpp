// SPDX-License-Identifier: GPL-3.0-or-later
// The password kept in a real desktop keyring: gnome-keyring on a private bus.
#include "keyringtesting.h"
#include "settings/passwordprotection.h"
#include "privatekeyring.h"
#include "settings/secretvault.h"
#include "settings/settingsstore.h"
#include "temporarylocations.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

using tarvik::test::PrivateKeyring;

namespace {

// Checks SettingsStore against a live keyring from both sides: tests save through the store, then
// look up the entry as another program would and read the raw settings file. One keyring serves
// the whole process, while each test has its own settings locations, so the fixture empties the
// keyring after each test. This pointer only borrows the keyring; it is valid from the
// environment's SetUp to its TearDown.
PrivateKeyring *g_keyring = nullptr;

/// Starts the keyring before anything in this process speaks D-Bus.
class KeyringEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_keyring = std::make_unique<PrivateKeyring>();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_keyring->busAddress().c_str(), 1);
        g_keyring = m_keyring.get();
    }
    void TearDown() override
    {
        // Cleared before the owner lets go, so the pointer never refers to a destroyed keyring.
        g_keyring = nullptr;
        m_keyring.reset();
    }

private:
    std::unique_ptr<PrivateKeyring> m_keyring;
};

/// What an outside program finds under the name the store gives a login.
std::optional<std::string> keyringEntry(const QString &login)
{
    return g_keyring->lookup({"server", DesktopKeyring::serviceName().toStdString(), "user",
                              SettingsStore::keyringEntryName(login).toStdString()});
}

// Saves as a user would, creating the file on the first call and changing it on later ones. A
// failed ASSERT returns from this helper only; the calling test carries on.
void saveLogin(const QString &login, const QString &password)
{
    SettingsStore store = SettingsStore::openOrCreate();
    store.writeText(Setting::Callsign.name, login);
    store.writePassword(password);
    ASSERT_TRUE(store.close());
}

class KeyringStoreTest : public ::testing::Test {
protected:
    // Names no user, so it matches the entries of every login a test made, such as both N0CALL and
    // K1ABC.
    void TearDown() override { g_keyring->clear({"server", "Tarvik"}); }

    TemporaryLocations m_locations;
};

TEST_F(KeyringStoreTest, aSavedPasswordIsInTheKeyringAndNowhereInTheUsersFiles)
{
    // The space, '=', '@' and letters outside ASCII would show any escaping or change of encoding
    // on the way to the keyring and back.
    const QString password = QStringLiteral("pä ss=wörd@1");
    saveLogin(QStringLiteral("N0CALL"), password);

    EXPECT_EQ(keyringEntry(QStringLiteral("N0CALL")), password.toStdString());
    EXPECT_EQ(rawSetting(Setting::PasswordStore), QStringLiteral("keyring"));
    EXPECT_FALSE(rawSetting(Setting::Password.name).isValid());
    EXPECT_EQ(filesHolding(m_locations.root(), password.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(m_locations.root(), "p\0a\0s\0s"), QStringList()) << "nor as UTF-16";

    SettingsStore store = SettingsStore::openExisting();
    EXPECT_TRUE(store.passwordInKeyring());
    EXPECT_EQ(store.readPassword(), password);
    EXPECT_EQ(store.read(Setting::Password), password);
}

// The line comes from a function because the parameters are built before a fixture exists, while
// sealing needs the key file path of the running test.
struct OldForm {
    const char *label;
    /// The Password line an older version left, for "old password".
    QByteArray (*line)();
};

// GoogleTest finds this by argument lookup and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const OldForm &form, std::ostream *out)
{
    *out << form.label;
}

QByteArray plainLine()
{
    return "Password=old password\n";
}

// Lets QSettings write the sealed bytes to a scratch file, so the line carries the same escaping
// as a real settings file. The result starts at "Password=", which drops the section header that
// writeRawSettings adds itself. If sealing fails the value is empty, and the test's first read
// then fails.
QByteArray sealedLine()
{
    const auto sealed = PasswordProtection::protect("old password", SettingsStore::keyFilePath(),
                                                    PasswordProtection::machineId());
    QSettings settings(SettingsStore::filePath() + QStringLiteral(".sealed"), QSettings::IniFormat);
    settings.setValue("Password", sealed.value_or(QByteArray()));
    // Writes the file now; otherwise QSettings could hold the value back and the read below would
    // find nothing.
    settings.sync();
    QFile file(settings.fileName());
    file.open(QIODevice::ReadOnly);
    const QByteArray content = file.readAll();
    file.close();
    file.remove();
    return content.mid(content.indexOf("Password="));
}

class MovingTest : public KeyringStoreTest, public ::testing::WithParamInterface<OldForm> {};

TEST_P(MovingTest, theNextSaveMovesAnOlderPasswordIntoTheKeyringAndOutOfTheFile)
{
    writeRawSettings("Callsign=N0CALL\n" + GetParam().line());
    {
        SettingsStore store = SettingsStore::openExisting();
        ASSERT_EQ(store.readPassword(), QStringLiteral("old password"));
        EXPECT_FALSE(keyringEntry(QStringLiteral("N0CALL"))) << "reading alone moves nothing";
    }
    SettingsStore store = SettingsStore::openOrCreate();
    store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
    // Writes back the very password just read, as a save with nothing changed would; that alone
    // has to move it.
    store.writePassword(*store.readPassword());
    ASSERT_TRUE(store.close());

    EXPECT_EQ(keyringEntry(QStringLiteral("N0CALL")), "old password");
    EXPECT_FALSE(rawSetting(Setting::Password.name).isValid());
    EXPECT_EQ(rawSetting(Setting::PasswordStore), QStringLiteral("keyring"));
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("old password"));
}

// The labels become part of the test names, so they may hold only letters, digits and underscores;
// the first test ends in "/plainText".
INSTANTIATE_TEST_SUITE_P(Forms, MovingTest,
                         ::testing::Values(OldForm{"plainText", plainLine}, OldForm{"sealed", sealedLine}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(KeyringStoreTest, anEmptyPasswordRemovesTheLoginsKeyringEntry)
{
    saveLogin(QStringLiteral("N0CALL"), QStringLiteral("to be removed"));
    // Shows the entry was there, without which its absence below would prove nothing.
    ASSERT_TRUE(keyringEntry(QStringLiteral("N0CALL")));
    saveLogin(QStringLiteral("N0CALL"), QString());

    EXPECT_FALSE(keyringEntry(QStringLiteral("N0CALL")));
    EXPECT_FALSE(rawSetting(Setting::PasswordStore).isValid());
    // An empty password here is a value, unlike the missing value a lost keyring entry gives.
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QString());
}

TEST_F(KeyringStoreTest, aNewLoginTakesTheEntryOverAndLeavesNoneForTheOldOne)
{
    saveLogin(QStringLiteral("N0CALL"), QStringLiteral("first"));
    // The second save changes the login of the same settings file, so the entry under the old name
    // has to go with it.
    saveLogin(QStringLiteral("K1ABC"), QStringLiteral("second"));

    EXPECT_FALSE(keyringEntry(QStringLiteral("N0CALL")));
    EXPECT_EQ(keyringEntry(QStringLiteral("K1ABC")), "second");
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("second"));
}

TEST_F(KeyringStoreTest, anEntryAnotherProgramRemovedIsAbsentAndNotLookedForInTheFile)
{
    saveLogin(QStringLiteral("N0CALL"), QStringLiteral("first"));
    // Removes the entry behind the store's back; the file still carries its mark. The ASSERT
    // confirms there was something to remove.
    ASSERT_TRUE(g_keyring->clear({"server", "Tarvik"}));
    EXPECT_FALSE(SettingsStore::openExisting().readPassword());
    // The same loss seen through read(), which gives an empty string where readPassword() gives no
    // value.
    EXPECT_EQ(SettingsStore::openExisting().read(Setting::Password), QString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);
    // The environment's SetUp runs inside this call, so g_keyring is null until then. GoogleTest
    // owns the environment and deletes it.
    return RUN_ALL_TESTS();
}
