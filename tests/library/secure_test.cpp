// SPDX-License-Identifier: GPL-3.0-or-later
// The library's exchanges over TLS on real loopback sockets: a TLS peer with
// certificates made for the test, a silent peer, a real tinyproxy, and a relay
// that shows the bytes on the wire.
#include "library.h"
#include <telvane/telvane.h>

#include "notificationrecorder.h"
#include "recordingrelay.h"
#include "responsecases.h"
#include "scopedenvironment.h"
#include "scriptedpeer.h"
#include "testcertificates.h"
#include "tinyproxy.h"
#include "tlspeer.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

using namespace tarvik::test;
using telvane::Library;

// Runs the library's exchanges over loopback sockets and checks three views of them: the
// notifications, what the peer received and, in one test, the bytes on the wire. Environment
// variables scoped to a test point the library at its peer and choose the trusted certificates and
// the receive limit. A request is queued and then awaited with waitUntilIdle() before the entries
// are compared. The tests cover a verified connection, certificate faults, handshakes that do not
// finish, and tunnels through a proxy.
const std::string Established = "Secure connection established: ";
const std::string Failed = "Secure connection failed: ";

// Announces the exact length, so the exchange can finish without waiting for the peer to close.
std::string answeringResponse(const std::string &answer)
{
    const std::string body = soapBody(answer);
    return headWithLength(body.size()) + body;
}

// Searching backwards from position 0 can match at the very start alone, so the rest of the text
// is not scanned.
bool startsWith(const std::string &text, const std::string &start) { return text.rfind(start, 0) == 0; }

// The entry of a diagnostic up to the end of words, for one whose details vary.
std::string diagnosticStart(const std::string &words)
{
    // Builds the full entry and cuts off its closing asterisks and line break. The entry must end
    // in exactly these characters, since they are removed by count.
    const std::string whole = diagnosticEntry(words);
    return whole.substr(0, whole.size() - std::string(" ***\r\n").size());
}

// A stream of whole TLS records, each of a known content type and version 3.x.
::testing::AssertionResult isOnlyTlsRecords(const std::string &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A record header has five bytes: the type, two for the version and two for the length.
        // Checking this first keeps the reads below inside the string.
        if (bytes.size() - at < 5)
            return ::testing::AssertionFailure() << "a cut record header at byte " << at;
        const auto type = static_cast<unsigned char>(bytes[at]);
        const auto major = static_cast<unsigned char>(bytes[at + 1]);
        // The length is big-endian. The bytes 02 00 give 512, so the next record starts 517 bytes
        // further on. The casts keep bytes from 80 upwards from turning negative.
        const std::size_t length = static_cast<unsigned char>(bytes[at + 3]) << 8
            | static_cast<unsigned char>(bytes[at + 4]);
        // Types 20 to 23 are change cipher spec, alert, handshake and application data. The
        // largest length accepted is 16384 + 2048 = 18432, the limit for an encrypted record in
        // TLS 1.2.
        if (type < 20 || type > 23 || major != 3 || length > (1 << 14) + 2048)
            return ::testing::AssertionFailure() << "no TLS record at byte " << at;
        at += 5 + length;
    }
    // When the last record is cut short, its announced length carries the position past the end,
    // which also ends the loop.
    if (at != bytes.size())
        return ::testing::AssertionFailure() << "a cut record at the end";
    return ::testing::AssertionSuccess() << bytes.size() << " bytes of TLS records";
}

// Polls until ready() holds or ten seconds have passed.
template <typename Ready> bool waitUntil(Ready ready)
{
    // The steady clock keeps the deadline independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Common ground for the tests below. Members are destroyed in reverse order, so the library goes
// before the recorder whose window it was given, and that order of declaration must stay.
class SecureExchange : public ::testing::Test {
protected:
    SecureExchange() { library.initInstance(recorder.window()); }

    const TestCertificates &certificates = TestCertificates::shared();
    NotificationRecorder recorder;
    Library library;
};

TEST_F(SecureExchange, sendsTheRequestOnlyInsideAVerifiedConnection)
{
    TlsPeer peer(certificates.good(), answeringResponse("Result: OK, QSO with DL1ABC stored"));
    // The relay sits between library and peer. The service host names the relay's port, so all
    // traffic of the exchange passes it and can be inspected.
    RecordingRelay wire(peer.port());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, "localhost:" + std::to_string(wire.port()));
    // OpenSSL reads its default trusted certificates from this file, so the test's own authority
    // is accepted.
    ScopedEnvironment trust("SSL_CERT_FILE", certificates.caFile());
    EXPECT_EQ(library.setSecureTransport(1), 0);
    ASSERT_EQ(library.importLog("N0CALL", "kardo-secret", "DL1ABC", "20240131", "1230", "20M", "SSB", "59", "",
                                ""),
              0);
    // importLog() returning 0 does not mean that the exchange is over, so the entries are read
    // after the worker has become idle.
    library.waitUntilIdle();

    const std::vector<std::string> entries = recorder.entriesAfterRequest();
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0], diagnosticEntry("Successfully connected to server!"));
    EXPECT_EQ(entries[1], statusEntry(200));
    // Compares up to the start of the cipher's name, because which cipher is agreed depends on
    // both sides.
    EXPECT_TRUE(startsWith(entries[2], diagnosticStart(Established + "TLSv1.3, TLS_"))) << entries[2];
    EXPECT_NE(entries[2].find(", certificate of CN=localhost,O=Tarvik Test ***"), std::string::npos) << entries[2];
    EXPECT_EQ(entries[3], statusEntry(201));
    const std::vector<std::string> end = normalEnd("Result: OK, QSO with DL1ABC stored");
    ASSERT_GE(entries.size(), end.size());
    // Text entries between the handshake and the ending depend on how the response arrives, so
    // just the tail is compared.
    EXPECT_EQ(std::vector<std::string>(entries.end() - long(end.size()), entries.end()), end);

    // The peer got the whole request, password and all, with the plain path...
    ASSERT_TRUE(peer.waitUntilDone());
    EXPECT_TRUE(startsWith(peer.received(), "POST /WebServices/Telvane.asmx HTTP/1.1\r\nHost: localhost:"
                                                + std::to_string(wire.port()) + "\r\n"))
        << peer.received();
    EXPECT_NE(peer.received().find("<KardoPswd>kardo-secret</KardoPswd>"), std::string::npos);
    // ...and the wire carried nothing but TLS records.
    ASSERT_TRUE(wire.waitUntilDone());
    const std::string onTheWire = wire.clientBytes();
    EXPECT_TRUE(isOnlyTlsRecords(onTheWire));
    // The same words that reached the peer must be absent here, which shows that the encryption
    // covers the request line, the call sign and the password.
    for (const char *clear : {"kardo-secret", "KardoPswd", "POST", "N0CALL"})
        EXPECT_EQ(onTheWire.find(clear), std::string::npos) << clear;
}

TEST_F(SecureExchange, isPlainAtLoadAndFollowsEachChoiceFromTheNextRequest)
{
    struct Step {
        std::optional<int> choice; // nothing: as loaded
        bool secure;
    };
    // The silent peer ends a handshake by the receive limit.
    ScopedEnvironment limit(TELVANE_RECEIVE_TIMEOUT_ENV, "200");
    // The order matters, because one library object keeps its setting from step to step. The step
    // without a choice must come first to see the state at load. The 7 shows that a value other
    // than 1 also turns the secure transport on.
    for (const Step step : {Step{std::nullopt, false}, Step{7, true}, Step{0, false}}) {
        ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close());
        ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
        if (step.choice) {
            EXPECT_EQ(library.setSecureTransport(*step.choice), 0);
        }
        ASSERT_EQ(library.validateUser("N0CALL", "kardo-secret"), 0);
        library.waitUntilIdle();
        ASSERT_TRUE(peer.waitUntilDone());
        const std::string received = peer.received();
        if (step.secure) {
            ASSERT_FALSE(received.empty());
            EXPECT_EQ(received[0], '\x16') << "a TLS handshake record";
            EXPECT_EQ(received.find("kardo-secret"), std::string::npos);
        } else {
            EXPECT_TRUE(startsWith(received, "POST /WebServices/Telvane.asmx HTTP/1.1\r\n")) << received;
        }
    }
}

// One faulty certificate and the words expected for it. The certificate is given as a pointer to a
// member function, so the table can be written without a TestCertificates object; the test applies
// it to the shared one.
struct CertificateCase {
    const char *name;
    TestCertificates::Pair (TestCertificates::*certificate)() const;
    const char *host;   // the service host's name
    bool trustTheCa;    // else the trust store holds only an unrelated certificate
    const char *reason; // as OpenSSL words it
};

void PrintTo(const CertificateCase &c, std::ostream *out) { *out << c.name; }

// Adds the parameter through WithParamInterface, because SecureExchange already derives from Test
// and TestWithParam would bring in a second Test base.
class CertificateFault : public SecureExchange, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateFault, endsTheExchangeBeforeAnyByteOfTheRequest)
{
    const CertificateCase &c = GetParam();
    // The parentheses around the member access are required, since a call binds more tightly than
    // the pointer-to-member operator.
    TlsPeer peer((certificates.*c.certificate)(), answeringResponse("OK"));
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, std::string(c.host) + ':' + std::to_string(peer.port()));
    // Without the authority the store still holds a valid file with one unrelated certificate, so
    // the failure comes from verification and not from a missing file.
    ScopedEnvironment trust("SSL_CERT_FILE",
                            c.trustTheCa ? certificates.caFile() : certificates.selfSigned().certificate);
    library.setSecureTransport(1);
    ASSERT_EQ(library.importLog("N0CALL", "kardo-secret", "DL1ABC", "20240131", "1230", "20M", "SSB", "59", "",
                                ""),
              0);
    library.waitUntilIdle();

    // The list is complete: after the handshake fails there is neither code 201 nor code 18, and
    // 19 is the last entry.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Successfully connected to server!"), statusEntry(200),
                                        diagnosticEntry(Failed + c.reason), statusEntry(19)}));
    ASSERT_TRUE(peer.waitUntilDone());
    EXPECT_FALSE(peer.handshakeCompleted());
    // An empty string shows that no part of the request, and so no password, was sent ahead of the
    // verification.
    EXPECT_EQ(peer.received(), "");
}

// The same certificate is used for a wrong name and a wrong address, because OpenSSL checks the
// two separately and words them differently. The self-signed case trusts the test's authority,
// which did not sign that certificate.
INSTANTIATE_TEST_SUITE_P(Cases, CertificateFault, ::testing::Values(
    CertificateCase{"expired", &TestCertificates::expired, "localhost", true, "certificate has expired"},
    CertificateCase{"otherHostName", &TestCertificates::otherHost, "localhost", true, "hostname mismatch"},
    CertificateCase{"otherAddress", &TestCertificates::otherHost, "127.0.0.1", true, "IP address mismatch"},
    CertificateCase{"selfSigned", &TestCertificates::selfSigned, "localhost", true, "self-signed certificate"},
    CertificateCase{"caNotTrusted", &TestCertificates::good, "localhost", false,
                    "unable to get local issuer certificate"}),
    [](const auto &info) { return std::string(info.param.name); });

// The certificate that served for localhost must also be accepted when the service host is given
// as a numeric address.
TEST_F(SecureExchange, acceptsTheCertificateOfTheAddressItConnectsTo)
{
    TlsPeer peer(certificates.good(), answeringResponse("OK: user N0CALL is valid"));
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, "127.0.0.1:" + std::to_string(peer.port()));
    ScopedEnvironment trust("SSL_CERT_FILE", certificates.caFile());
    library.setSecureTransport(1);
    ASSERT_EQ(library.validateUser("N0CALL", "kardo-secret"), 0);
    library.waitUntilIdle();
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries.back(), statusEntry(18));
    EXPECT_TRUE(recorder.waitFor(answerEntry("OK: user N0CALL is valid")));
    EXPECT_TRUE(peer.handshakeCompleted());
}

// One way to end a handshake that gets no reply. The limit is text because it goes into an
// environment variable.
struct StopCase {
    const char *name;
    const char *receiveLimit; // milliseconds
    bool breakIt;
    const char *reason;
};

void PrintTo(const StopCase &c, std::ostream *out) { *out << c.name; }

class HandshakeStop : public SecureExchange, public ::testing::WithParamInterface<StopCase> {};

TEST_P(HandshakeStop, endsAHandshakeWithASilentPeer)
{
    const StopCase &c = GetParam();
    // Accepts, reads what comes and never answers.
    ScriptedPeer peer(ScriptedPeer::Script().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, "localhost:" + std::to_string(peer.port()));
    ScopedEnvironment trust("SSL_CERT_FILE", certificates.caFile());
    ScopedEnvironment limit(TELVANE_RECEIVE_TIMEOUT_ENV, c.receiveLimit);
    library.setSecureTransport(1);
    ASSERT_EQ(library.validateUser("N0CALL", "kardo-secret"), 0);
    if (c.breakIt) {
        // The client hello has arrived: the worker waits inside its handshake.
        ASSERT_TRUE(waitUntil([&] { return !peer.received().empty(); }));
        EXPECT_EQ(library.breakExchange(), 0);
    }
    library.waitUntilIdle();
    // Both ways of stopping give the same sequence and code 19, and differ in the reason alone.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Successfully connected to server!"), statusEntry(200),
                                        diagnosticEntry(Failed + c.reason), statusEntry(19)}));
    EXPECT_TRUE(peer.waitUntilDone()); // the worker closed the connection
    // The request would show here as bytes that form no TLS record.
    EXPECT_TRUE(isOnlyTlsRecords(peer.received()));
}

// With a limit of 150 milliseconds and no break, the second case ends through the time-out.
INSTANTIATE_TEST_SUITE_P(Cases, HandshakeStop, ::testing::Values(
    // The limit is far beyond the test's own time-out, so only Break can end it.
    StopCase{"byBreak", "600000", true, "the exchange was stopped"},
    StopCase{"byTheReceiveLimit", "150", false, "the handshake timed out"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SecureExchange, asksTheProxyForATunnelAndSendsNothingMoreWhenRefused)
{
    ScriptedPeer proxy(ScriptedPeer::Script()
                           .awaitRequest()
                           .send("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                           .awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, "www.kardo.example");
    library.setSecureTransport(1);
    // The address and port of the proxy go together in the first argument, with "0" as the port.
    // The tinyproxy tests pass the two separately.
    ASSERT_EQ(library.setInternetGate(proxy.hostPort(), "0"), 0);
    ASSERT_EQ(library.validateUser("N0CALL", "kardo-secret"), 0);
    library.waitUntilIdle();

    // The connection to the proxy counts as reaching the server, so code 200 still comes first.
    // The refusal then ends the exchange with 20, and the proxy's status line is quoted in the
    // diagnostic.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Successfully connected to server!"), statusEntry(200),
                                        diagnosticEntry("The proxy refused the tunnel: HTTP/1.1 403 Forbidden"),
                                        statusEntry(20)}));
    ASSERT_TRUE(proxy.waitUntilDone());
    // The host was given without a port, and 443 is filled in. Comparing the whole string also
    // shows that nothing followed the tunnel request, neither a handshake nor the user's data.
    EXPECT_EQ(proxy.received(), "CONNECT www.kardo.example:443 HTTP/1.1\r\nHost: www.kardo.example:443\r\n\r\n");
}

TEST_F(SecureExchange, goesThroughTinyproxysTunnelWithThePlainTarget)
{
    TlsPeer peer(certificates.good(), answeringResponse("OK: user N0CALL is valid"));
    // Tinyproxy restricts tunnels to the ports listed in ConnectPort, so the peer's port, known
    // once the peer exists, has to be named here.
    TinyProxy proxy({"ConnectPort " + std::to_string(peer.port())});
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    ScopedEnvironment trust("SSL_CERT_FILE", certificates.caFile());
    library.setSecureTransport(1);
    ASSERT_EQ(library.setInternetGate(proxy.host(), std::to_string(proxy.port())), 0);
    ASSERT_EQ(library.validateUser("N0CALL", "kardo-secret"), 0);
    library.waitUntilIdle();

    // Without this check the test would also pass if the library bypassed the proxy and connected
    // directly.
    EXPECT_TRUE(proxy.waitForLog("CONNECT " + peer.hostPort() + " HTTP/1.1")) << proxy.log();
    ASSERT_TRUE(peer.waitUntilDone());
    // Inside the tunnel the request goes to the service itself, so its target is the bare path and
    // not the full address that a plain HTTP proxy expects.
    EXPECT_TRUE(startsWith(peer.received(), "POST /WebServices/Telvane.asmx HTTP/1.1\r\nHost: " + peer.hostPort()))
        << peer.received();
    const std::vector<std::string> entries = recorder.entriesAfterRequest();
    ASSERT_GE(entries.size(), 4u);
    // The version is left open after "TLSv1.", so this test does not depend on which one is
    // agreed.
    EXPECT_TRUE(startsWith(entries[2], diagnosticStart(Established + "TLSv1."))) << entries[2];
    EXPECT_EQ(entries[3], statusEntry(201));
    const std::vector<std::string> end = normalEnd("OK: user N0CALL is valid");
    ASSERT_GE(entries.size(), end.size());
    EXPECT_EQ(std::vector<std::string>(entries.end() - long(end.size()), entries.end()), end);
}

TEST_F(SecureExchange, takesTinyproxysRefusalOfAPortItDoesNotAllow)
{
    // Nothing needs to listen on this port: the proxy permits tunnels to 443 and turns the request
    // down because of the port number.
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, "localhost:18443");
    TinyProxy proxy({"ConnectPort 443"});
    library.setSecureTransport(1);
    ASSERT_EQ(library.setInternetGate(proxy.host(), std::to_string(proxy.port())), 0);
    ASSERT_EQ(library.validateUser("N0CALL", "kardo-secret"), 0);
    library.waitUntilIdle();

    // The same sequence as with the scripted proxy, but the words after 403 are tinyproxy's own.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Successfully connected to server!"), statusEntry(200),
                                        diagnosticEntry("The proxy refused the tunnel: HTTP/1.1 403 Access violation"),
                                        statusEntry(20)}));
}

} // namespace
