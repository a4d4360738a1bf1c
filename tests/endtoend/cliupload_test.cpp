// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "filetesting.h"
#include "kardosim.h"

#include "freeport.h"
#include "privatekeyring.h"
#include "scopedenvironment.h"
#include "settings/settingsstore.h"
#include "testcertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <ostream>

using adiftest::adifFile;
using adiftest::contactFields;
using adiftest::Field;
using tarvik::test::KardoSim;

namespace {

struct CliRun {
    // Stays -1 when the program did not finish in time or crashed, a value that none of the
    // expected exit codes uses.
    int exitCode = -1;
    QString out;
    QString err;
};

/// tarvik-cli upload against a kardo-sim, with settings in a folder of its own.
class CliUploadTest : public testing::Test {
protected:
    // The arguments go to the simulated service, which starts with the fixture. A derived fixture
    // can thus change its behaviour, as CliUploadInterrupted does with a delay.
    explicit CliUploadTest(const std::vector<std::string> &simArguments = {}) : sim(simArguments) {}

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_NE(sim.port(), 0) << sim.output();
        // Kept in a member and read when an upload starts, so a test or derived SetUp() can
        // redirect the program to another address after this.
        serviceHost = QString::fromStdString(sim.hostPort());
        ASSERT_TRUE(writeFile(path("password"), "kardo-demo\n"));
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    /// Starts tarvik-cli upload without waiting for it.
    void startUpload(QProcess &process, const QStringList &arguments)
    {
        // Starts from this process's current environment, so a D-Bus address set by a test reaches
        // the program too. The entries below then put settings and data in the temporary folder
        // and make OpenSSL accept the test certificates' authority.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("data"));
        environment.insert("TELVANE_SERVICE_HOST", serviceHost);
        environment.insert("SSL_CERT_FILE", QString::fromStdString(tarvik::test::TestCertificates::shared().caFile()));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARVIK_CLI_PATH), QStringList{"upload"} + arguments);
    }

    // Blocks for up to 60 seconds. On a timeout the result keeps its -1 and empty texts, and the
    // QProcess destructor kills the program that is still running.
    CliRun upload(const QStringList &arguments)
    {
        QProcess process;
        startUpload(process, arguments);
        CliRun run;
        if (!process.waitForFinished(60000))
            return run;
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to
        // -1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    /// Points this process's settings where tarvik-cli reads them and saves
    /// the demo login there, as Preferences would.
    bool saveDemoLoginInTheSettings()
    {
        // These variables must be set before the store is opened. They stay set in this process,
        // so a later SettingsStore::filePath() names the same file that startUpload() lets the
        // program read.
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Callsign.name, "N0CALL");
        // No login is passed here. The keyring test finds the password filed under N0CALL, the
        // call sign written just before.
        store.writePassword("kardo-demo");
        return store.close();
    }

    QStringList withLogin(const QString &log, QStringList more = {})
    {
        // The interval of 20 ms keeps logs of several rows quick. Further options are appended, so
        // a test adds only what it is about.
        return QStringList{log, "--user", "N0CALL", "--password-file", path("password"), "--interval-ms", "20"} + more;
    }

    /// The cards the service stored or refused, in order (one line per ImportLog it served).
    QStringList cardsServed()
    {
        // Reads the service's whole output so far, so a test that uploads twice sees the cards of
        // both runs in one list.
        QStringList cards;
        for (const QString &line : QString::fromStdString(sim.output()).split('\n')) {
            // The search text is 12 characters long, so the value starts at `at` + 12 and runs to
            // the next quote. For CallsignTo="K" that quote is at `at` + 13, giving a length of 13
            // - 12 = 1.
            if (const qsizetype at = line.indexOf("CallsignTo=\""); at >= 0 && line.contains("ImportLog"))
                cards << line.mid(at + 12, line.indexOf('"', at + 12) - at - 12);
        }
        return cards;
    }

    QTemporaryDir folder;
    KardoSim sim;
    QString serviceHost;
};

/// The non-empty lines of a text.
QStringList lines(const QString &text)
{
    // Trimming removes carriage returns and indentation as well, so comparisons depend on the
    // words and their order only.
    QStringList result;
    for (const QString &line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            result << line.trimmed();
    }
    return result;
}

TEST_F(CliUploadTest, marksEveryRowUntilTheInvalidOneAndWritesTheThreeExportsByteForByte)
{
    // The rows cover the possible outcomes: 1, 2 and 4 are stored, 3 repeats row 2 and is refused
    // as a duplicate, 5 has an invalid call and halts the batch, and 6 is never reached.
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC", {{"COMMENT", "tnx fer QSO"}}),
                                                 contactFields("OK/DL1ABC", {{"MODE", "USB"}}),
                                                 contactFields("OK/DL1ABC", {{"MODE", "USB"}}),
                                                 contactFields("F5XYZ", {{"FREQ", "7.010"}, {"MODE", "CW"},
                                                                   {"RST_SENT", "599"}}),
                                                 contactFields("K"), contactFields("G4AAA")})));
    const CliRun run = upload(withLogin(path("log.adi"), {"--save-succeeded", path("ok.adi"), "--save-failed",
                                                       path("failed.adi"), "--save-undelivered", path("later.adi")}));

    // The halt decides the exit code, although three contacts were stored before it.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tarvik-cli: the upload halted: Invalid Kardo card has detected. Please check QSO "
                                 "with K and try again."))
        << run.err.toStdString();
    EXPECT_EQ(cardsServed(), (QStringList{"DL1ABC", "OK/DL1ABC", "OK/DL1ABC", "F5XYZ"}));
    // Two lines for each of the four rows sent. The refusal of the duplicate does not stop the
    // upload, and the invalid row leaves no line here.
    EXPECT_EQ(lines(run.out), (QStringList{"Sending Kardo to: DL1ABC", "Result: OK, QSO with DL1ABC stored",
                                           "Sending Kardo to: OK/DL1ABC", "Result: OK, QSO with OK/DL1ABC stored",
                                           "Sending Kardo to: OK/DL1ABC", "Error: duplicate QSO with OK/DL1ABC",
                                           "Sending Kardo to: F5XYZ", "Result: OK, QSO with F5XYZ stored"}));
    EXPECT_TRUE(run.err.contains("row 5 of 6\n")) << "one progress line per row when standard error is no terminal";

    // The exports hold checked values, not the input: FREQ 14.074 has become BAND 20M, 7.010 has
    // become 40M, and USB has become SSB. One record has a COMMENT, which makes it a column for
    // all of them, so the others are written with <COMMENT:0>. STATUS is not exported.
    EXPECT_EQ(readFile(path("ok.adi")).toStdString(),
              "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 "
              "<COMMENT:11>tnx fer QSO <EOR>\r\n"
              "<CALL:9>OK/DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 "
              "<COMMENT:0> <EOR>\r\n"
              "<CALL:5>F5XYZ <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>40M <MODE:2>CW <RST_SENT:3>599 "
              "<COMMENT:0> <EOR>\r\n");
    EXPECT_EQ(readFile(path("failed.adi")).toStdString(),
              "<CALL:9>OK/DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 "
              "<COMMENT:0> <EOR>\r\n");
    EXPECT_EQ(readFile(path("later.adi")).toStdString(),
              "<CALL:1>K <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 "
              "<COMMENT:0> <EOR>\r\n"
              "<CALL:5>G4AAA <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 "
              "<COMMENT:0> <EOR>\r\n")
        << "neither the invalid row nor the one after it was delivered";
}

TEST_F(CliUploadTest, withSkipInvalidMarksTheInvalidRowsAndDeliversTheRest)
{
    // K has an invalid call and "ft8" an invalid mode here, while "usb" is accepted. The valid row
    // comes last, so it is sent only if the upload really passes over both.
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC"), contactFields("K"), contactFields("F5XYZ", {{"MODE", "ft8"}}),
                                                 contactFields("G4AAA", {{"MODE", "usb"}})})));
    const CliRun run = upload(withLogin(path("log.adi"), {"--skip-invalid", "--save-undelivered", path("later.adi")}));

    // With the option, invalid rows are not a failure: the exit code is 0 even though two of the
    // four rows were not sent.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(cardsServed(), (QStringList{"DL1ABC", "G4AAA"}));
    EXPECT_EQ(readFile(path("later.adi")).toStdString(),
              "<CALL:1>K <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 <EOR>\r\n"
              "<CALL:5>F5XYZ <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>FT8 <RST_SENT:2>59 <EOR>\r\n")
        << "the INVALID rows are the undelivered ones";
}

TEST_F(CliUploadTest, aLogSavedWithSaveLogResumesTheUploadWhereItStopped)
{
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC"), contactFields("DL2ABC"), contactFields("K"), contactFields("F5XYZ")})));
    CliRun run = upload(withLogin(path("log.adi"), {"--save-log", path("resume.adi")}));
    EXPECT_EQ(run.exitCode, 1) << "the batch halts at the invalid row";
    EXPECT_EQ(cardsServed(), (QStringList{"DL1ABC", "DL2ABC"}));
    QByteArray saved = readFile(path("resume.adi"));
    // If the saved log were missing, readFile() would return "(missing)", and this check would
    // stop the test before the file is mended.
    ASSERT_TRUE(saved.startsWith("ADIF log written by Tarvik\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Tarvik ")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<CALL:6>DL2ABC <QSO_DATE:8>20240315 <TIME_ON:4>1230 <FREQ:6>14.074 <MODE:3>SSB "
                               "<RST_SENT:2>59 <BAND:3>20M <STATUS:2>OK <EOR>\r\n"))
        << saved.toStdString();
    // The invalid row is marked in the saved log as well. F5XYZ comes after it and was not sent in
    // this run.
    EXPECT_TRUE(saved.contains("<CALL:1>K ") && saved.contains("<STATUS:7>INVALID <EOR>"));

    // Another day: the user mends the call sign in the saved log and sends it again.
    saved.replace("<CALL:1>K ", "<CALL:5>K1ABC ");
    // An ADIF length must match its value, hence the change from 1 to 5 along with the call. The
    // row keeps its INVALID status in the file; the second run checks it anew and sends it, so
    // only OK holds a row back.
    ASSERT_TRUE(writeFile(path("resume.adi"), saved));
    run = upload(withLogin(path("resume.adi"), {"--save-log", path("resume.adi")}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The list spans both runs: two cards from the first, then two from the second. A repeated
    // DL1ABC or DL2ABC would show that finished rows had been sent again.
    EXPECT_EQ(cardsServed(), (QStringList{"DL1ABC", "DL2ABC", "K1ABC", "F5XYZ"})) << "only the other half is sent";
    // Input and output are the same file here. Two rows were OK already and two became so, which
    // makes four.
    EXPECT_EQ(readFile(path("resume.adi")).count("<STATUS:2>OK <EOR>"), 4) << "the file was replaced whole";
}

TEST_F(CliUploadTest, aSaveLogThatCannotBeWrittenExitsWithThree)
{
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC")})));
    const CliRun run = upload(withLogin(path("log.adi"), {"--save-log", path("missing/folder/out.adi")}));
    // The upload itself succeeds, so the 3 comes from the unwritable log alone.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains("tarvik-cli: --save-log: cannot write " + path("missing/folder/out.adi")))
        << run.err.toStdString();
    EXPECT_EQ(cardsServed(), QStringList{"DL1ABC"}) << "the upload itself ran";
}

TEST_F(CliUploadTest, printsOnlyTheFinalTableAsJsonOnStandardOutputWithJson)
{
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")})));
    const CliRun run = upload(withLogin(path("log.adi"), {"--json"}));

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    // The whole of standard output is parsed, so a stray log line before or after the object would
    // be reported as a parse error.
    const QJsonObject table = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    const QJsonArray columns = table["columns"].toArray();
    ASSERT_EQ(columns.last().toString(), "STATUS");
    for (const QJsonValue &row : table["rows"].toArray())
        EXPECT_EQ(row.toArray().last().toString(), "OK");
    // One string per row with one letter per column. The eight columns are the six fields of the
    // log plus BAND, derived from FREQ, and STATUS.
    EXPECT_EQ(table["states"].toArray(), (QJsonArray{"SSSSSSSS", "SSSSSSSS"}));
    EXPECT_EQ(table["messages"].toArray().last().toObject()["caption"].toString(), "Suceeded");
    EXPECT_TRUE(run.err.contains("Sending Kardo to: F5XYZ")) << "the brief log moves to standard error";
}

TEST_F(CliUploadTest, skipsRowsAlreadyOkWithoutAskingTheService)
{
    // The STATUS column comes from the file itself, so the rows count as sent from the start. The
    // run ends with exit code 0 without a single ImportLog call.
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC", {{"STATUS", "OK"}}),
                                                 contactFields("F5XYZ", {{"STATUS", "OK"}})})));
    const CliRun run = upload(withLogin(path("log.adi")));

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(cardsServed().isEmpty());
    EXPECT_EQ(lines(run.out), (QStringList{"Trying to send Kardo once again...", "OK: Kardo already sent",
                                           "Trying to send Kardo once again...", "OK: Kardo already sent"}));
}

TEST_F(CliUploadTest, takesTheLoginFromTheSettingsWhenNoneIsGiven)
{
    ASSERT_TRUE(saveDemoLoginInTheSettings());
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC")})));
    // withLogin() is avoided on purpose of the case: neither a user nor a password file is given,
    // so the settings are the only source of the login.
    const CliRun run = upload({path("log.adi"), "--interval-ms", "20"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(cardsServed(), QStringList{"DL1ABC"});
}

struct SecureChoice {
    // Serves as the test's name too, so it may contain only letters, digits and underscores.
    const char *name;
    int stored;            ///< UseSecureConnection in the settings
    const char *option;    ///< nothing, --secure or --no-secure
    // The expected outcome: true if the upload should reach the HTTPS service and succeed.
    bool overHttps;
};
void PrintTo(const SecureChoice &c, std::ostream *out) { *out << c.name; }

/// The service speaks only HTTPS, so only a secure upload gets through.
class CliUploadSecureChoice : public CliUploadTest, public testing::WithParamInterface<SecureChoice> {
protected:
    void SetUp() override
    {
        // Has to run first, because it points serviceHost at the plain service. The last line here
        // then replaces that address.
        CliUploadTest::SetUp();
        ASSERT_NE(secureSim.port(), 0) << secureSim.output();
        serviceHost = QString::fromStdString(secureSim.hostPort());
    }

    KardoSim secureSim{{"--tls-cert", tarvik::test::TestCertificates::shared().good().certificate, "--tls-key",
                        tarvik::test::TestCertificates::shared().good().key}};
};

TEST_P(CliUploadSecureChoice, followsTheSettingsUnlessAnOptionOverridesThem)
{
    qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
    qputenv("XDG_DATA_HOME", path("data").toUtf8());
    {
        // The block ends the store's life before the program starts, so the number is in the file
        // by the time it is read.
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeNumber(Setting::UseSecureConnection.name, GetParam().stored);
        ASSERT_TRUE(store.close());
    }
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC")})));
    QStringList more;
    // An empty option adds nothing. Passing it on would hand the program an empty argument.
    if (*GetParam().option)
        more << QString::fromLatin1(GetParam().option);
    const CliRun run = upload(withLogin(path("log.adi"), more));
    EXPECT_EQ(run.exitCode, GetParam().overHttps ? 0 : 1) << run.err.toStdString();
    // Asks the service itself, so a failure for some other reason is not mistaken for a refused
    // plain connection, nor a success without a delivery for a secure one.
    EXPECT_EQ(secureSim.output().find("ImportLog") != std::string::npos, GetParam().overHttps) << secureSim.output();
}

// Both settings appear without an option and with the option that contradicts them, which shows
// that the option wins in either direction.
INSTANTIATE_TEST_SUITE_P(Choices, CliUploadSecureChoice,
                         testing::Values(SecureChoice{"fromTheSettings", 1, "", true},
                                         SecureChoice{"plainByDefault", 0, "", false},
                                         SecureChoice{"secureOption", 0, "--secure", true},
                                         SecureChoice{"noSecureOption", 1, "--no-secure", false}),
                         [](const testing::TestParamInfo<SecureChoice> &info) { return std::string(info.param.name); });

TEST_F(CliUploadTest, saysOnceWhyASettingsFileOthersCanWriteIsNotUsed)
{
    ASSERT_TRUE(saveDemoLoginInTheSettings());
    // Done after saving, since the file must exist. Mode 0666 lets group and others write; the
    // go-w named in the message would turn it into 0644.
    ASSERT_EQ(::chmod(QFile::encodeName(SettingsStore::filePath()).constData(), 0666), 0);
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC")})));
    const CliRun run = upload({path("log.adi"), "--interval-ms", "20"});

    EXPECT_EQ(run.exitCode, 1);
    const QString why = "tarvik-cli: The settings file " + SettingsStore::filePath()
        + " is not used: others can write to it (mode 0666; chmod go-w makes it usable).";
    // Counted, not just searched for, because the program may need the settings more than once in
    // a run and should complain a single time.
    EXPECT_EQ(run.err.count(why), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("the upload halted: User Callsign is missing.")) << "the login came from that file";
    EXPECT_TRUE(cardsServed().isEmpty());
}

/// What an outside program finds in `keyring` for the login.
std::optional<std::string> keyringEntry(const tarvik::test::PrivateKeyring &keyring, const char *login)
{
    // The attributes must match those under which the password was saved. An entry that is not
    // found gives an empty optional, which compares unequal to any password.
    return keyring.lookup({"server", "Tarvik", "user", std::string("Kardo password for ") + login});
}

TEST_F(CliUploadTest, usesALoginSavedInTheDesktopKeyringWithoutAPasswordFile)
{
    tarvik::test::PrivateKeyring keyring;
    // Must be in place before the login is saved, so that the password goes to the private
    // keyring. The program started later inherits the same address.
    tarvik::test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", keyring.busAddress());
    ASSERT_TRUE(saveDemoLoginInTheSettings());
    ASSERT_EQ(keyringEntry(keyring, "N0CALL"), "kardo-demo");
    // Rules out the settings file as the source: an upload that succeeds below must have taken the
    // password from the keyring.
    ASSERT_FALSE(readFile(SettingsStore::filePath()).contains("kardo-demo"));

    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC")})));
    const CliRun run = upload({path("log.adi"), "--interval-ms", "20"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(cardsServed(), QStringList{"DL1ABC"});
    EXPECT_FALSE(run.err.contains("keyring")) << run.err.toStdString();
}

TEST_F(CliUploadTest, saysOnceOnStandardErrorWhenTheKeyringHoldingThePasswordDoesNotAnswer)
{
    // A session bus on which no keyring service runs. The settings are therefore written by hand
    // below, naming the keyring as the place of the password.
    tarvik::test::PrivateKeyring bus(tarvik::test::PrivateKeyring::Service::None);
    tarvik::test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.busAddress());
    ASSERT_TRUE(QDir().mkpath(path("config/Tarvik")));
    ASSERT_TRUE(writeFile(path("config/Tarvik/Tarvik.conf"), "[General]\nCallsign=N0CALL\nPasswordStore=keyring\n"));
    // Two rows, so that a message repeated per row would break the count of one.
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")})));

    const CliRun run = upload({path("log.adi"), "--interval-ms", "20"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.err.count("tarvik-cli: The desktop keyring (Secret Service) is not available"), 1)
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("User Password is missing.")) << run.err.toStdString();
    EXPECT_TRUE(cardsServed().isEmpty());
}

struct Halt {
    const char *name;
    std::vector<std::vector<Field>> log;
    bool login;
    bool serviceReachable;
    // Must follow "the upload halted: " directly, since the test joins the two before searching.
    const char *reason;
};
void PrintTo(const Halt &c, std::ostream *out) { *out << c.name; }


class CliUploadHalts : public CliUploadTest, public testing::WithParamInterface<Halt> {};

TEST_P(CliUploadHalts, exitsWithOneAndTheReason)
{
    // Offers an address where nothing listens, so the connection is refused quickly instead of
    // running into a timeout.
    tarvik::test::ClosedPort closed;
    if (!GetParam().serviceReachable)
        serviceHost = QString::fromStdString(closed.hostPort());
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile(GetParam().log)));
    // Without a login only the log is passed, and the test's empty settings folder supplies none
    // either.
    const CliRun run = upload(GetParam().login ? withLogin(path("log.adi")) : QStringList{path("log.adi")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString("tarvik-cli: the upload halted: ") + GetParam().reason))
        << run.err.toStdString();
}

std::vector<Field> withoutReport()
{
    // Has BAND where contactFields() has FREQ, and leaves out RST_SENT, so that is the column
    // reported as empty.
    return {{"CALL", "DL1ABC"}, {"QSO_DATE", "20240315"}, {"TIME_ON", "1230"}, {"BAND", "20M"},
            {"MODE", "SSB"}};
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CliUploadHalts,
    testing::Values(
        Halt{"noLogin", {contactFields("DL1ABC")}, false, true,
             "User Callsign is missing. Fill in the \"Kardo User\" field with \"Preferences\" dialog."},
        Halt{"missingColumn", {withoutReport()}, true, true, "\"RST_SENT\" area is empty"},
        Halt{"serviceUnreachable", {contactFields("DL1ABC")}, true, false,
             "row 1: no answer: the exchange ended without an answer (Cannot connect to server!)"},
        Halt{"rowRefusedByTheLibrary", {contactFields(" AB ")}, true, true, "row 1: no answer: the library refused the row"}),
    [](const testing::TestParamInfo<Halt> &info) { return std::string(info.param.name); });

/// The export record of a contactFields() on 20M, as the exports write it.
std::string record(const std::string &call)
{
    // For "F5XYZ" this starts with <CALL:5>F5XYZ. It fits only logs without a COMMENT column,
    // since the exports would write that field too.
    return "<CALL:" + std::to_string(call.size()) + ">" + call
        + " <QSO_DATE:8>20240315 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 <EOR>\r\n";
}

struct Interruption {
    // Used for the test's name and also looked for in the program's message.
    const char *name;
    int signal;
};
void PrintTo(const Interruption &c, std::ostream *out) { *out << c.name; }

/// The service holds each answer back for longer than an interrupted upload may take to end.
class CliUploadInterrupted : public CliUploadTest, public testing::WithParamInterface<Interruption> {
protected:
    // Six seconds per answer against the four that the test allows for the end of the program: one
    // that waited for the pending answer would be caught. Row 2 leaves only after row 1's delay,
    // which the 20-second waits allow for.
    CliUploadInterrupted() : CliUploadTest({"--delay-ms", "6000"}) {}
};

TEST_P(CliUploadInterrupted, keepsEveryAnsweredRowInTheExports)
{
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC"), contactFields("F5XYZ"), contactFields("G4AAA")})));
    QProcess process;
    startUpload(process, withLogin(path("log.adi"), {"--save-succeeded", path("ok.adi"), "--save-undelivered",
                                                     path("later.adi")}));
    // The service prints a call's line before it holds the answer back: row 2
    // is on its way, and row 1's answer came in.
    ASSERT_TRUE(sim.lineContaining("CallsignTo=\"DL1ABC\"", std::chrono::seconds(20)));
    ASSERT_TRUE(sim.lineContaining("CallsignTo=\"F5XYZ\"", std::chrono::seconds(20)));
    ::kill(static_cast<pid_t>(process.processId()), GetParam().signal);

    // Well before the held-back answer to row 2.
    ASSERT_TRUE(process.waitForFinished(4000)) << "the upload waited for the answer to the row on its way";
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Checked for SIGKILL as well, which gives a process no chance to tidy up. The row must
    // therefore reach the file when its answer arrives, not at the end of the upload.
    EXPECT_EQ(readFile(path("ok.adi")).toStdString(), record("DL1ABC")) << err.toStdString();
    // SIGKILL cannot be handled, so there is neither a message nor a later.adi to expect, and
    // QProcess reports a crash.
    if (GetParam().signal == SIGKILL) {
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        return;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A shell reports 130 (128 + 2) for SIGINT. The same code is expected here after SIGTERM.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(err.contains(QString("tarvik-cli: the upload was interrupted by ") + GetParam().name
                             + "; row 2 was on its way: its answer is unknown, and it counts as undelivered"))
        << err.toStdString();
    EXPECT_EQ(readFile(path("later.adi")).toStdString(), record("F5XYZ") + record("G4AAA"))
        << "the row on its way and the one never sent";
    // The service did receive row 2, yet the export above lists it as undelivered, because without
    // an answer its fate is unknown.
    EXPECT_EQ(cardsServed(), (QStringList{"DL1ABC", "F5XYZ"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliUploadInterrupted,
                         testing::Values(Interruption{"SIGINT", SIGINT}, Interruption{"SIGTERM", SIGTERM},
                                         Interruption{"SIGKILL", SIGKILL}),
                         [](const testing::TestParamInfo<Interruption> &info) { return std::string(info.param.name); });

struct UnwritableExport {
    const char *name;
    const char *target; ///< relative: in the test's folder
    const char *reason;
};
void PrintTo(const UnwritableExport &c, std::ostream *out) { *out << c.name; }

class CliUploadExportFails : public CliUploadTest, public testing::WithParamInterface<UnwritableExport> {};

TEST_P(CliUploadExportFails, exitsWithThreeAndTheReasonAndStillWritesTheOtherExports)
{
    // K is invalid and halts the batch, so each case combines a halt with an export that cannot be
    // written.
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC"), contactFields("K")})));
    // Relative targets are placed in the temporary folder; those starting with a slash are taken
    // as they are.
    const QString target = GetParam().target[0] == '/' ? QString(GetParam().target) : path(GetParam().target);
    const CliRun run = upload(withLogin(path("log.adi"), {"--save-succeeded", target, "--save-undelivered",
                                                       path("later.adi")}));

    // A halt alone gives 1, so the failed export takes precedence in the exit code.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--save-succeeded: Cannot save to " + target + ":\n" + GetParam().reason + "."))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tarvik-cli: the upload halted: Invalid Kardo card has detected."))
        << "the halt is told as well";
    EXPECT_TRUE(run.err.contains("tarvik-cli: an export could not be written")) << run.err.toStdString();
    // DL1ABC was delivered even though its own export failed, so it must not appear among the
    // undelivered.
    EXPECT_EQ(readFile(path("later.adi")).toStdString(), record("K"));
}

// On Linux /dev/full can be opened but fails on writing for lack of space. The reason expected
// here is the file's type instead, so the target is turned down before any data is written.
INSTANTIATE_TEST_SUITE_P(
    Targets, CliUploadExportFails,
    testing::Values(UnwritableExport{"missingFolder", "missing/ok.adi", "No such file or directory"},
                    UnwritableExport{"aFolder", "/tmp", "Not a regular file"},
                    UnwritableExport{"aDevice", "/dev/full", "Not a regular file"}),
    [](const testing::TestParamInfo<UnwritableExport> &info) { return std::string(info.param.name); });

TEST_F(CliUploadTest, refusesAPasswordOnTheCommandLine)
{
    ASSERT_TRUE(writeFile(path("log.adi"), adifFile({contactFields("DL1ABC")})));
    const CliRun run = upload({path("log.adi"), "--user", "N0CALL", "--password", "kardo-demo"});
    // Wrong usage has a code of its own, apart from 1 for a halted upload and 3 for a file that
    // could not be written.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--password-file")) << run.err.toStdString();
    EXPECT_TRUE(cardsServed().isEmpty());
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the tests run, as they use QProcess.
    // InitGoogleTest() then takes its own options out of the arguments.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
