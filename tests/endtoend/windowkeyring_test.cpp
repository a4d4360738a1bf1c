// SPDX-License-Identifier: GPL-3.0-or-later
// The window with the demo login kept in a desktop keyring. TARVIK_KEYRING_SCENARIO
// says which keyring the process has: "live" (gnome-keyring on a private bus,
// the default) or "noservice" (a bus where no Secret Service answers); each
// fixture runs only in its own.
#include "bridgetesting.h"
#include "windowtesting.h"

#include "privatekeyring.h"
#include "gui/preferencesdialog.h"

#include <QDirIterator>
#include <QSettings>

#include <functional>

#include <cstdlib>

namespace {

using tarvik::test::KardoSim;
using tarvik::test::PrivateKeyring;
using Folder = MainWindow::Folder;

std::string scenario()
{
    const char *chosen = std::getenv("TARVIK_KEYRING_SCENARIO");
    return chosen ? chosen : "live";
}

PrivateKeyring *g_keyring = nullptr;

/// Starts the process's keyring before anything in it speaks D-Bus.
class KeyringEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_keyring = std::make_unique<PrivateKeyring>(scenario() == "live" ? PrivateKeyring::Service::SecretService
                                                                          : PrivateKeyring::Service::None);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_keyring->busAddress().c_str(), 1);
        g_keyring = m_keyring.get();
    }
    void TearDown() override
    {
        g_keyring = nullptr;
        m_keyring.reset();
    }

private:
    std::unique_ptr<PrivateKeyring> m_keyring;
};

/// The files under `folder` that hold `needle`, as grep -r finds them.
QStringList filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

/// What Preferences leaves in the settings file after OK with the password
/// edit as `typed` makes it (nothing typed: as the dialog opened).
QString preferencesOk(const std::function<void(QLineEdit *)> &typed = {})
{
    PreferencesDialog dialog;
    dialog.show();
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
    if (typed)
        typed(password);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    return QSettings(SettingsStore::filePath(), QSettings::IniFormat).value(Setting::PasswordStore).toString();
}

class KeyringWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        if (scenario() != m_scenario)
            GTEST_SKIP() << "runs with TARVIK_KEYRING_SCENARIO=" << m_scenario;
        WindowTest::SetUp();
        ASSERT_NE(sim.port(), 0) << sim.output();
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        if (g_keyring && scenario() == "live")
            g_keyring->clear({"server", "Tarvik"});
    }

    /// Waits until the brief log holds the text, then until the library is idle again.
    bool waitForAnswer(const QString &text)
    {
        return waitUntil([&] { return briefText().contains(text); }) && waitForLibraryIdle(TELVANE_PATH);
    }

    explicit KeyringWindowTest(std::string scenario) : m_scenario(std::move(scenario)) {}

    KardoSim sim;
    std::string m_scenario;
};

class LiveKeyringWindowTest : public KeyringWindowTest {
protected:
    LiveKeyringWindowTest() : KeyringWindowTest("live") {}
};

class MissingKeyringWindowTest : public KeyringWindowTest {
protected:
    MissingKeyringWindowTest() : KeyringWindowTest("noservice") {}
};

TEST_F(LiveKeyringWindowTest, theLoginInTheKeyringSendsTheLogAndACardWhileNoUserFileHoldsThePassword)
{
    ASSERT_EQ(g_keyring->lookup({"server", "Tarvik", "user", "Kardo password for N0CALL"}), "kardo-demo");
    EXPECT_EQ(filesHolding(home.path(QString()), "kardo-demo"), QStringList()) << "nothing under ~/.config or ~/.local/share";

    openWindow();
    importLog(adifFile({contactFields("DL1ABC")}));
    click(frame->importPane(), "checkLog");
    click(frame->importPane(), "sendLog");
    ASSERT_TRUE(waitForAnswer("Result: OK, QSO with DL1ABC stored")) << briefText().toStdString();
    ASSERT_TRUE(waitForBox("Suceeded")) << "the batch is complete";
    EXPECT_EQ(cell(1, "STATUS"), "OK");
    boxes.clear();

    openFolder(Folder::Send);
    auto *password = control<QLineEdit>(frame->sendPane(), "password");
    EXPECT_EQ(password->text(), QString()) << "not read before Send needs it";
    type(frame->sendPane(), "callTo", "G4AAA");
    type(frame->sendPane(), "time", "1230");
    type(frame->sendPane(), "report", "59");
    click(frame->sendPane(), "send");
    ASSERT_TRUE(waitForAnswer("Sending Kardo to: G4AAA\r\nResult: OK, QSO with G4AAA stored")) << briefText().toStdString();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(briefText().contains("keyring"));
}

TEST_F(LiveKeyringWindowTest, preferencesShowTheKeyringsPasswordAndAnEmptyOneRemovesTheEntry)
{
    QString shown;
    EXPECT_EQ(preferencesOk([&](QLineEdit *password) { shown = password->text(); }), QStringLiteral("keyring"));
    EXPECT_EQ(shown, QStringLiteral("kardo-demo"));
    EXPECT_TRUE(g_keyring->lookup({"server", "Tarvik", "user", "Kardo password for N0CALL"}));

    EXPECT_EQ(preferencesOk([](QLineEdit *password) {
                  password->selectAll();
                  QTest::keyClick(password, Qt::Key_Delete);
              }),
              QString());
    EXPECT_FALSE(g_keyring->lookup({"server", "Tarvik", "user", "Kardo password for N0CALL"}));
    EXPECT_EQ(SettingsStore::openExisting().readPassword(), QString());
}

TEST_F(MissingKeyringWindowTest, preferencesOkWhileTheKeyringIsAwayKeepsThePasswordThere)
{
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.remove(Setting::Password.name);
        store.writeText(Setting::PasswordStore, QStringLiteral("keyring"));
        ASSERT_TRUE(store.close());
    }
    EXPECT_EQ(preferencesOk(), QStringLiteral("keyring"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MissingKeyringWindowTest, theWindowOpensWithoutAskingTheKeyringAndSaysSoWhenABatchNeedsThePassword)
{
    // The login a keyring was holding, the keyring now gone.
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.remove(Setting::Password.name);
        store.writeText(Setting::PasswordStore, QStringLiteral("keyring"));
        ASSERT_TRUE(store.close());
    }
    // What the program's parts say before the window takes the notice over.
    QStringList early;
    SettingsStore::setKeyringNotice([&early](const QString &sentence) { early << sentence; });
    openWindow();
    importLog(adifFile({contactFields("DL1ABC")}));
    EXPECT_EQ(early, QStringList()) << "the keyring is not asked while the program starts";
    EXPECT_FALSE(briefText().contains("keyring")) << "nor while the window opens";

    click(frame->importPane(), "checkLog");
    click(frame->importPane(), "sendLog");
    ASSERT_TRUE(waitForBox("Error"));
    EXPECT_EQ(boxes.back().text,
              "User Password is missing. Fill in the \"Kardo Password\" field with \"Preferences\" dialog.");
    EXPECT_EQ(briefText().count("The desktop keyring (Secret Service) is not available"), 1) << briefText().toStdString();
    EXPECT_TRUE(served(sim, "ImportLog").isEmpty());
}

// Registered before main() runs the tests, so that the keyring is up before
// anything in the process speaks D-Bus.
[[maybe_unused]] testing::Environment *const keyringEnvironment =
    testing::AddGlobalTestEnvironment(new KeyringEnvironment);

} // namespace
