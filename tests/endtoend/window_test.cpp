// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridgetesting.h"
#include "windowtesting.h"

#include "freeport.h"
#include "httpreplies.h"
#include "scopedenvironment.h"
#include "scriptedpeer.h"
#include "testcertificates.h"
#include "tinyproxy.h"

#include "gui/preferencesdialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QProgressBar>

namespace {

using tarvik::test::KardoSim;
using tarvik::test::ScriptedPeer;
using Folder = MainWindow::Folder;

/// An answer as a scripted service sends it.
std::string serviceAnswer(const std::string &text)
{
    return tarvik::test::lengthResponse(tarvik::test::soapBody(text));
}

/// The window against a kardo-sim.
class UploadWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Port 0 means the simulator did not start. GoogleTest skips the test body after a fatal
        // failure in SetUp, so no test runs against a missing service.
        ASSERT_NE(sim.port(), 0) << sim.output();
        // Tests that need another peer overwrite this variable in their own body.
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
    }

    /// Check Log, then Send Log, on the Import pane.
    void checkAndSend()
    {
        click(frame->importPane(), "checkLog");
        click(frame->importPane(), "sendLog");
    }

    /// On the Verify pane, asks the service about N0CALL's contact with F5XYZ.
    void verifyTheContactWithF5xyz()
    {
        openFolder(Folder::Verify);
        type(frame->verifyPane(), "callFrom", "N0CALL");
        type(frame->verifyPane(), "callTo", "F5XYZ");
        click(frame->verifyPane(), "verify");
    }

    /// Waits until the brief log holds the text, then until the library is idle again.
    bool waitForAnswer(const QString &text, int count = 1)
    {
        // Both text counts are totals since the window opened, so a repeated request has to ask
        // for a count of 2. After two finished waits exchanges is 2, and the next one needs a
        // third closing line in the full log. The increment comes last and before its value is
        // used: it happens only when every wait succeeded, and it yields at least 1, which reads
        // as true.
        return waitUntil([&] { return briefText().count(text) >= count; })
            && waitUntil([&] { return fullText().count("*** Connection successfully closed! ***") >= exchanges + 1; })
            && waitForLibraryIdle(TELVANE_PATH) && ++exchanges;
    }

    KardoSim sim;
    // Exchanges that waitForAnswer has seen through to the end. An exchange finished without that
    // helper is not counted here, yet its closing line is in the full log, so mixing the two ways
    // in one test would let a later wait pass too early.
    int exchanges = 0;
};

TEST_F(UploadWindowTest, uploadsTheLogMarkingEachRowByItsAnswerAndHaltsOnAnInvalidRow)
{
    openWindow();
    // Rows 2 and 3 are the same contact, so the simulator refuses the second as a duplicate. Their
    // call sign begins with OK, which puts those letters into the error text too: a mark chosen by
    // merely searching the answer for OK would be wrong on row 3. Row 4 has a call sign that fails
    // the check, and row 5 is there to show that the batch stops before it.
    importLog(adifFile({contactFields("DL1ABC", {{"COMMENT", "tnx"}}), contactFields("OK/DL1ABC"), contactFields("OK/DL1ABC"),
                    contactFields("K"), contactFields("F5XYZ")}));
    frame->toggleDetails(true);
    // Low enough that the grid cannot show every row at once.
    frame->resize(frame->width(), 300);
    const LogGrid *grid = frame->logView()->grid();
    const auto rowVisible = [&](int row) {
        // Rows are counted from 1 in these tests and from 0 in the model. Only a row that lies
        // wholly inside the viewport counts as visible.
        return grid->viewport()->rect().contains(grid->visualRect(frame->logView()->model()->index(row - 1, 0)));
    };
    // Row 4 has to start out of sight, or its being visible later would not prove that the batch
    // scrolled to it.
    ASSERT_TRUE(waitUntil([&] { return !rowVisible(4); })) << "the table fits the window: no scrolling to see";
    struct Progress {
        QString status;
        int value;
        bool rowVisible;
    };
    std::vector<Progress> progress;
    // The state is captured inside the signal, because the status text, the bar and the scroll
    // position move on with the next row. A hidden bar is stored as -1, which can match no row
    // number.
    QObject::connect(frame->serviceLink(), &ServiceLink::batchProgress, frame.get(), [&](int row, int) {
        const auto *bar = frame->statusBar()->findChild<QProgressBar *>(QStringLiteral("batchProgress"));
        progress.push_back(Progress{statusText(), bar->isVisible() ? bar->value() : -1, rowVisible(row)});
    });

    checkAndSend();
    ASSERT_TRUE(waitForBox("Error"));
    EXPECT_EQ(boxes.back().text, "Invalid Kardo card has detected.\nPlease check QSO with K and try again.");
    EXPECT_EQ(cell(1, "STATUS"), "OK");
    EXPECT_EQ(cell(2, "STATUS"), "OK");
    EXPECT_EQ(cell(3, "STATUS"), "ERROR") << "\"Error: duplicate QSO with OK/DL1ABC\" is a failure";
    EXPECT_EQ(cell(4, "STATUS"), "INVALID");
    EXPECT_EQ(cell(5, "STATUS"), "");
    EXPECT_EQ(background(1, "CALL"), colors().succeeded);
    EXPECT_EQ(background(2, "STATUS"), colors().succeeded);
    EXPECT_EQ(background(3, "CALL"), colors().failed);
    EXPECT_EQ(background(4, "STATUS"), colors().invalid);
    EXPECT_EQ(background(5, "CALL"), colors().valid) << "the row below the invalid one is untouched";
    EXPECT_TRUE(briefText().contains("Sending Kardo to: OK/DL1ABC\r\nError: duplicate QSO with OK/DL1ABC"));
    // Four reports for five rows: the invalid row 4 is still announced before the batch halts, and
    // row 5 is never reached. The size is asserted because the loop below indexes up to 3.
    ASSERT_EQ(progress.size(), 4u);
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(progress[row - 1].status, QStringLiteral("row %1 of 5").arg(row));
        EXPECT_EQ(progress[row - 1].value, row);
        EXPECT_TRUE(progress[row - 1].rowVisible) << row;
    }
    EXPECT_EQ(statusText(), "Ready");

    // The user mends the call sign and sends again: the rows already OK are skipped.
    frame->table().setFieldText(4, "CALL", "K1ABC");
    click(frame->importPane(), "sendLog");
    ASSERT_TRUE(waitForBox("Suceeded"));
    EXPECT_EQ(boxes.back().text, "ADIF Log submition is complete.\r\nSee brief reports for details.");
    EXPECT_EQ(boxes.back().icon, MessageIcon::Warning);
    EXPECT_EQ(cell(4, "STATUS"), "OK");
    EXPECT_EQ(cell(5, "STATUS"), "OK");
    EXPECT_EQ(cell(3, "STATUS"), "ERROR");
    QStringList calls;
    // Takes what follows CallsignTo=" up to the next quote, so CallsignTo="K1ABC" gives K1ABC.
    for (const QString &line : served(sim, "ImportLog"))
        calls << line.section("CallsignTo=\"", 1).section('"', 0, 0);
    // The first batch sent DL1ABC and OK/DL1ABC twice, then halted at K without sending it. The
    // second skipped rows 1 and 2, tried row 3 again because ERROR is not OK, and went on to K1ABC
    // and F5XYZ. That makes three cards to OK/DL1ABC, and the repeated refusal of row 3 did not
    // stop the batch.
    EXPECT_EQ(calls, (QStringList{"DL1ABC", "OK/DL1ABC", "OK/DL1ABC", "OK/DL1ABC", "K1ABC", "F5XYZ"}));
    // One line for each row that was already OK, rows 1 and 2; the retried row 3 adds none.
    EXPECT_EQ(briefText().count("Trying to send Kardo once again..."), 2);
}

TEST_F(UploadWindowTest, withTheChoiceToGoOnTheInvalidRowsAreMarkedAndTheOthersSent)
{
    {
        // Written and closed before openWindow, so the window starts with the choice in place.
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeNumber(Setting::SkipInvalidRows.name, 1);
        ASSERT_TRUE(store.close());
    }
    openWindow();
    // Two invalid rows in a row, one for its mode and one for its call sign, followed by a valid
    // one: the batch has to get past both to reach F5XYZ.
    importLog(adifFile({contactFields("DL1ABC"), contactFields("DL2ABC", {{"MODE", "FT8"}}), contactFields("K"), contactFields("F5XYZ")}));
    checkAndSend();
    ASSERT_TRUE(waitForBox("Suceeded"));
    EXPECT_EQ(cell(1, "STATUS"), "OK");
    EXPECT_EQ(cell(2, "STATUS"), "INVALID");
    EXPECT_EQ(cell(3, "STATUS"), "INVALID");
    EXPECT_EQ(cell(4, "STATUS"), "OK");
    EXPECT_EQ(background(2, "STATUS"), colors().invalid);
    QStringList calls;
    for (const QString &line : served(sim, "ImportLog"))
        calls << line.section("CallsignTo=\"", 1).section('"', 0, 0);
    // The simulator's own record shows that the marked rows never left the program.
    EXPECT_EQ(calls, (QStringList{"DL1ABC", "F5XYZ"}));
}

TEST_F(UploadWindowTest, saveLogAsWritesTheWholeTableReplacingAnOldFileOnlyWhole)
{
    openWindow();
    EXPECT_FALSE(frame->command(Command::SaveLogAs)->isEnabled()) << "no log is open";
    importLog(adifFile({contactFields("DL1ABC", {{"STATUS", "OK"}}), contactFields("F5XYZ")}));
    ASSERT_TRUE(frame->command(Command::SaveLogAs)->isEnabled());
    const QString target = home.path("saved.adi");
    // The old file is far longer than the two-row log and holds only a lower-case x, a letter the
    // saved log does not use. Any old byte left over after the save is therefore found by the
    // search below.
    ASSERT_TRUE(writeFile(target, QByteArray(5000, 'x')));
    QStringList asked;
    FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &request) {
        asked << request.filter;
        return target;
    });
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(asked, QStringList{"ADIF logs (*.adi *.adif);;All files (*)"}) << "Ctrl+Shift+S opens the save dialog";
    const QByteArray saved = readFile(target);
    // The expected text stops before the program's version, so a new version number does not break
    // the test.
    EXPECT_TRUE(saved.startsWith("ADIF log written by Tarvik\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Tarvik ")) << saved.toStdString();
    // In ADIF the number after a field name is the length of its value: 5 for F5XYZ, 6 for 14.074.
    // An empty status is written out with length 0 rather than dropped.
    EXPECT_TRUE(saved.endsWith("<CALL:5>F5XYZ <QSO_DATE:8>20240315 <TIME_ON:4>1230 <FREQ:6>14.074 <MODE:3>SSB "
                               "<RST_SENT:2>59 <STATUS:0> <EOR>\r\n"))
        << saved.toStdString();
    EXPECT_FALSE(saved.contains('x'));
    EXPECT_EQ(statusText(), "Log saved to " + target);

    // The parent folders do not exist, so the file cannot be created there, and the save has to
    // report the failure in a box.
    const QString unwritable = home.path("no/such/folder/saved.adi");
    FileDialogs::setHandler([&](QWidget *, const FileDialogs::Request &) { return unwritable; });
    frame->command(Command::SaveLogAs)->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Cannot save the log to " + unwritable)) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].caption, "Error");
    // The last handler refers to a local of this test and must not be left in place after it
    // returns.
    FileDialogs::setHandler({});
}

TEST_F(UploadWindowTest, checkLogSaysInTheStatusBarAndTheBriefLogWhatIsInvalid)
{
    openWindow();
    importLog(adifFile({contactFields("DL1ABC", {{"MODE", "usb"}, {"FREQ", "14.074"}}),
                    contactFields("DL2ABC", {{"MODE", "ft8"}}), contactFields("DL3ABC", {{"MODE", "FT8"}}),
                    contactFields("DL4ABC", {{"FREQ", "99.0"}})}));
    click(frame->importPane(), "checkLog");
    const QString summary = QStringLiteral("Checked 4 rows: 1 valid, 3 invalid. MODE FT8: 2 rows; BAND ??: 1 row");
    EXPECT_EQ(statusText(), summary);
    EXPECT_EQ(briefText(), summary + QStringLiteral("\r\n"));
    // The check writes the normalised mode back into the table, usb as SSB and ft8 as FT8, the
    // latter even though its row is invalid.
    EXPECT_EQ(cell(1, "MODE"), "SSB");
    EXPECT_EQ(cell(2, "MODE"), "FT8");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UploadWindowTest, sendingAgainSkipsEveryRowWithoutReachingTheLibrary)
{
    openWindow();
    importLog(adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")}));
    checkAndSend();
    ASSERT_TRUE(waitForBox("Suceeded"));
    click(frame->importPane(), "sendLog");
    // The first box is still in the list, so the end of the second batch is the second box with
    // this caption.
    ASSERT_TRUE(waitForBox("Suceeded", 2));

    // Both requests belong to the first batch; the second added none.
    EXPECT_EQ(served(sim, "ImportLog").size(), 2);
    EXPECT_TRUE(briefText().endsWith("Trying to send Kardo once again...\r\nOK: Kardo already sent\r\n\r\n"
                                      "Trying to send Kardo once again...\r\nOK: Kardo already sent\r\n\r\n"))
        << briefText().toStdString();
}

TEST_F(UploadWindowTest, stopLetsTheRowOnItsWayGetItsMarkAndSendsNoFurtherRow)
{
    // The peer takes the request and holds its answer until release is called, which keeps row 1
    // on its way for as long as the test needs.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease().send(
        serviceAnswer("Result: OK, QSO with DL1ABC stored")).close());
    // Replaces the simulator's address from SetUp, and does so before the window opens.
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    openWindow();
    importLog(adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")}));
    checkAndSend();
    // Asks with a zero timeout, so the peer is polled without blocking and events are still
    // processed between the tries. A long wait here would hold up the thread that takes the
    // library's notifications.
    ASSERT_TRUE(waitUntil([&] { return peer.waitForRequest(std::chrono::milliseconds(0)); }));

    // Stop has to come before the release; the other way round the answer could arrive first and
    // row 2 might already be going out.
    trigger(Command::Stop);
    peer.release();
    ASSERT_TRUE(waitUntil([&] { return statusText() == "Row 2: not sent, the batch is stopped"; }))
        << statusText().toStdString();
    EXPECT_EQ(cell(1, "STATUS"), "OK");
    EXPECT_EQ(cell(2, "STATUS"), "");
    EXPECT_FALSE(fullText().contains("*** Transfer Interrupted! ***"));
    EXPECT_TRUE(boxes.empty());
    // A single connection shows that row 2 was never tried, not merely left unmarked.
    EXPECT_EQ(peer.connectionsAccepted(), 1);
}

TEST_F(UploadWindowTest, aSecondStopHaltsTheBatchAndTheStatusBarSaysTheRowGotNoAnswer)
{
    // This script never sends an answer and the test never releases it, so the exchange ends
    // through the second Stop, not through a reply.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease());
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    openWindow();
    importLog(adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")}));
    checkAndSend();
    ASSERT_TRUE(waitUntil([&] { return peer.waitForRequest(std::chrono::milliseconds(0)); }));

    // The first Stop only keeps further rows from going out and leaves the running exchange alone.
    // The second interrupts that exchange, which is why row 1 ends without an answer here.
    trigger(Command::Stop);
    trigger(Command::Stop);
    ASSERT_TRUE(waitUntil([&] { return statusText() == "Row 1: no answer: transfer interrupted"; })) << statusText().toStdString();
    EXPECT_TRUE(briefText().endsWith("No answer: transfer interrupted\r\n")) << briefText().toStdString();
    EXPECT_TRUE(fullText().contains("*** Transfer Interrupted! ***"));
    EXPECT_EQ(cell(1, "STATUS"), "");
    EXPECT_EQ(cell(2, "STATUS"), "");
    EXPECT_TRUE(frame->serviceLink()->bridge().isBatchStopped());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(peer.connectionsAccepted(), 1);
}

TEST_F(UploadWindowTest, stopBeforeTheFirstRowGoesOutSaysTheRowIsNotSent)
{
    openWindow();
    importLog(adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")}));
    checkAndSend();
    // Stop comes before the first step of the batch.
    trigger(Command::Stop);
    // The message names the first row held back: row 1 here, but row 2 when Stop comes while row 1
    // is being sent.
    ASSERT_TRUE(waitUntil([&] { return statusText() == "Row 1: not sent, the batch is stopped"; })) << statusText().toStdString();
    EXPECT_EQ(cell(1, "STATUS"), "");
    EXPECT_EQ(cell(2, "STATUS"), "");
    EXPECT_TRUE(served(sim, "ImportLog").isEmpty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UploadWindowTest, theStatusBarSaysSoWhenARowGetsNoAnswer)
{
    // Nothing accepts connections at this address, so the request fails at connecting and not at
    // waiting for an answer.
    tarvik::test::ClosedPort closed;
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(closed.hostPort()));
    openWindow();
    importLog(adifFile({contactFields("DL1ABC"), contactFields("F5XYZ")}));
    checkAndSend();
    ASSERT_TRUE(waitUntil([&] { return statusText() == "Row 1: no answer: cannot connect to server"; }))
        << statusText().toStdString();
    EXPECT_TRUE(fullText().contains("*** Cannot connect to server! ***"));
    EXPECT_TRUE(briefText().endsWith("No answer: cannot connect to server\r\n")) << briefText().toStdString();
    // A row without an answer stays blank; ERROR is kept for rows the service has refused.
    EXPECT_EQ(cell(1, "STATUS"), "");
}

TEST_F(UploadWindowTest, aCardSentByHandWhileARowIsOnItsWayLeavesTheRowItsAnswer)
{
    // Holding the answer back leaves time to use the Send pane while the batch row is still in its
    // exchange.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease().send(
        serviceAnswer("Result: OK, QSO with DL1ABC stored")).close());
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    openWindow();
    importLog(adifFile({contactFields("DL1ABC")}));
    checkAndSend();
    ASSERT_TRUE(waitUntil([&] { return peer.waitForRequest(std::chrono::milliseconds(0)); }));

    openFolder(Folder::Send);
    type(frame->sendPane(), "callTo", "F5XYZ");
    type(frame->sendPane(), "time", "1300");
    type(frame->sendPane(), "report", "59");
    EXPECT_FALSE(control<QPushButton>(frame->sendPane(), "send")->isEnabled()) << "the button waits for the exchange";
    EXPECT_EQ(statusText(), "Waiting for the service...");
    // Enter still sends the pane's request: the library refuses it as busy.
    QTest::keyClick(control<QLineEdit>(frame->sendPane(), "report"), Qt::Key_Return);
    // Read straight after the key press without a wait: the refusal comes at once, while the peer
    // still holds the answer to row 1.
    EXPECT_TRUE(fullText().contains("*** Connection in process! ***"));

    peer.release();
    ASSERT_TRUE(waitForBox("Suceeded"));
    EXPECT_EQ(cell(1, "STATUS"), "OK");
    // The heading and the answer of row 1 must follow each other directly. A heading for the
    // refused card would come between them and make the answer look like the one for F5XYZ.
    EXPECT_TRUE(briefText().startsWith("Checked 1 row: all valid.\r\nSending Kardo to: DL1ABC\r\nResult: OK, QSO with DL1ABC stored"))
        << briefText().toStdString();
    EXPECT_FALSE(briefText().contains("F5XYZ"));
}

TEST_F(UploadWindowTest, eachPaneSendsItsRequestAndTheBriefLogHeadsItsAnswer)
{
    openWindow();
    typeDemoAccount();
    click(frame->validatePane(), "validate");
    ASSERT_TRUE(waitForAnswer("Validating User: N0CALL\r\nOK: user N0CALL is valid"));

    openFolder(Folder::Route);
    type(frame->routePane(), "call", "");
    click(frame->routePane(), "getRoute");
    ASSERT_EQ(boxes.size(), 1u) << "a field error, and nothing is sent";
    EXPECT_EQ(boxes[0].text, "Callsign Value is Empty");
    type(frame->routePane(), "call", "DL1ABC");
    click(frame->routePane(), "getRoute");
    ASSERT_TRUE(waitForAnswer("Getting Kardo Route to: DL1ABC\r\nQSL route of DL1ABC"));
    // One request for two clicks: the click with the field error never reached the service.
    EXPECT_EQ(served(sim, "GetQSLRoute").size(), 1);

    verifyTheContactWithF5xyz();
    ASSERT_TRUE(waitForAnswer("Verifing QSO with: F5XYZ\r\n"));

    openFolder(Folder::Send);
    type(frame->sendPane(), "callTo", "G4AAA");
    type(frame->sendPane(), "time", "1230");
    type(frame->sendPane(), "report", "59");
    type(frame->sendPane(), "comment", "tnx");
    click(frame->sendPane(), "send");
    ASSERT_TRUE(waitForAnswer("Sending Kardo to: G4AAA\r\nResult: OK, QSO with G4AAA stored"));
    const QStringList cards = served(sim, "ImportLog");
    ASSERT_EQ(cards.size(), 1);
    // The simulator's record shows the password as asterisks, so the comparison covers the fields
    // around it and not its value.
    EXPECT_TRUE(cards[0].contains("KardoUser=\"N0CALL\" KardoPswd=\"********\" CallsignTo=\"G4AAA\"")) << cards[0].toStdString();
    // The test enters no band or mode on the Send pane, so 160M and SSB are what the pane offers
    // by itself.
    EXPECT_TRUE(cards[0].contains("TimeOn=\"1230\" Band=\"160M\" Mode=\"SSB\" RSTSent=\"59\" QSLComment=\"tnx\" "
                                  "ProgramID=\"Tarvik v[1.1]\""))
        << cards[0].toStdString();
}

TEST_F(UploadWindowTest, theVerifyAndSendPanesSendTheUtcDateTheyShow)
{
    // The date is taken before the window opens and again after the last answer, because midnight
    // UTC may pass in between. A run from 23:59 to 00:01 may show either day and still pass.
    const QDate before = QDateTime::currentDateTimeUtc().date();
    openWindow();
    openFolder(Folder::Verify);
    const QDate shown = control<QDateEdit>(frame->verifyPane(), "date")->date();
    type(frame->verifyPane(), "callFrom", "N0CALL");
    type(frame->verifyPane(), "callTo", "F5XYZ");
    click(frame->verifyPane(), "verify");
    ASSERT_TRUE(waitForAnswer("Verifing QSO with: F5XYZ"));
    openFolder(Folder::Send);
    EXPECT_EQ(control<QDateEdit>(frame->sendPane(), "date")->date(), shown);
    type(frame->sendPane(), "callTo", "G4AAA");
    type(frame->sendPane(), "time", "1230");
    type(frame->sendPane(), "report", "59");
    click(frame->sendPane(), "send");
    ASSERT_TRUE(waitForAnswer("Sending Kardo to: G4AAA"));
    const QDate after = QDateTime::currentDateTimeUtc().date();

    EXPECT_TRUE(shown == before || shown == after) << shown.toString(Qt::ISODate).toStdString();
    const QString date = "QSODate=\"" + shown.toString("yyyyMMdd") + "\"";
    // value(0) gives an empty string when no such request was served, so the check fails with the
    // simulator's output instead of reading past the end of the list.
    EXPECT_TRUE(served(sim, "VerifyQSO").value(0).contains(date)) << sim.output();
    EXPECT_TRUE(served(sim, "ImportLog").value(0).contains(date)) << sim.output();
}

TEST_F(UploadWindowTest, repeatResendsTheVisiblePanesRequestAndDoesNothingOnTheImportPane)
{
    openWindow();
    verifyTheContactWithF5xyz();
    ASSERT_TRUE(waitForAnswer("Verifing QSO with: F5XYZ"));
    trigger(Command::Repeat);
    // The first answer is still in the brief log, so the repeated request is recognised by the
    // second occurrence of its heading.
    ASSERT_TRUE(waitForAnswer("Verifing QSO with: F5XYZ", 2));
    EXPECT_EQ(served(sim, "VerifyQSO").size(), 2);

    openFolder(Folder::Import);
    // Kept for comparison: any notification caused by Repeat on this pane would lengthen the full
    // log.
    const QString full = fullText();
    trigger(Command::Repeat);
    EXPECT_EQ(frame->serviceLink()->bridge().lastRequestCode(), -1) << "no request was made";
    EXPECT_EQ(fullText(), full);
}

TEST_F(UploadWindowTest, theProxyCarriesTheRequestsUntilPreferencesSwitchItOff)
{
    // Held by pointer so that the proxy can be shut down in the middle of the test.
    auto proxy = std::make_unique<tarvik::test::TinyProxy>();
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Proxy.name, QString::fromStdString(proxy->host()));
        store.writeText(Setting::Port.name, QString::number(proxy->port()));
        store.writeNumber(Setting::UseProxy.name, 1);
        ASSERT_TRUE(store.close());
    }
    openWindow();
    typeDemoAccount();
    click(frame->validatePane(), "validate");
    ASSERT_TRUE(waitForAnswer("OK: user N0CALL is valid"));
    // An HTTP client puts the whole address into the request line only when it talks to a proxy,
    // so this line shows which way the request went.
    EXPECT_TRUE(proxy->waitForLog("POST http://" + sim.hostPort() + "/")) << proxy->log();

    // With the proxy gone, only a direct connection can bring the next answer.
    proxy.reset();
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeNumber(Setting::UseProxy.name, 0);
        ASSERT_TRUE(store.close());
    }
    // The setting was changed in the store, not through the dialog, so the running window has to
    // be told to read it again.
    frame->reloadAfterPreferences();
    click(frame->validatePane(), "validate");
    ASSERT_TRUE(waitForAnswer("OK: user N0CALL is valid", 2)) << fullText().toStdString();
}

TEST_F(UploadWindowTest, theProxyChosenAfterTheLibraryIsBoundCarriesTheNextRequest)
{
    tarvik::test::TinyProxy proxy;
    openWindow();
    // Counts finished exchanges over the whole full log: 1 after the first request and 2 after the
    // second.
    const auto closedExchanges = [this] { return fullText().count(QStringLiteral("Connection successfully closed")); };

    frame->serviceLink()->sendPacket(RequestPacket::make(RequestCode::GetQSLRoute, {"DL1ABC"}));
    ASSERT_TRUE(waitUntil([&] { return closedExchanges() == 1; }));
    ASSERT_TRUE(waitForLibraryIdle(TELVANE_PATH));
    ASSERT_TRUE(frame->serviceLink()->bridge().isBound());
    // The first request must have gone directly. Had it passed through the proxy, the later wait
    // for the same word would succeed without the second request.
    ASSERT_TRUE(proxy.log().find("Request") == std::string::npos);

    const QString port = QString::number(proxy.port());
    runPreferences(
        [&](PreferencesDialog &dialog) {
            QTest::keyClicks(control<QLineEdit>(&dialog, "proxyEdit"), QString::fromStdString(proxy.host()));
            QTest::keyClicks(control<QLineEdit>(&dialog, "portEdit"), port);
            control<QCheckBox>(&dialog, "useProxyBox")->setChecked(true);
        },
        "okButton");
    // The port is compared before the next request goes out, so a setting that never reached the
    // bridge is told apart from a proxy that was not used.
    ASSERT_EQ(frame->serviceLink()->bridge().proxy().port, port.toStdString());

    frame->serviceLink()->sendPacket(RequestPacket::make(RequestCode::GetQSLRoute, {"G4XYZ"}));
    // The library's notifications need the event loop, so wait by processing events.
    ASSERT_TRUE(waitUntil([&] { return closedExchanges() == 2; }));
    // tinyproxy writes its log line on its own time, maybe after the exchange is over.
    ASSERT_TRUE(proxy.waitForLog("Request")) << proxy.log();
    // The proxy is a local and is destroyed before the fixture's window, so the library must have
    // finished with it by the end of the test.
    ASSERT_TRUE(waitForLibraryIdle(TELVANE_PATH));
}

TEST_F(UploadWindowTest, aSecureConnectionChosenAfterTheLibraryIsBoundCarriesTheNextRequestOverTls)
{
    const tarvik::test::TestCertificates &certificates = tarvik::test::TestCertificates::shared();
    // A second simulator that speaks TLS; the plain one from SetUp still serves the first request.
    KardoSim secure({"--tls-cert", certificates.good().certificate, "--tls-key", certificates.good().key});
    ASSERT_NE(secure.port(), 0) << secure.output();
    // OpenSSL reads its trusted authorities from the file this variable names, so the test
    // certificate's issuer is accepted. It is set before the window opens and so before any
    // request is made.
    tarvik::test::ScopedEnvironment trust("SSL_CERT_FILE", certificates.caFile());
    openWindow();
    const auto closedExchanges = [this] { return fullText().count(QStringLiteral("Connection successfully closed")); };

    frame->serviceLink()->sendPacket(RequestPacket::make(RequestCode::GetQSLRoute, {"DL1ABC"}));
    ASSERT_TRUE(waitUntil([&] { return closedExchanges() == 1; }));
    ASSERT_TRUE(waitForLibraryIdle(TELVANE_PATH));
    ASSERT_TRUE(frame->serviceLink()->bridge().isBound());
    // The first exchange was plain, so a secure connection line found later belongs to the second.
    ASSERT_FALSE(fullText().contains(QStringLiteral("Secure connection")));

    // Set before OK, which passes the service host as the way to go direct.
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(secure.hostPort()));
    runPreferences(
        [this](PreferencesDialog &dialog) {
            auto *box = control<QCheckBox>(&dialog, "secureConnectionBox");
            // On the indicator, at the box's left edge.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
            // A failure here leaves only this lambda, and OK is still to be pressed; the check of
            // the bridge below then ends the test.
            ASSERT_TRUE(box->isChecked());
        },
        "okButton");
    ASSERT_TRUE(frame->serviceLink()->bridge().secureConnection());

    frame->serviceLink()->sendPacket(RequestPacket::make(RequestCode::GetQSLRoute, {"G4XYZ"}));
    ASSERT_TRUE(waitUntil([&] { return closedExchanges() == 2; })) << fullText().toStdString();
    // The text stops after the protocol version, which leaves the negotiated cipher open.
    EXPECT_TRUE(fullText().contains(QStringLiteral("*** Secure connection established: TLSv1.3, ")));
    // The TLS simulator has seen the request itself, so it was not the plain one that answered.
    EXPECT_NE(secure.output().find("GetQSLRoute"), std::string::npos) << secure.output();
    ASSERT_TRUE(waitForLibraryIdle(TELVANE_PATH));
}

TEST_F(UploadWindowTest, closingTheWindowDuringAnExchangeNeitherHangsNorCrashes)
{
    openWindow();
    typeDemoAccount();
    // The window closes while the worker waits for it to take its first notification.
    FirstQueuedCall closeInstead(frame->serviceLink(), [&] { frame->close(); });
    // The hook is in place before the click, so it cannot miss the first notification.
    click(frame->validatePane(), "validate");
    ASSERT_TRUE(waitUntil([&] { return closeInstead.done(); }));

    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->serviceLink()->bridge().isLoaded()) << "the library is unloaded once its worker has ended";
    // Delivers whatever is still queued after the close, so that a late call into the closed
    // window would show up here and not after the test.
    QCoreApplication::processEvents();
    // The window went away before any answer was taken, so not even the heading of the request is
    // in the brief log.
    EXPECT_EQ(briefText(), "");
}

} // namespace
