// SPDX-License-Identifier: GPL-3.0-or-later
// The batch upload of the desktop program against a service that misbehaves:
// every fault ends the exchange in bounded time, marks or leaves the row as
// the answer allows, leaves every other cell as it was, and the next Send Log
// against a sound service uploads every row.
#include "faultprogram.h"
#include "httpreplies.h"
#include "scriptedpeer.h"
#include "tinyproxy.h"
#include "windowtesting.h"

#include "service/servicelink.h"
#include <telvane/telvane.h>

#include <QAction>
#include <QSignalSpy>

#include <chrono>
#include <ostream>

using namespace std::chrono_literals;
using faults::cellsOf;
using tarvik::test::chunk;
using tarvik::test::ChunkedHead;
using tarvik::test::lengthResponse;
using tarvik::test::ScriptedPeer;
using tarvik::test::soapBody;
using Script = ScriptedPeer::Script;

namespace {

// The envelope up to the result, so a response cut after it carries no answer text.
const std::string EnvelopeStart = soapBody("OK: card stored").substr(0, soapBody("").find("<ImportLogResult>"));

/// Reads the request, sends the bytes and closes.
Script replyAndClose(std::string bytes)
{
    return Script().awaitRequest().send(std::move(bytes)).close();
}

/// Reads the request and sends nothing until the client gives up.
Script silence()
{
    return Script().awaitRequest().awaitClientClose();
}

/// The service of a batch: connection i plays faults[i], every later one gets an OK answer.
ScriptedPeer serviceAfter(std::vector<Script> faults)
{
    return ScriptedPeer(std::move(faults), replyAndClose(lengthResponse(soapBody("OK: card stored"))));
}

/// The window against a misbehaving service, with a receive time-out of one second.
class NetworkFaultTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        qputenv(TELVANE_RECEIVE_TIMEOUT_ENV, "1000");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        qunsetenv(TELVANE_RECEIVE_TIMEOUT_ENV);
        qunsetenv(TELVANE_SERVICE_HOST_ENV);
    }

    /// Writes a log of the given contacts and reads it in; false when it was not read.
    bool loadContacts(const std::vector<std::string> &calls)
    {
        std::string text;
        for (const std::string &call : calls)
            text += guitest::contact(call);
        const QString path = home.path(QStringLiteral("log.adi"));
        QSignalSpy loaded(frame->logView(), &LogView::logLoaded);
        return writeFile(path, text) && frame->loadLog(path) && loaded.wait(60000);
    }

    std::string status(int row) const { return std::string(frame->table().fieldText(row, "STATUS")); }
    bool fullLogHas(const char *text) const { return fullText().contains(QLatin1String(text)); }
};

struct Fault {
    const char *name;
    std::vector<Script> scripts;
    const char *rowStatus;  ///< STATUS of row 1 once the batch has come to rest
    bool completes;         ///< the batch went on to the end (else it rests at row 1)
    const char *diagnostic; ///< what the full log says about row 1's exchange
};
void PrintTo(const Fault &fault, std::ostream *out) { *out << fault.name; }

std::vector<Fault> faultList()
{
    const std::string ok = soapBody("OK: card stored");
    return {
        {"peerNeverAnswers", {silence()}, "", false, "*** Cannot receive packet from server! ***"},
        {"peerClosesInTheHead", {replyAndClose("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Le")}, "", false,
         "*** Connection successfully closed! ***"},
        {"peerClosesInAChunk", {replyAndClose(ChunkedHead + chunk(EnvelopeStart) + "40\r\n<ImportLogRes")}, "", false,
         "*** Chunked mode is detected! ***"},
        {"peerClosesInALengthFramedBody",
         {replyAndClose(lengthResponse(ok).substr(0, lengthResponse(ok).size() - ok.size() + EnvelopeStart.size()))},
         "", false, "*** Connection successfully closed! ***"},
        {"peerSends10MiB",
         {replyAndClose("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<r>" + std::string(10 << 20, 'x'))},
         "UNDELIVERED", true, "*** Response is too large! ***"},
        {"serverErrorWithASoapFault",
         {replyAndClose(lengthResponse("<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/"
                                       "soap/envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                                       "<faultstring>Server was unable to process request.</faultstring></soap:Fault>"
                                       "</soap:Body></soap:Envelope>",
                                       "500 Internal Server Error"))},
         "", false, "*** Response code not OK! ***"},
    };
}

class FaultyExchange : public NetworkFaultTest, public testing::WithParamInterface<Fault> {};

TEST_P(FaultyExchange, endsTheRowAndTheNextSendLogUploadsEveryRow)
{
    const Fault &fault = GetParam();
    ScriptedPeer service = serviceAfter(fault.scripts);
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(service.hostPort()));
    openWindow();
    ASSERT_TRUE(loadContacts({"DL1ABC", "K1ABC"}));
    frame->checkLog();
    const auto before = cellsOf(frame->table());

    QSignalSpy finished(frame->serviceLink(), &ServiceLink::batchFinished);
    QSignalSpy unanswered(frame->serviceLink(), &ServiceLink::rowNotAnswered);
    frame->sendLog();
    ASSERT_TRUE(waitUntil([&] { return finished.count() + unanswered.count() == 1; }, 30s));
    ASSERT_EQ(finished.count() == 1, fault.completes);
    if (!fault.completes) {
        ASSERT_EQ(unanswered.at(0).at(0).toInt(), 1);
        ASSERT_EQ(unanswered.at(0).at(1).value<RowFailure>(), RowFailure::NoAnswer);
    }
    ASSERT_EQ(status(1), std::string(fault.rowStatus));
    ASSERT_EQ(status(2), std::string(fault.completes ? "OK" : ""));
    ASSERT_TRUE(fullLogHas(fault.diagnostic)) << fault.diagnostic;

    const int statusColumn = frame->table().findColumn("STATUS");
    ASSERT_GE(statusColumn, 0);
    ASSERT_EQ(cellsOf(frame->table(), statusColumn), before);

    // Still usable: the service answers from now on, and the batch ends with every row stored.
    finished.clear();
    frame->sendLog();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    ASSERT_EQ(finished.takeFirst().at(0).value<BatchEnd>(), BatchEnd::Complete);
    ASSERT_EQ(status(1), std::string("OK"));
    ASSERT_EQ(status(2), std::string("OK"));
    ASSERT_EQ(cellsOf(frame->table(), statusColumn), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyExchange, testing::ValuesIn(faultList()),
                         [](const testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

TEST_F(NetworkFaultTest, aSecondStopEndsAnExchangeWithASilentPeerAtOnce)
{
    // The receive time-out is far beyond the test's wait, so only the stop can end it.
    qputenv(TELVANE_RECEIVE_TIMEOUT_ENV, "120000");
    ScriptedPeer service = serviceAfter({silence()});
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(service.hostPort()));
    openWindow();
    ASSERT_TRUE(loadContacts({"DL1ABC", "K1ABC"}));
    frame->checkLog();
    frame->sendLog();
    ASSERT_TRUE(waitUntil([&] { return service.requests() == 1; }, 10s));

    trigger(Command::Stop);
    ASSERT_TRUE(frame->serviceLink()->bridge().isRowOnItsWay());
    trigger(Command::Stop);
    ASSERT_TRUE(waitUntil([&] { return fullLogHas("*** Transfer Interrupted! ***"); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !frame->serviceLink()->bridge().isRowOnItsWay(); }, 10s));
    ASSERT_EQ(status(1), std::string());

    QSignalSpy finished(frame->serviceLink(), &ServiceLink::batchFinished);
    frame->sendLog();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    ASSERT_EQ(status(1), std::string("OK"));
    ASSERT_EQ(status(2), std::string("OK"));
}

TEST_F(NetworkFaultTest, aProxyStoppedBetweenTwoRowsLeavesTheSecondForTheNextSendLog)
{
    ScriptedPeer service = serviceAfter({});
    qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(service.hostPort()));
    auto proxy = std::make_unique<tarvik::test::TinyProxy>();
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeText(Setting::Proxy.name, QString::fromStdString(proxy->host()));
        store.writeText(Setting::Port.name, QString::number(proxy->port()));
        store.writeNumber(Setting::UseProxy.name, 1);
        ASSERT_TRUE(store.close());
    }
    openWindow();
    ASSERT_TRUE(loadContacts({"DL1ABC", "K1ABC"}));
    frame->checkLog();

    // The proxy goes away as soon as the first row's answer is in.
    QObject::connect(frame->serviceLink(), &ServiceLink::briefLogText, frame.get(), [&] { proxy.reset(); });
    QSignalSpy unanswered(frame->serviceLink(), &ServiceLink::rowNotAnswered);
    frame->sendLog();
    ASSERT_TRUE(waitUntil([&] { return unanswered.count() == 1; }, 30s));
    ASSERT_EQ(unanswered.at(0).at(0).toInt(), 2);
    ASSERT_EQ(status(1), std::string("OK"));
    ASSERT_EQ(status(2), std::string());
    ASSERT_TRUE(fullLogHas("*** Cannot connect to server! ***"));
    ASSERT_EQ(service.requests(), 1);

    // With the proxy switched off in Preferences the rows go direct.
    {
        SettingsStore store = SettingsStore::openOrCreate();
        store.writeNumber(Setting::UseProxy.name, 0);
        ASSERT_TRUE(store.close());
    }
    frame->reloadAfterPreferences();
    QSignalSpy finished(frame->serviceLink(), &ServiceLink::batchFinished);
    frame->sendLog();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    ASSERT_EQ(status(2), std::string("OK"));
    ASSERT_EQ(service.requests(), 2);
}

} // namespace
