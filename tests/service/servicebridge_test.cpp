// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridgetesting.h"
#include "service/queuedmessagewindow.h"
#include "kardosim.h"
#include "service/servicebridge.h"
#include "service/servicelink.h"
#include <telvane/telvane.h>

#include "freeport.h"
#include "httpreplies.h"
#include "scriptedpeer.h"
#include "testcertificates.h"

#include "adiftesting.h"
#include "core/logtable.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <dlfcn.h>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using tarvik::test::KardoSim;
using tarvik::test::lengthResponse;

// Runs the service bridge and the link above it against the real library, with a simulator, a
// scripted peer or a closed port in place of the service. A dispatched packet starts an exchange
// on the library's worker; its notifications are queued to this thread, passed to handleMessage
// and end up in a recording listener or in the link's signals. The tests therefore have to keep
// the event loop turning while they wait. The service host travels through a process-wide
// environment variable, which has to be set before the request that should use it.
constexpr int kind(RequestCode code) { return static_cast<int>(code); }

/// A brief log line of an answer without the line end the bridge adds and the
/// white space the service put after its envelope; "(no line end)" when the
/// bridge added none.
std::string answerText(std::string line)
{
    // The size test comes first because size() - 2 would wrap around for a line of fewer than two
    // characters.
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
        return "(no line end)";
    line.resize(line.size() - 2);
    // std::isspace is undefined for negative values, so a byte above 127 has to go through
    // unsigned char first.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// The inner text is inserted as it is, without escaping, so callers can pass markup and also
// deliberately broken XML.
std::string soapEnvelope(const std::string &inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        + inner + "</soap:Envelope>";
}

/// A bridge on the test's thread with the real library, talking to a kardo-sim.
class ServiceBridgeTest : public testing::Test {
protected:
    // The simulator starts with the fixture, before SetUp, so a derived fixture can only choose
    // its options through this constructor.
    explicit ServiceBridgeTest(const std::vector<std::string> &simArguments = {}) : sim(simArguments) {}

    // Port 0 means the simulator did not come up, and its output is then the useful part of the
    // failure. Tests that need another peer overwrite the variable later, before they dispatch.
    void SetUp() override
    {
        ASSERT_NE(sim.port(), 0) << sim.output();
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
    }
    // The window closes before the library is unloaded, so no queued notification is handed to a
    // bridge that is being taken down. The bridge is dereferenced here, so each test has to call
    // makeBridge first.
    void TearDown() override
    {
        window.close();
        bridge->unload();
    }

    // Kept out of SetUp so that a test can first change the environment or name other library
    // files.
    void makeBridge(std::vector<std::string> paths = {TELVANE_PATH})
    {
        bridge = std::make_unique<ServiceBridge>(listener, window.window(), std::move(paths));
    }

    // Counts answers and failures together from the start of the test, not from this call. After
    // one row that was refused, a test has to wait for 2 to see the end of the next one.
    bool waitForRowEnd(std::size_t rows)
    {
        return waitUntil([&] { return listener.answers.size() + listener.failures.size() >= rows; });
    }
    /// Waits for the end of the n-th exchange and for the library to be idle again.
    bool waitForExchanges(int n)
    {
        // The count is cumulative as well. The last notification arrives while the worker is still
        // finishing, and a request dispatched at that moment would be refused as busy, hence the
        // second wait for the library itself.
        return waitUntil([&] { return exchangesEnded >= n; }) && waitForLibraryIdle(TELVANE_PATH);
    }

    KardoSim sim;
    QObject context;
    RecordingListener listener;
    std::unique_ptr<ServiceBridge> bridge;
    int exchangesEnded = 0;
    // The bridge handles the message before the counter rises, so a test that sees the new count
    // also finds that exchange's lines in the listener. The window is declared last because its
    // callback uses the bridge and the counter; it is then also the first of them to be destroyed.
    QueuedMessageWindow window{&context, [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
                                bridge->handleMessage(message, wParam, lParam);
                                if (message == message_register(TELVANE_INT_MESSAGE) && endsExchange(lParam))
                                    ++exchangesEnded;
                            }};
};

// Loading and binding happen inside the first dispatch, which is why isBound can be checked
// without waiting. The waits between requests matter, because a second request during a running
// exchange would be refused.
TEST_F(ServiceBridgeTest, loadsTheLibraryOnTheFirstRequestAndHeadsEachAnswerByItsRequest)
{
    makeBridge();
    EXPECT_FALSE(bridge->isLoaded());

    bridge->dispatch(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    EXPECT_TRUE(bridge->isBound());
    EXPECT_EQ(bridge->lastRequestCode(), kind(RequestCode::ValidateUser));
    EXPECT_EQ(bridge->lastSubject(), "N0CALL");
    ASSERT_TRUE(waitForExchanges(1));

    bridge->dispatch(RequestPacket::make(RequestCode::GetQSLRoute, {"DL1ABC"}));
    ASSERT_TRUE(waitForExchanges(2));
    bridge->dispatch(RequestPacket::make(RequestCode::VerifyQSO, {"N0CALL", "F5XYZ", "20240315", "20M", "SSB"}));
    ASSERT_TRUE(waitForExchanges(3));
    bridge->dispatch(cardPacket(RequestCode::SendCard, "G4AAA"));
    ASSERT_TRUE(waitForExchanges(4));

    // Four exchanges with two lines each, a heading and an answer: the headings have even indexes
    // and the answers odd ones.
    ASSERT_EQ(listener.brief.size(), 8u);
    EXPECT_EQ(listener.brief[0], "Validating User: N0CALL");
    EXPECT_EQ(answerText(listener.brief[1]), "OK: user N0CALL is valid");
    EXPECT_EQ(listener.brief[2], "Getting Kardo Route to: DL1ABC");
    // Only the start is compared, since the rest of the route text is up to the simulator.
    EXPECT_EQ(answerText(listener.brief[3]).rfind("QSL route of DL1ABC", 0), 0u) << listener.brief[3];
    EXPECT_EQ(listener.brief[4], "Verifing QSO with: F5XYZ");
    EXPECT_EQ(answerText(listener.brief[5]), "Error: no matching QSO");
    EXPECT_EQ(listener.brief[6], "Sending Kardo to: G4AAA");
    EXPECT_EQ(answerText(listener.brief[7]), "Result: OK, QSO with G4AAA stored");
    EXPECT_TRUE(listener.answers.empty()) << "answers to the panes never reach the sender";
    EXPECT_TRUE(listener.fullLogHas("<KardoUser>N0CALL</KardoUser>"));
    EXPECT_TRUE(listener.fullLogHas("*** Connection successfully closed! ***"));
    EXPECT_FALSE(listener.fullLogHas("kardo-demo")) << "the full log masks the password";
    EXPECT_EQ(bridge->lastRequestCode(), -1) << "the answer's copy clears the record";
}

// The same card goes out twice, so the simulator stores the first and rejects the second as a
// duplicate. The call sign starts with "OK" on purpose: the second answer, "Error: duplicate QSO
// with OK/DL1ABC", contains OK but has to count as an error.
TEST_F(ServiceBridgeTest, handsTheAnswerToABatchRowToTheSenderClassifiedByItsFirstWord)
{
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "OK/DL1ABC"));
    ASSERT_TRUE(waitForExchanges(1));
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "OK/DL1ABC"));
    ASSERT_TRUE(waitForExchanges(2));

    EXPECT_EQ(listener.answers, (std::vector<AnswerKind>{AnswerKind::Ok, AnswerKind::Error}));
    ASSERT_EQ(listener.brief.size(), 4u);
    EXPECT_EQ(answerText(listener.brief[3]), "Error: duplicate QSO with OK/DL1ABC");
}

// A refused request must not overwrite the record of the one still running. If it did, the row's
// answer would be headed with F5XYZ and treated as the answer to a card, and the sender would wait
// in vain.
TEST_F(ServiceBridgeTest, keepsTheRowsAnswerWhenACardSentByHandIsRefusedAsBusy)
{
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    // The worker now waits for this thread to take its first notification,
    // so the exchange is certainly still running.
    bridge->dispatch(cardPacket(RequestCode::SendCard, "F5XYZ"));

    EXPECT_TRUE(listener.fullLogHas("*** Connection in process! ***"));
    EXPECT_EQ(bridge->lastRequestCode(), kind(RequestCode::SendLogRow));
    EXPECT_EQ(bridge->lastSubject(), "DL1ABC");
    ASSERT_TRUE(waitForRowEnd(1));
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{AnswerKind::Ok});
    EXPECT_EQ(listener.brief[0], "Sending Kardo to: DL1ABC");
}

// The bridge and the library disagree for a short time at the end of an exchange: the bridge has
// seen the last notification while the library still answers busy. Whoever sends rows needs to
// tell this case from a refusal during a running exchange, because here a later attempt can
// succeed.
TEST_F(ServiceBridgeTest, saysTheExchangeIsOverWhileTheLibraryStillRefusesAsBusy)
{
    makeBridge();
    // A row sent at the very moment the exchange is over: the worker waits for
    // this handler, so the library still counts as busy.
    std::optional<bool> runningWhenRefused;
    // Dispatches from inside the listener's callback, so the refusal arrives before this handler
    // returns. The state is recorded only once a failure exists; until then the optional stays
    // empty and the wait below goes on.
    listener.onExchangeEnded = [&] {
        bridge->dispatch(cardPacket(RequestCode::SendLogRow, "F5XYZ"));
        if (!listener.failures.empty())
            runningWhenRefused = bridge->isExchangeRunning();
    };
    bridge->dispatch(cardPacket(RequestCode::SendCard, "DL1ABC"));
    EXPECT_TRUE(bridge->isExchangeRunning());
    ASSERT_TRUE(waitUntil([&] { return runningWhenRefused.has_value(); }));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::Busy});
    EXPECT_FALSE(*runningWhenRefused) << "a refusal the link may retry";
}

// Two rows are dispatched without a turn of the event loop between them. The second failure moves
// the sender on, so a late answer to the first row would be taken for the wrong row if the bridge
// passed it along.
TEST_F(ServiceBridgeTest, givesARowRefusedAsBusyNoAnswerAndNotTheRunningExchangesAnswer)
{
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "F5XYZ"));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::Busy});
    EXPECT_FALSE(bridge->isRowOnItsWay()) << "the sender has moved past the first row";

    // Waits for the exchange and not for the row's end: the busy refusal already counts as one, so
    // waitForRowEnd(1) would return at once.
    ASSERT_TRUE(waitForExchanges(1));
    ASSERT_EQ(listener.brief.size(), 2u);
    EXPECT_EQ(listener.brief[0], "Sending Kardo to: DL1ABC");
    EXPECT_TRUE(listener.answers.empty()) << "the answer belongs to a row the sender no longer waits for";
}

// The refusal comes back from the call itself, so nothing has to be awaited. The brief log gets
// the reason, the full log stays empty, and the record keeps its cleared value of -1.
TEST_F(ServiceBridgeTest, reportsARowTheLibraryRefusesWithoutRecordingIt)
{
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC", "11M"));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::Refused});
    EXPECT_EQ(bridge->lastRequestCode(), -1);
    EXPECT_EQ(listener.brief, std::vector<std::string>{"Refused by the library: the band \"11M\" is not in the service's list"});
    EXPECT_TRUE(listener.full.empty());
}

// Fields are split at line feeds, so one missing feed shifts the text behind it. Call sign and
// heading stay right because they lie before the gap.
TEST_F(ServiceBridgeTest, givesAFieldWithoutItsLineFeedEmptyAndLeavesTheRestToTheNextField)
{
    makeBridge();
    // The comment's line feed is missing: the comment is empty and the program
    // id takes the whole rest.
    RequestPacket packet = cardPacket(RequestCode::SendCard, "G4AAA");
    // The last line feed in the packet is the one that ends the comment. Without it "tnx" and
    // "Tarvik v[1.1]" run together, which gives the program id expected below.
    const std::size_t lastFeed = packet.data.rfind('\n');
    ASSERT_NE(lastFeed, std::string::npos);
    packet.data.erase(lastFeed, 1);
    bridge->dispatch(packet);
    EXPECT_EQ(bridge->lastRequestCode(), kind(RequestCode::SendCard));
    EXPECT_EQ(bridge->lastSubject(), "G4AAA");
    ASSERT_TRUE(waitForExchanges(1));
    EXPECT_TRUE(listener.fullLogHas("<QSLComment></QSLComment>"));
    EXPECT_TRUE(listener.fullLogHas("<ProgramID>tnxTarvik v[1.1]</ProgramID>"));
}

class ServiceBridgeClearedRecord : public ServiceBridgeTest, public testing::WithParamInterface<int> {};

// Clearing the record changes only the heading. The running exchange goes on and its answer still
// reaches the brief log, as the single line there instead of the usual two.
TEST_P(ServiceBridgeClearedRecord, headsNoAnswerWhenNoRequestIsRecorded)
{
    makeBridge();
    bridge->dispatch(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    // While that exchange runs, a packet that calls nothing clears the record
    // of the last request, so the running exchange's answer has no heading.
    RequestPacket other;
    // The parameter replaces the packet's kind, so its data is not taken as a request and reaches
    // no library function.
    other.kind = GetParam();
    other.data = "F5XYZ";
    bridge->dispatch(other);
    EXPECT_EQ(bridge->lastRequestCode(), -1);
    ASSERT_TRUE(waitForExchanges(1));
    ASSERT_EQ(listener.brief.size(), 1u);
    EXPECT_EQ(answerText(listener.brief[0]), "OK: user N0CALL is valid");
}

INSTANTIATE_TEST_SUITE_P(Packets, ServiceBridgeClearedRecord, testing::Values(1, 7),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == 1 ? std::string("theLibrarysAnswerCopy") : std::string("anUnknownKind");
                         });

// An exchange that ends with nothing to classify, the diagnostic the full log then holds and the
// reason shown in the brief log.
struct SilentExchange {
    const char *name;
    std::string response; ///< what the service sends; empty: nothing listens
    const char *diagnostic;
    const char *briefLine; ///< the one line the brief log gets
};
void PrintTo(const SilentExchange &c, std::ostream *out) { *out << c.name; }


class ServiceBridgeSilentExchange : public ServiceBridgeTest, public testing::WithParamInterface<SilentExchange> {};

// The row has to be reported as failed in each of these cases, since a sender that hears nothing
// would wait for ever. The brief log holds the reason alone, without the heading that goes with an
// answer.
TEST_P(ServiceBridgeSilentExchange, reportsARowWhoseExchangeEndsWithoutAnAnswer)
{
    using tarvik::test::ScriptedPeer;
    tarvik::test::ClosedPort closed;
    // Optional because a peer is only started for cases with a response; otherwise the library is
    // sent to the closed port.
    std::optional<ScriptedPeer> peer;
    if (GetParam().response.empty()) {
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(closed.hostPort()));
    } else {
        peer.emplace(ScriptedPeer::Script().awaitRequest().send(GetParam().response).close());
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer->hostPort()));
    }
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    ASSERT_TRUE(waitForRowEnd(1));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::NoAnswer});
    EXPECT_TRUE(listener.answers.empty());
    EXPECT_TRUE(listener.fullLogHas(GetParam().diagnostic));
    EXPECT_EQ(listener.brief, std::vector<std::string>{GetParam().briefLine});
}

// In the last case the connection closes in good order and the body is complete, yet it contains
// only an empty element. A clean close is therefore not enough to count as an answer.
INSTANTIATE_TEST_SUITE_P(
    Ends, ServiceBridgeSilentExchange,
    testing::Values(SilentExchange{"nothingListens", "", "*** Cannot connect to server! ***",
                                   "No answer: cannot connect to server"},
                    SilentExchange{"serverError", lengthResponse("", "500 Internal Server Error"),
                                   "*** Response code not OK! ***", "No answer: response code not OK"},
                    SilentExchange{"emptyAnswer", lengthResponse("<a></a>\r\n"),
                                   "*** Connection successfully closed! ***", "No answer: the answer was empty"}),
    [](const testing::TestParamInfo<SilentExchange> &info) { return std::string(info.param.name); });

// Stop holds back batch rows only. A card sent by hand still goes out, and startBatch lifts the
// hold.
TEST_F(ServiceBridgeTest, dropsRowsAfterStopUntilTheBatchStartsAgain)
{
    makeBridge();
    bridge->stop();
    EXPECT_FALSE(bridge->isLoaded()) << "Stop alone loads nothing";
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::Stopped});
    EXPECT_TRUE(listener.full.empty()) << "nothing reached the library";

    bridge->dispatch(cardPacket(RequestCode::SendCard, "F5XYZ"));
    ASSERT_TRUE(waitForExchanges(1));
    EXPECT_EQ(listener.brief.size(), 2u) << "a card by hand still goes";

    bridge->startBatch();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    // The dropped row already counts as one end, so the row sent after startBatch is the second.
    ASSERT_TRUE(waitForRowEnd(2));
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{AnswerKind::Ok});
}

// The simulator can be reached the whole time, so the first row fails only because it goes by way
// of the missing proxy. It never reaches the simulator, which is why the same card is later stored
// as new and not rejected as a duplicate.
TEST_F(ServiceBridgeTest, goesDirectToTheServiceHostWhenPreferencesSwitchTheProxyOff)
{
    makeBridge();
    tarvik::test::ClosedPort closed;
    bridge->setProxy({closed.hostPort(), "8080", true});
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    ASSERT_TRUE(waitForExchanges(1));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::NoAnswer}) << "the proxy is not there";

    // An empty optional means the preference could not be read and leaves the bridge's value
    // alone. The switch is a plain bool and is taken over each time.
    bridge->applyProxySettings(std::nullopt, std::nullopt, false);
    EXPECT_FALSE(bridge->proxy().useProxy);
    EXPECT_EQ(bridge->proxy().port, "8080") << "values not read keep the bridge's copy";
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    ASSERT_TRUE(waitForRowEnd(2));
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{AnswerKind::Ok});
}

/// kardo-sim over HTTPS with a certificate of the tests' own CA.
class ServiceBridgeOverHttps : public ServiceBridgeTest {
protected:
    // Certificate and key have to be passed as start options, so they go through the base
    // constructor. The test certificates are shared between tests.
    ServiceBridgeOverHttps()
        : ServiceBridgeTest({"--tls-cert", tarvik::test::TestCertificates::shared().good().certificate, "--tls-key",
                             tarvik::test::TestCertificates::shared().good().key})
    {
    }
    // Left to each test instead of SetUp, because one of them points the variable at a certificate
    // that did not issue the simulator's.
    void trustTheTestCa() { qputenv("SSL_CERT_FILE", tarvik::test::TestCertificates::shared().caFile().c_str()); }
    // The bridge is unloaded first, so the library is gone before its trust setting changes. Left
    // in place, the variable would apply to later tests in the same process.
    void TearDown() override
    {
        ServiceBridgeTest::TearDown();
        qunsetenv("SSL_CERT_FILE");
    }
};

// Covers both ways the choice reaches the library: set before anything is loaded, when the bridge
// has to keep it until binding, and changed later with the library already bound.
TEST_F(ServiceBridgeOverHttps, passesTheChoiceAtBindingAndAfterwards)
{
    trustTheTestCa();
    makeBridge();
    bridge->setSecureConnection(true);
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    ASSERT_TRUE(waitForExchanges(1));
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{AnswerKind::Ok});
    // The text stops after the protocol version, so the cipher that was agreed on is not pinned.
    EXPECT_TRUE(listener.fullLogHas("*** Secure connection established: TLSv1.3, "));

    // Plain HTTP to a service that speaks only TLS gets no answer.
    bridge->setSecureConnection(false);
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "F5XYZ"));
    ASSERT_TRUE(waitForExchanges(2));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::NoAnswer});
}

// The trust file here holds a self-signed certificate unrelated to the simulator's issuer, so the
// handshake fails before any HTTP is sent. The row must still end, and the bridge must not go on
// believing that an exchange is running.
TEST_F(ServiceBridgeOverHttps, endsARowWhoseCertificateIsNotTrusted)
{
    // The system's trust store does not hold the tests' CA.
    qputenv("SSL_CERT_FILE", tarvik::test::TestCertificates::shared().selfSigned().certificate.c_str());
    makeBridge();
    bridge->setSecureConnection(true);
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    ASSERT_TRUE(waitForRowEnd(1));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::NoAnswer});
    EXPECT_TRUE(listener.fullLogHas("*** Secure connection failed: unable to get local issuer certificate ***"));
    EXPECT_FALSE(bridge->isExchangeRunning());
    // The simulator's own output is the evidence here: a request that had arrived would have left
    // its name there.
    EXPECT_EQ(sim.output().find("ImportLog"), std::string::npos) << "no request reached the service";
}

// The first Stop ends the batch but spares the row on its way; the second breaks the exchange too.
// The broken row is then reported as not answered, so the sender does not hang on it.
TEST_F(ServiceBridgeTest, aSecondStopBreaksTheRowsExchange)
{
    // Long enough that only Break can end the exchange within the wait below.
    KardoSim slow({"--delay-ms", "60000"});
    ASSERT_NE(slow.port(), 0);
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(slow.hostPort()));
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    // Waiting for the connection makes sure that Stop meets an exchange in progress and not one
    // that is still starting.
    ASSERT_TRUE(waitUntil([&] { return listener.fullLogHas("Successfully connected to server"); }));

    bridge->stop();
    EXPECT_TRUE(bridge->isBatchStopped());
    EXPECT_TRUE(bridge->isRowOnItsWay()) << "the first Stop lets the row finish";
    bridge->stop();
    ASSERT_TRUE(waitForRowEnd(1));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::NoAnswer});
    EXPECT_TRUE(listener.fullLogHas("*** Transfer Interrupted! ***"));
}

// The peer holds its answer until release, which places Stop exactly between the request and the
// answer without relying on timing.
TEST_F(ServiceBridgeTest, aFirstStopLetsTheRowOnItsWayGetItsAnswer)
{
    using tarvik::test::ScriptedPeer;
    const std::string body = soapEnvelope("<soap:Body><r>Result: OK, QSO with DL1ABC stored</r></soap:Body>");
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease().send(lengthResponse(body)).close());
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    // The timeout of zero turns this into a poll. A blocking wait would keep this thread from
    // taking the notifications the worker waits for, and the request would never be sent.
    ASSERT_TRUE(waitUntil([&] { return peer.waitForRequest(std::chrono::milliseconds(0)); }));

    bridge->stop();
    peer.release();
    ASSERT_TRUE(waitForRowEnd(1));
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{AnswerKind::Ok});
    EXPECT_FALSE(listener.fullLogHas("*** Transfer Interrupted! ***"));
    // This row is rejected inside dispatch, before the library is called, so the failure can be
    // checked right away.
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "F5XYZ"));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::Stopped}) << "no further row goes";
}

// A pane request with bad arguments is turned down while a row is being sent. As with a busy
// refusal, the row's record has to survive, or its answer would be lost to the sender.
TEST_F(ServiceBridgeTest, aPaneRequestRefusedForItsArgumentsLeavesTheRowItsAnswer)
{
    using tarvik::test::ScriptedPeer;
    const std::string body = soapEnvelope("<soap:Body><r>Result: OK, QSO with DL1ABC stored</r></soap:Body>");
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease().send(lengthResponse(body)).close());
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    ASSERT_TRUE(waitUntil([&] { return peer.waitForRequest(std::chrono::milliseconds(0)); }));

    bridge->dispatch(RequestPacket::make(RequestCode::GetQSLRoute, {"K1"})); // too short: refused with -1
    EXPECT_EQ(bridge->lastRequestCode(), kind(RequestCode::SendLogRow));
    peer.release();
    ASSERT_TRUE(waitForRowEnd(1));
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{AnswerKind::Ok});
    EXPECT_TRUE(listener.failures.empty());
    ASSERT_GE(listener.brief.size(), 2u);
    // The refusal comes first although the row was dispatched earlier, because the row's heading
    // is written only when its answer arrives.
    EXPECT_EQ(listener.brief[0], "Refused by the library: the call sign \"K1\" has fewer than 3 characters");
    EXPECT_EQ(listener.brief[1], "Sending Kardo to: DL1ABC") << "the row's answer keeps its own heading";
}

/// A response to a batch row and how the row is to be marked.
struct RowResponse {
    const char *name;
    std::vector<std::string> pieces; ///< sent one after another; then the peer closes, or holds
    bool hold;                       ///< send nothing more and wait: the receive times out
    // Undelivered covers two situations: a response that is incomplete or unreadable, which comes
    // with a note, and a readable one whose text decides nothing, which comes without.
    AnswerKind kind;
    std::string note; ///< the brief log line below the answer; empty: none
};
void PrintTo(const RowResponse &c, std::ostream *out) { *out << c.name; }

// Writes one HTTP chunk: the length in hexadecimal, a line end, the data and another line end. For
// 70 bytes the size line is "46". Empty data would give "0\r\n\r\n", which is the last chunk and
// ends the body, so pieces passed here must not be empty.
std::string chunked(const std::string &data)
{
    char size[16];
    std::snprintf(size, sizeof size, "%zx", data.size());
    return size + std::string("\r\n") + data + "\r\n";
}

// A complete envelope whose only text begins with OK. Most cases deliver it whole or damage its
// transport, so a result other than Ok comes from the framing and not from the text.
const std::string OkBody = soapEnvelope("<soap:Body><r>OK: card stored</r></soap:Body>");
// The header name is in lower case on purpose, as header names have to match regardless of case.
const std::string ChunkedHead = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n";

std::vector<RowResponse> rowResponses()
{
    // Byte 70 falls inside the namespace attribute of the envelope, so neither half can be read
    // alone and the chunks have to be joined before parsing.
    const std::string half = OkBody.substr(0, 70);
    const std::string rest = OkBody.substr(70);
    // The cases run from sound framing through broken framing to sound framing around doubtful
    // XML. The short body announces its size plus 50 and so has to be reported as that many bytes
    // short. The cases that hold the connection end by the library's own limit: one sends 2 MiB of
    // filler to pass the size limit, the other announces 900 bytes and then falls silent until the
    // receive times out.
    return {
        {"wholeLengthBodyIsOk", {lengthResponse(OkBody)}, false, AnswerKind::Ok, ""},
        {"lowerCaseLengthHeaderIsOk",
         {"HTTP/1.1 200 OK\r\ncontent-length:  " + std::to_string(OkBody.size()) + "\r\n\r\n" + OkBody},
         false, AnswerKind::Ok, ""},
        {"chunksInSeveralPiecesAreOk", {ChunkedHead + chunked(half), chunked(rest), "0\r\n\r\n"}, false,
         AnswerKind::Ok, ""},
        // Chunks whose data looks like the library's own texts are still body.
        {"chunksThatLookLikeDiagnosticsAreBody",
         {ChunkedHead + chunked(OkBody.substr(0, OkBody.find("<r>") + 3)), chunked("\r\n"),
          chunked("\r\n *** Connection closed! ***\r\n"), chunked(OkBody.substr(OkBody.find("<r>") + 3)),
          "0\r\n\r\n"},
         false, AnswerKind::Ok, ""},
        {"bodyShorterThanItsLengthIsUndelivered",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(OkBody.size() + 50) + "\r\n\r\n" + OkBody}, false,
         AnswerKind::Undelivered,
         "no complete answer: the body ended after " + std::to_string(OkBody.size()) + " of "
             + std::to_string(OkBody.size() + 50) + " bytes"},
        {"chunkedBodyWithoutItsLastChunkIsUndelivered", {ChunkedHead + chunked(OkBody)}, false,
         AnswerKind::Undelivered, "no complete answer: the chunked body has no last chunk"},
        {"headThatNeverEndsIsUndelivered", {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n" + OkBody}, false,
         AnswerKind::Undelivered, "no complete answer: the head did not end"},
        {"continueThenServerErrorIsUndelivered",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml\r\n\r\n"
          + OkBody},
         false, AnswerKind::Undelivered, "no complete answer: status 500, not 200"},
        {"continueThenOkIsOk", {"HTTP/1.1 100 Continue\r\n\r\n" + lengthResponse(OkBody)}, false, AnswerKind::Ok, ""},
        {"answerCutAtTheSizeLimitIsUndelivered",
         {"HTTP/1.1 200 OK\r\n\r\n" + OkBody.substr(0, OkBody.find("OK: card")) + "OK: card " + std::string(2 << 20, 'x')},
         true, AnswerKind::Undelivered, "no complete answer: Response is too large!"},
        {"receiveTimeOutInTheBodyIsUndelivered",
         {"HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n" + OkBody}, true, AnswerKind::Undelivered,
         "no complete answer: Cannot receive packet from server!"},
        {"okInACommentDecidesNothing",
         {lengthResponse(soapEnvelope("<soap:Body><!-- a > OK --><r>queued</r></soap:Body>"))}, false,
         AnswerKind::Undelivered, ""},
        {"okInAnAttributeDecidesNothing",
         {lengthResponse(soapEnvelope("<soap:Body><r note=\"a > OK\">queued</r></soap:Body>"))}, false,
         AnswerKind::Undelivered, ""},
        {"okInAProcessingInstructionDecidesNothing",
         {lengthResponse(soapEnvelope("<soap:Body><?note a > OK?><r>queued</r></soap:Body>"))}, false,
         AnswerKind::Undelivered, ""},
        {"okInTheSoapHeaderDoesNotCount",
         {lengthResponse(soapEnvelope("<soap:Header><n>OK</n></soap:Header><soap:Body><r>Error: no such user</r></soap:Body>"))},
         false, AnswerKind::Error, ""},
        {"faultWithStatus200IsError",
         {lengthResponse(soapEnvelope("<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                                      "<faultstring>OK, try again later</faultstring></soap:Fault></soap:Body>"))},
         false, AnswerKind::Error, ""},
        {"bodyThatIsNotWellFormedIsUndelivered",
         {lengthResponse(soapEnvelope("<soap:Body><r>OK: card stored</soap:Body>"))}, false, AnswerKind::Undelivered,
         "no readable answer: the answer is not well-formed XML"},
        {"bodyThatIsNoEnvelopeIsUndelivered", {lengthResponse("<r>OK: card stored</r>")}, false,
         AnswerKind::Undelivered, "no readable answer: the answer is not a SOAP envelope"},
        {"documentTypeIsUndelivered",
         {lengthResponse("<!DOCTYPE e [<!ENTITY ok \"OK\">]>" + soapEnvelope("<soap:Body><r>&ok;: stored</r></soap:Body>"))},
         false, AnswerKind::Undelivered, "no readable answer: the answer declares a document type"},
    };
}

class ServiceBridgeRowResponse : public ServiceBridgeTest, public testing::WithParamInterface<RowResponse> {};

// Here the row always gets an answer, even if only Undelivered, and never a failure. That sets
// these responses apart from the silent exchanges above, which deliver nothing to classify.
TEST_P(ServiceBridgeRowResponse, marksTheRowByTheWholeResponse)
{
    using tarvik::test::ScriptedPeer;
    const RowResponse &c = GetParam();
    ScriptedPeer::Script script;
    script.awaitRequest();
    // The pause of 20 ms after each piece lets the pieces arrive in separate receives instead of
    // merging into one.
    for (const std::string &piece : c.pieces)
        script.send(piece).pause(std::chrono::milliseconds(20));
    // A held connection stays open until the library closes it, so the peer's close cannot be what
    // ended the exchange.
    if (c.hold)
        script.awaitClientClose();
    else
        script.close();
    ScriptedPeer peer(std::move(script));
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    // Shortens the receive timeout so that the silent peer ends its case quickly. It is set before
    // the bridge loads the library and applies to each case, though only a silent peer runs into
    // it.
    qputenv(TELVANE_RECEIVE_TIMEOUT_ENV, "500");
    makeBridge();
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));
    // The result is kept so that the timeout can be removed before the assertion. A failing ASSERT
    // returns at once and would leave the short timeout to later tests.
    const bool ended = waitForRowEnd(1);
    qunsetenv(TELVANE_RECEIVE_TIMEOUT_ENV);
    ASSERT_TRUE(ended);
    EXPECT_EQ(listener.answers, std::vector<AnswerKind>{c.kind});
    EXPECT_TRUE(listener.failures.empty());
    ASSERT_GE(listener.brief.size(), 2u);
    EXPECT_EQ(listener.brief[0], "Sending Kardo to: DL1ABC");
    // Heading and answer make two lines and a note adds a third. An unexpected note fails the case
    // just as a missing one does.
    if (c.note.empty()) {
        EXPECT_EQ(listener.brief.size(), 2u);
    } else {
        ASSERT_EQ(listener.brief.size(), 3u);
        // Compares the beginning only, so a note may go on after the expected words.
        EXPECT_EQ(listener.brief[2].rfind(c.note, 0), 0u) << listener.brief[2];
        EXPECT_EQ(listener.brief[2].substr(listener.brief[2].size() - 2), "\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, ServiceBridgeRowResponse, testing::ValuesIn(rowResponses()),
                         [](const testing::TestParamInfo<RowResponse> &info) { return std::string(info.param.name); });

struct MissingLibraryCase {
    const char *name;
    const char *path;
};
void PrintTo(const MissingLibraryCase &c, std::ostream *out) { *out << c.name; }


class ServiceBridgeMissingLibrary : public ServiceBridgeTest,
                                    public testing::WithParamInterface<MissingLibraryCase> {};

// Both requests raise the message box, but only the batch row reports a failure, because only a
// row has a sender waiting for its end. The message names the library and not the path that was
// tried.
TEST_P(ServiceBridgeMissingLibrary, saysSoForEveryRequestAndNeverCallsIt)
{
    makeBridge({GetParam().path, "libTelvane.so"});
    bridge->dispatch(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    bridge->dispatch(cardPacket(RequestCode::SendLogRow, "DL1ABC"));

    const UserMessage failure{"Cannot load the libTelvane.so", "ERROR", MessageIcon::Stop};
    EXPECT_EQ(listener.messages, (std::vector<UserMessage>{failure, failure}));
    EXPECT_EQ(listener.failures, std::vector<RowFailure>{RowFailure::LibraryUnavailable});
    EXPECT_FALSE(bridge->isLoaded());
}

// A file that exists is not enough: one without an entry point or without its core has to end like
// an absent one, with nothing left loaded.
INSTANTIATE_TEST_SUITE_P(Files, ServiceBridgeMissingLibrary,
                         testing::Values(MissingLibraryCase{"absent", "/nonexistent/libTelvane.so"},
                                         MissingLibraryCase{"lackingAnEntryPoint", PARTIAL_TELVANE_PATH},
                                         MissingLibraryCase{"withoutItsCore", CORELESS_TELVANE_PATH}),
                         [](const testing::TestParamInfo<MissingLibraryCase> &info) { return info.param.name; });

/// The link as the main window owns it.
class ServiceLinkTest : public testing::Test {
protected:
    // The link owns its bridge and window, so the tests watch it from outside, through the two log
    // signals.
    void SetUp() override
    {
        ASSERT_NE(sim.port(), 0);
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
        QObject::connect(&link, &ServiceLink::fullLogText, [this](const QByteArray &text) { full.push_back(text); });
        QObject::connect(&link, &ServiceLink::briefLogText, [this](const QByteArray &text) { brief.push_back(text); });
    }

    /// An open log of a contact per call, every field valid.
    static void fillContacts(LogTable &log, const std::vector<std::string> &calls)
    {
        std::vector<std::vector<std::string>> rows;
        for (const std::string &call : calls)
            rows.push_back({call, "20240315", "1230", "20M", "SSB", "59"});
        // The order of the column names has to match the order of the values in each row above.
        adiftest::fill(log, {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT"}, rows);
        log.setLogOpen(true);
    }

    /// How a link's batch ended, and the rows it could not send.
    struct BatchOutcome {
        // The connections capture this, so the object must stay where it is and outlive the link's
        // signals. It also has to be created before sendLog, or an early end would be missed.
        explicit BatchOutcome(ServiceLink &link)
        {
            QObject::connect(&link, &ServiceLink::batchFinished, [this](BatchEnd batchEnd) { end = batchEnd; });
            QObject::connect(&link, &ServiceLink::rowNotAnswered,
                             [this](int, RowFailure failure) { failures.push_back(failure); });
        }
        // A failed row counts as over too, so a test stops at the first failure and reports it
        // instead of running into its time limit.
        bool over() const { return end.has_value() || !failures.empty(); }
        std::optional<BatchEnd> end;
        std::vector<RowFailure> failures;
    };

    KardoSim sim;
    LogTable table;
    RecordingMessageSink messages;
    // Holds references taken from the two members above and therefore has to be declared after
    // them.
    ServiceLink link{table, messages, {TELVANE_PATH}};
    std::vector<QByteArray> full;
    std::vector<QByteArray> brief;
};

TEST_F(ServiceLinkTest, closingDuringAnExchangeNeitherHangsNorDeliversLaterNotifications)
{
    // The close comes while the worker waits for this thread to take its
    // first notification: a close that waited for the worker would never return.
    FirstQueuedCall closeInstead(&link, [&] { link.close(); });
    // The close runs from the event loop in place of the first queued call, not during sendPacket,
    // so the exchange has really begun by then.
    link.sendPacket(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    ASSERT_TRUE(waitUntil([&] { return closeInstead.done(); }));
    EXPECT_FALSE(link.bridge().isLoaded());
    EXPECT_TRUE(link.bridge().isBatchStopped());

    // One more turn of the event loop gives leftover notifications their chance to arrive; the
    // logs have to stay empty all the same.
    QCoreApplication::processEvents();
    EXPECT_TRUE(full.empty());
    EXPECT_TRUE(brief.empty());
    link.sendPacket(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    EXPECT_FALSE(link.bridge().isLoaded()) << "a closed link takes no requests";
}

TEST_F(ServiceLinkTest, holdsTheNextRowUntilTheExchangeIsOverWhenItsAnswerIsHandledSlowly)
{
    LogTable log;
    fillContacts(log, {"DL1ABC", "F5XYZ", "G4ABC"});

    // The last argument is the pause between rows in milliseconds, cut to 1 so that the timer is
    // due long before an answer has been dealt with.
    ServiceLink quick{log, messages, {TELVANE_PATH}, 1};
    quick.setLogin("N0CALL", "kardo-demo");
    // Work queued by each answer outlasts the 1 ms interval and runs before the
    // worker's last notifications, so the timer fires while the exchange still runs.
    QObject::connect(
        &quick, &ServiceLink::briefLogText, &quick, [] { std::this_thread::sleep_for(30ms); }, Qt::QueuedConnection);
    BatchOutcome batch(quick);

    quick.sendLog();
    ASSERT_TRUE(waitUntil([&] { return batch.over(); }));
    // A row sent on the timer alone would meet a busy library and show up here as a failure.
    EXPECT_EQ(batch.failures, std::vector<RowFailure>{});
    EXPECT_EQ(batch.end, BatchEnd::Complete);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(log.fieldText(row, "STATUS"), "OK") << "row " << row;
}

// The library can be busy with an exchange the bridge knows nothing about. The link then has to
// keep the row and try again, without marking it or ending the batch.
TEST_F(ServiceLinkTest, sendsARowAgainThatTheLibraryRefusedAsBusyWhileNoExchangeOfOursRan)
{
    LogTable log;
    fillContacts(log, {"DL1ABC", "F5XYZ"});
    ServiceLink quick{log, messages, {TELVANE_PATH}, 1};
    quick.setLogin("N0CALL", "kardo-demo");
    std::vector<QByteArray> fullLog;
    QObject::connect(&quick, &ServiceLink::fullLogText, [&](const QByteArray &text) { fullLog.push_back(text); });
    const auto refusedAsBusy = [&] {
        return std::count_if(fullLog.begin(), fullLog.end(),
                             [](const QByteArray &text) { return text.contains("*** Connection in process! ***"); });
    };
    BatchOutcome batch(quick);

    // The link binds the library with a first request.
    quick.sendPacket(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    // Both waits are needed: the bridge has to have seen the end, and the library has to be idle,
    // or the direct call below would be refused itself.
    ASSERT_TRUE(waitUntil([&] { return !quick.bridge().isExchangeRunning(); }));
    ASSERT_TRUE(waitForLibraryIdle(TELVANE_PATH));

    // An exchange the link did not start holds the library, as the worker of
    // the link's last exchange does until it has ended: a peer that waits.
    using tarvik::test::ScriptedPeer;
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease());
    // Points the library at the waiting peer just for the direct call. The host goes back to the
    // simulator straight afterwards, so the batch rows are sent there.
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(peer.hostPort()));
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this is the same
    // instance the bridge uses, with the same busy state. The dlclose gives back just this extra
    // reference; the bridge's own keeps the function pointer valid.
    void *library = dlopen(TELVANE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(library);
    auto getQslRoute = reinterpret_cast<TelvaneGetQSLRoute>(dlsym(library, "GetQSLRoute"));
    dlclose(library);
    ASSERT_TRUE(getQslRoute);
    ASSERT_EQ(getQslRoute("DL1ABC"), 0);
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(sim.hostPort()));
    // This is the condition under test: the library is occupied while the bridge sees no exchange,
    // so the link has no reason to hold the row back.
    EXPECT_FALSE(quick.bridge().isExchangeRunning());

    quick.sendLog();
    // Also ends when the batch is over, so a link that gives up on the row fails in the checks
    // below instead of timing out.
    ASSERT_TRUE(waitUntil([&] { return refusedAsBusy() > 0 || batch.over(); }));
    EXPECT_EQ(batch.failures, std::vector<RowFailure>{}) << "a row refused as busy is not the row's fault";
    EXPECT_EQ(log.fieldText(1, "STATUS"), "");
    ASSERT_TRUE(waitUntil([&] { return peer.waitForRequest(std::chrono::milliseconds(0)); }));
    EXPECT_EQ(log.fieldText(1, "STATUS"), "") << "the row still waits for the library";
    // Up to here the row can only have been refused. Once the peer lets go, the library becomes
    // idle and the next attempt gets through.
    peer.release();

    ASSERT_TRUE(waitUntil([&] { return batch.over(); }));
    EXPECT_GT(refusedAsBusy(), 0);
    EXPECT_EQ(batch.failures, std::vector<RowFailure>{});
    EXPECT_EQ(batch.end, BatchEnd::Complete);
    for (int row = 1; row <= 2; ++row)
        EXPECT_EQ(log.fieldText(row, "STATUS"), "OK") << "row " << row;
}

// With no pause between rows, each row is handed to the library as the
// exchange before it ends: every row is taken at once, none refused as busy,
// and the full and brief logs hold every exchange whole and in order.
TEST_F(ServiceLinkTest, sendsRowAfterRowWithoutAPauseNoneRefusedAndEveryLogInOrder)
{
    // Builds twelve different calls, DL1AAC to DL1ALC. A repeated one would be rejected by the
    // simulator as a duplicate.
    std::vector<std::string> calls;
    for (int i = 0; i < 12; ++i)
        calls.push_back("DL1A" + std::string(1, char('A' + i)) + "C");
    LogTable log;
    fillContacts(log, calls);
    ServiceLink quick{log, messages, {TELVANE_PATH}, 0};
    quick.setLogin("N0CALL", "kardo-demo");
    std::vector<std::string> fullLog;
    std::vector<std::string> briefLog;
    QObject::connect(&quick, &ServiceLink::fullLogText, [&](const QByteArray &text) { fullLog.push_back(text.toStdString()); });
    QObject::connect(&quick, &ServiceLink::briefLogText, [&](const QByteArray &text) { briefLog.push_back(text.toStdString()); });
    BatchOutcome batch(quick);

    quick.sendLog();
    ASSERT_TRUE(waitUntil([&] { return batch.over(); }));
    EXPECT_EQ(batch.failures, std::vector<RowFailure>{});
    EXPECT_EQ(batch.end, BatchEnd::Complete);

    // The landmarks of each exchange in the full log: its request, the
    // connect, the close.
    std::vector<std::string> landmarks;
    // Reduces the full log to a few words per exchange, so that order and completeness can be
    // compared as one list. A busy refusal gets its own entry and would break the comparison.
    for (const std::string &text : fullLog) {
        if (text.rfind("POST ", 0) == 0) {
            // Looks for the call as the whole content of an XML element, between ">" and "<", so a
            // match inside a longer text does not count. A request without a known call becomes
            // "?" and shows up in the failure.
            const auto call = std::find_if(calls.begin(), calls.end(),
                                           [&](const std::string &c) { return text.find(">" + c + "<") != std::string::npos; });
            landmarks.push_back("request " + (call == calls.end() ? std::string("?") : *call));
        } else if (text.find("*** Connection in process! ***") != std::string::npos) {
            landmarks.push_back("busy");
        } else if (text.find("*** Successfully connected to server! ***") != std::string::npos) {
            landmarks.push_back("connected");
        } else if (text.find("*** Connection successfully closed! ***") != std::string::npos) {
            landmarks.push_back("closed");
        }
    }
    // Twelve exchanges give 36 landmarks and 24 brief lines. Two exchanges that overlapped would
    // change the order even if each of them were complete.
    std::vector<std::string> expected;
    std::vector<std::string> expectedBrief;
    for (const std::string &call : calls) {
        expected.insert(expected.end(), {"request " + call, "connected", "closed"});
        expectedBrief.push_back("Sending Kardo to: " + call);
        expectedBrief.push_back("Result: OK, QSO with " + call + " stored");
    }
    EXPECT_EQ(landmarks, expected);
    // Answers carry a line end and the white space behind the envelope, while the expected lines
    // have neither.
    for (std::string &line : briefLog) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
    }
    EXPECT_EQ(briefLog, expectedBrief);
    for (int row = 1; row <= int(calls.size()); ++row)
        EXPECT_EQ(log.fieldText(row, "STATUS"), "OK") << "row " << row;
}

// Nothing is delivered inside sendPacket itself; heading and answer arrive through the event loop
// that waitUntil keeps running. The heading is compared exactly, and the answer after its line end
// is removed.
TEST_F(ServiceLinkTest, deliversTheExchangeOnThisThreadWhileItsEventLoopRuns)
{
    link.sendPacket(RequestPacket::make(RequestCode::ValidateUser, {"N0CALL", "kardo-demo"}));
    ASSERT_TRUE(waitUntil([&] { return brief.size() >= 2; }));
    EXPECT_EQ(brief[0], "Validating User: N0CALL");
    EXPECT_EQ(answerText(brief[1].toStdString()), "OK: user N0CALL is valid");
}

} // namespace
