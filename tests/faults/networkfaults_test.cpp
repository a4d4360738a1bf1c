// SPDX-License-Identifier: GPL-3.0-or-later
// The batch upload of the desktop program against a service that misbehaves:
// every fault ends the exchange in bounded time, marks or leaves the row as
// the answer allows, leaves every other cell as it was, and the next Send Log
// against a sound service uploads every row.
#include "faultprogram.h"
#include "httpreplies.h"
#include "scriptedpeer.h"

#include "service/servicelink.h"
#include <telvane/telvane.h>
#include "tinyproxy.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace faults;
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

struct Fault {
    std::vector<Script> scripts;
    const char *rowStatus;  ///< STATUS of row 1 once the batch has come to rest
    bool completes;         ///< the batch went on to the end (else it rests at row 1)
    const char *diagnostic; ///< what the full log says about row 1's exchange
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class NetworkFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv(TELVANE_RECEIVE_TIMEOUT_ENV, "1000"); }
    void cleanup()
    {
        qunsetenv(TELVANE_RECEIVE_TIMEOUT_ENV);
        qunsetenv(TELVANE_SERVICE_HOST_ENV);
    }

    void aFaultyExchangeEndsTheRowAndTheNextSendLogUploadsEveryRow_data()
    {
        QTest::addColumn<Fault>("fault");
        const std::string ok = soapBody("OK: card stored");
        QTest::newRow("peer never answers")
            << Fault{{silence()}, "", false, "*** Cannot receive packet from server! ***"};
        QTest::newRow("peer closes in the head")
            << Fault{{replyAndClose("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Le")}, "", false,
                     "*** Connection successfully closed! ***"};
        QTest::newRow("peer closes in a chunk")
            << Fault{{replyAndClose(ChunkedHead + chunk(EnvelopeStart) + "40\r\n<ImportLogRes")},
                     "", false, "*** Chunked mode is detected! ***"};
        QTest::newRow("peer closes in a length-framed body")
            << Fault{{replyAndClose(lengthResponse(ok).substr(0, lengthResponse(ok).size() - ok.size() + EnvelopeStart.size()))},
                     "", false, "*** Connection successfully closed! ***"};
        QTest::newRow("peer sends 10 MiB")
            << Fault{{replyAndClose("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<r>" + std::string(10 << 20, 'x'))},
                     "UNDELIVERED", true, "*** Response is too large! ***"};
        QTest::newRow("server error with a SOAP fault")
            << Fault{{replyAndClose(lengthResponse("<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/"
                                      "soap/envelope/\"><soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                                      "<faultstring>Server was unable to process request.</faultstring></soap:Fault>"
                                      "</soap:Body></soap:Envelope>",
                                      "500 Internal Server Error"))},
                     "", false, "*** Response code not OK! ***"};
    }

    void aFaultyExchangeEndsTheRowAndTheNextSendLogUploadsEveryRow()
    {
        QFETCH(Fault, fault);
        ScriptedPeer service = serviceAfter(fault.scripts);
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(service.hostPort()));
        Program program;
        QVERIFY(program.start());
        QVERIFY(program.loadContacts({"DL1ABC", "K1ABC"}));
        program.frame->checkLog();
        const auto before = cellsOf(program.table());

        QSignalSpy finished(program.frame->serviceLink(), &ServiceLink::batchFinished);
        QSignalSpy unanswered(program.frame->serviceLink(), &ServiceLink::rowNotAnswered);
        program.frame->sendLog();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() + unanswered.count() == 1, 30000);
        QCOMPARE(finished.count() == 1, fault.completes);
        if (!fault.completes) {
            QCOMPARE(unanswered.at(0).at(0).toInt(), 1);
            QCOMPARE(unanswered.at(0).at(1).value<RowFailure>(), RowFailure::NoAnswer);
        }
        QCOMPARE(program.status(1), std::string(fault.rowStatus));
        QCOMPARE(program.status(2), std::string(fault.completes ? "OK" : ""));
        QVERIFY2(program.fullLogHas(fault.diagnostic), fault.diagnostic);

        const int status = program.table().findColumn("STATUS");
        QVERIFY(status >= 0);
        QCOMPARE(cellsOf(program.table(), status), before);

        // Still usable: the service answers from now on, and the batch ends with every row stored.
        finished.clear();
        program.frame->sendLog();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
        QCOMPARE(finished.takeFirst().at(0).value<BatchEnd>(), BatchEnd::Complete);
        QCOMPARE(program.status(1), std::string("OK"));
        QCOMPARE(program.status(2), std::string("OK"));
        QCOMPARE(cellsOf(program.table(), status), before);
    }

    void aSecondStopEndsAnExchangeWithASilentPeerAtOnce()
    {
        // The receive time-out is far beyond the test's wait, so only the stop can end it.
        qputenv(TELVANE_RECEIVE_TIMEOUT_ENV, "120000");
        ScriptedPeer service = serviceAfter({silence()});
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(service.hostPort()));
        Program program;
        QVERIFY(program.start());
        QVERIFY(program.loadContacts({"DL1ABC", "K1ABC"}));
        program.frame->checkLog();
        program.frame->sendLog();
        QTRY_VERIFY_WITH_TIMEOUT(service.requests() == 1, 10000);

        program.frame->command(Command::Stop)->trigger();
        QVERIFY(program.frame->serviceLink()->bridge().isRowOnItsWay());
        program.frame->command(Command::Stop)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(program.fullLogHas("*** Transfer Interrupted! ***"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!program.frame->serviceLink()->bridge().isRowOnItsWay(), 10000);
        QCOMPARE(program.status(1), std::string());

        QSignalSpy finished(program.frame->serviceLink(), &ServiceLink::batchFinished);
        program.frame->sendLog();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
        QCOMPARE(program.status(1), std::string("OK"));
        QCOMPARE(program.status(2), std::string("OK"));
    }

    void aProxyStoppedBetweenTwoRowsLeavesTheSecondForTheNextSendLog()
    {
        ScriptedPeer service = serviceAfter({});
        qputenv(TELVANE_SERVICE_HOST_ENV, QByteArray::fromStdString(service.hostPort()));
        Program program;
        auto proxy = std::make_unique<tarvik::test::TinyProxy>();
        {
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeText(Setting::Proxy.name, QString::fromStdString(proxy->host()));
            store.writeText(Setting::Port.name, QString::number(proxy->port()));
            store.writeNumber(Setting::UseProxy.name, 1);
            QVERIFY(store.close());
        }
        QVERIFY(program.start());
        QVERIFY(program.loadContacts({"DL1ABC", "K1ABC"}));
        program.frame->checkLog();

        // The proxy goes away as soon as the first row's answer is in.
        connect(program.frame->serviceLink(), &ServiceLink::briefLogText, this, [&] { proxy.reset(); });
        QSignalSpy unanswered(program.frame->serviceLink(), &ServiceLink::rowNotAnswered);
        program.frame->sendLog();
        QTRY_VERIFY_WITH_TIMEOUT(unanswered.count() == 1, 30000);
        QCOMPARE(unanswered.at(0).at(0).toInt(), 2);
        QCOMPARE(program.status(1), std::string("OK"));
        QCOMPARE(program.status(2), std::string());
        QVERIFY(program.fullLogHas("*** Cannot connect to server! ***"));
        QCOMPARE(service.requests(), 1);

        // With the proxy switched off in Preferences the rows go direct.
        {
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeNumber(Setting::UseProxy.name, 0);
            QVERIFY(store.close());
        }
        program.frame->reloadAfterPreferences();
        QSignalSpy finished(program.frame->serviceLink(), &ServiceLink::batchFinished);
        program.frame->sendLog();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
        QCOMPARE(program.status(2), std::string("OK"));
        QCOMPARE(service.requests(), 2);
    }
};

QTEST_MAIN(NetworkFaultsTest)
#include "networkfaults_test.moc"
