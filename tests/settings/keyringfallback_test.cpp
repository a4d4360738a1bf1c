// SPDX-License-Identifier: GPL-3.0-or-later
// The sealed file when no desktop keyring answers. TARVIK_KEYRING_SCENARIO
// picks how it is missing: "nobus" (no session bus at all), "noservice" (a
// bus where nothing owns the Secret Service name) or "hung" (a keyring that
// holds the name and never answers).
#include "keyringtesting.h"
#include "privatekeyring.h"
#include "settings/settingsstore.h"
#include "temporarylocations.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using tarvik::test::PrivateKeyring;

namespace {

// Runs one process against one kind of missing keyring: the environment prepares the bus before
// the first test, and every test then meets the same lack. The tests save and read through
// SettingsStore, then look at the raw file and at the notices the fixture collected. A password
// must end up sealed in the file, and a PasswordStore mark left from a keyring must not survive a
// save.
class MissingKeyringEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char *chosen = std::getenv("TARVIK_KEYRING_SCENARIO");
        const std::string scenario = chosen ? chosen : "nobus";
        if (scenario == "nobus") {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::unsetenv("DISPLAY"); // no autolaunched bus either
            return;
        }
        // Any value other than "nobus" and "hung" lands here with Service::None, so a misspelt
        // scenario runs as "noservice".
        m_keyring = std::make_unique<PrivateKeyring>(scenario == "hung" ? PrivateKeyring::Service::SecretService
                                                                         : PrivateKeyring::Service::None);
        if (scenario == "hung")
            m_keyring->freeze();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_keyring->busAddress().c_str(), 1);
    }
    // Under "nobus" the pointer was never set, and resetting it does nothing.
    void TearDown() override { m_keyring.reset(); }

private:
    std::unique_ptr<PrivateKeyring> m_keyring;
};

class KeyringFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback holds this fixture's address, so TearDown has to take it back before the
        // fixture is destroyed.
        SettingsStore::setKeyringNotice([this](const QString &sentence) { m_notices << sentence; });
    }
    void TearDown() override { SettingsStore::setKeyringNotice(nullptr); }

    TemporaryLocations m_locations;
    QStringList m_notices;
};

TEST_F(KeyringFallbackTest, theSavedPasswordIsSealedInTheFileAsBeforeAndTheUserIsToldOnceWhere)
{
    // Each round opens and closes its own store, so the single notice expected below has to hold
    // across stores, not just within one.
    for (const QString &password : {QStringLiteral("first secret"), QStringLiteral("second secret")}) {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
        store.writePassword(password);
        ASSERT_TRUE(store.close());
    }
    // A byte array means the sealed form; a password in plain text would come back as a string.
    EXPECT_EQ(rawSetting(Setting::Password.name).metaType(), QMetaType::fromType<QByteArray>());
    EXPECT_FALSE(rawSetting(Setting::PasswordStore).isValid());
    // Both passwords contain "secret", so one search covers the replaced one as well as the
    // current one.
    EXPECT_EQ(filesHolding(m_locations.root(), "secret"), QStringList());
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("second secret"));

    ASSERT_EQ(m_notices.size(), 1) << m_notices.join('\n').toStdString();
    EXPECT_TRUE(m_notices[0].contains(QStringLiteral("keyring"))) << m_notices[0].toStdString();
    EXPECT_TRUE(m_notices[0].contains(SettingsStore::filePath())) << m_notices[0].toStdString();
}

TEST_F(KeyringFallbackTest, aPasswordKeptInTheKeyringIsAbsentUntilANewOneIsSavedSealed)
{
    writeRawSettings("Callsign=N0CALL\nPasswordStore=keyring\n");
    // The mark says the password is in the keyring, so with none answering the result is no value
    // at all, not an empty password.
    EXPECT_FALSE(SettingsStore::openExisting().readPassword());
    EXPECT_EQ(m_notices.size(), 1);

    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writePassword(QStringLiteral("new one"));
        ASSERT_TRUE(store.close());
    }
    EXPECT_FALSE(rawSetting(Setting::PasswordStore).isValid());
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QStringLiteral("new one"));
    // Still the one notice from the first read: the save and the second read add none.
    EXPECT_EQ(m_notices.size(), 1);
}

TEST_F(KeyringFallbackTest, removingALoginKeptInTheKeyringFailsTheSaveWhileTheEntryCannotBeRemoved)
{
    writeRawSettings("Callsign=N0CALL\nPasswordStore=keyring\n");
    SettingsStore store = SettingsStore::openOrCreate();
    store.writePassword(QString());
    // The null password asks for removal. close() reports the keyring entry it could not remove,
    // yet the mark is gone from the file all the same.
    EXPECT_FALSE(store.close());
    EXPECT_FALSE(rawSetting(Setting::PasswordStore).isValid());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new MissingKeyringEnvironment);
    return RUN_ALL_TESTS();
}
