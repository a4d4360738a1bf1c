// SPDX-License-Identifier: GPL-3.0-or-later
// kardo-sim as a process, spoken to with cpp-httplib's client.
#include "envelopes.h"
#include "kardosim.h"
#include "simserver.h"
#include "soapmessage.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kardosim;
using namespace kardosim::test;
using tarvik::test::KardoSim;

namespace {

constexpr char Endpoint[] = "/WebServices/Telvane.asmx";
constexpr char XmlType[] = "text/xml; charset=utf-8";

// The header value is sent inside double quotes. Nothing is put between ns and operation, so any
// separator has to be the end of ns already.
httplib::Headers actionFor(const std::string &ns, const std::string &operation)
{
    return {{"SOAPAction", "\"" + ns + operation + "\""}};
}

// Sends the request text as it stands and returns all the peer sends until it
// closes the connection; for a request httplib's client cannot make.
std::string rawExchange(int port, const std::string &request)
{
    // SOCK_CLOEXEC keeps the descriptor out of programs the test process starts, so no child can
    // hold the connection open.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    // A short send counts as a failure, like a failed connect: the function then returns an empty
    // string, which the caller's search for the end of the head reports. MSG_NOSIGNAL turns a
    // connection closed by the peer into an error return, where SIGPIPE would end the whole test
    // program.
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[4096];
        pollfd readable{socket, POLLIN, 0};
        // The ten seconds limit each wait for data and not the whole exchange. A time-out ends the
        // loop just as a close does, and what has arrived so far is still returned.
        while (::poll(&readable, 1, 10000) > 0) {
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            // Zero is the peer's orderly close and a negative value an error. Both end the reading
            // without dropping earlier data.
            if (got <= 0)
                break;
            received.append(buffer, std::size_t(got));
        }
    }
    ::close(socket);
    return received;
}

} // namespace

// The parameter is the word handed to --framing, "length" or "chunked".
class SimFraming : public testing::TestWithParam<const char *> { };

TEST_P(SimFraming, answersInTheAsmxFormFramedAsAsked)
{
    KardoSim sim({"--framing", GetParam()});
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    // The namespace is made from host and port, so it can be formed only once the sim has started
    // and its port is known.
    const std::string ns = serviceNamespace(sim.hostPort());
    httplib::Client client("127.0.0.1", sim.port());

    const auto response
        = client.Post(Endpoint, actionFor(ns, "ValidateUser"), validateUser(ns, "N0CALL", "kardo-demo"), XmlType);
    // This has to be an ASSERT: a failed exchange leaves no response, and the lines below
    // dereference it.
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), XmlType);
    EXPECT_NE(response->body.find(
                  "<ValidateUserResponse xmlns=\"" + ns
                  + "\"><ValidateUserResult>OK: user N0CALL is valid</ValidateUserResult></ValidateUserResponse>"),
              std::string::npos)
        << response->body;
    // The parameter is a C string. Without the std::string, == would compare two pointers instead
    // of the text.
    if (std::string(GetParam()) == "chunked") {
        EXPECT_EQ(response->get_header_value("Transfer-Encoding"), "chunked");
        EXPECT_FALSE(response->has_header("Content-Length"));
    } else {
        // The client has removed the framing by now, so the announced length must equal the size
        // of the body it hands over.
        EXPECT_EQ(response->get_header_value("Content-Length"), std::to_string(response->body.size()));
        EXPECT_FALSE(response->has_header("Transfer-Encoding"));
    }
}

// HTTP/1.0 has no chunked transfer coding, so a sim set to chunked must still answer such a peer
// with a length. The request is written by hand because httplib's client speaks HTTP/1.1.
TEST(SimHttp, chunkedFramingGivesAnHttp10PeerAContentLength)
{
    KardoSim sim({"--framing", "chunked"});
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    const std::string ns = serviceNamespace(sim.hostPort());
    const std::string body = validateUser(ns, "N0CALL", "kardo-demo");

    // There is no keep-alive header, so under HTTP/1.0 the answer ends with the server closing the
    // connection. That close lets rawExchange() return without sitting out its time-out.
    const std::string response
        = rawExchange(sim.port(),
                      "POST /WebServices/Telvane.asmx HTTP/1.0\r\nHost: " + sim.hostPort()
                          + "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"" + ns
                          + "ValidateUser\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);

    const auto headEnd = response.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << response;
    // Two bytes of the blank line are kept, so the last header still ends in CRLF and the search
    // below finds Content-Length even if it comes last.
    const std::string head = response.substr(0, headEnd + 2);
    EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos) << head;
    // The body starts four bytes after headEnd. With a head ending at 150 and 454 bytes received,
    // the header must say 300.
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(response.size() - headEnd - 4) + "\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(response.find("<ValidateUserResult>OK: user N0CALL is valid</ValidateUserResult>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Framings, SimFraming, testing::Values("length", "chunked"));

// Says which SOAPAction goes with the GetQSLRoute body: the one naming that operation, none at
// all, or the one naming ImportLog.
enum class Action { Matching, Missing, OtherOperation };

struct RefusalCase {
    const char *name;
    const char *method;
    const char *path;
    const char *contentType;
    Action action;
    // Sends a Host header other than the address the sim listens on, while the namespace in the
    // body and the SOAPAction stays that of the sim.
    bool foreignHost;
    bool malformed;
    int status;
    // Text looked for anywhere in the sim's printed line, despite the name. Cases whose line
    // contains the port stop just before it, since the port differs from run to run.
    const char *lineEnd;
};

// GoogleTest finds this function by the argument's type and uses it in its messages. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class SimRefusal : public testing::TestWithParam<RefusalCase> { };

// Each case departs from a good GetQSLRoute call in one respect, so the status it gets can be put
// down to that departure. The refusal must show on both sides: in the HTTP answer and in the line
// the sim prints.
TEST_P(SimRefusal, answersWithAnErrorStatusAndPrintsIt)
{
    const RefusalCase &c = GetParam();
    KardoSim sim;
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    const std::string ns = serviceNamespace(sim.hostPort());
    httplib::Client client("127.0.0.1", sim.port());

    httplib::Headers headers;
    if (c.action == Action::Matching)
        headers = actionFor(ns, "GetQSLRoute");
    if (c.action == Action::OtherOperation)
        headers = actionFor(ns, "ImportLog");
    // Only the header changes; the connection still goes to 127.0.0.1. The client fills in its own
    // Host just when the caller gives none.
    if (c.foreignHost)
        headers.emplace("Host", "www.kardo.example");
    // A bare ampersand is not allowed in XML text, so "A & B" spoils the envelope while the
    // headers stay correct.
    const std::string body
        = envelope(operation("GetQSLRoute", ns, {element("Callsign", c.malformed ? "A & B" : "DL1ABC")}));

    // A GET carries neither the body nor the content type, so those values of the case go unused
    // there.
    const auto response = std::string(c.method) == "GET" ? client.Get(c.path, headers)
                                                         : client.Post(c.path, headers, body, c.contentType);
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, c.status);
    // The cases with status 500 are those answered with a SOAP fault, so they must have the XML
    // type and blame the client. The other refusals are checked by status alone, apart from 405.
    if (c.status == 500) {
        EXPECT_EQ(response->get_header_value("Content-Type"), XmlType);
        EXPECT_NE(response->body.find("<soap:Fault><faultcode>soap:Client</faultcode>"), std::string::npos)
            << response->body;
    }
    // HTTP requires a 405 answer to name the methods that are allowed.
    if (c.status == 405) {
        EXPECT_EQ(response->get_header_value("Allow"), "POST");
    }

    const auto line = sim.lineContaining(std::string(c.method) + " " + c.path);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(c.lineEnd), std::string::npos) << *line;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SimRefusal,
    testing::Values(
        RefusalCase{"malformedEnvelope", "POST", Endpoint, XmlType, Action::Matching, false, true, 500,
                    "-> 500 soap:Client \"malformed XML"},
        RefusalCase{"missingSoapAction", "POST", Endpoint, XmlType, Action::Missing, false, false, 500,
                    "-> 500 soap:Client \"Server did not recognize the value of HTTP Header SOAPAction: .\""},
        RefusalCase{"soapActionOfAnotherOperation", "POST", Endpoint, XmlType, Action::OtherOperation, false, false,
                    500, "SOAPAction: \\\"http://127.0.0.1:"},
        RefusalCase{"hostOtherThanTheNamespace", "POST", Endpoint, XmlType, Action::Matching, true, false, 500,
                    "-> 500 soap:Client \"unknown operation {http://127.0.0.1:"},
        RefusalCase{"plainText", "POST", Endpoint, "text/plain", Action::Matching, false, false, 415, "-> 415"},
        RefusalCase{"get", "GET", Endpoint, XmlType, Action::Matching, false, false, 405, "-> 405"},
        RefusalCase{"otherPath", "POST", "/WebServices/Other.asmx", XmlType, Action::Matching, false, false, 404,
                    "-> 404"}),
    [](const auto &info) { return std::string(info.param.name); });

struct BodySizeCase {
    const char *name;
    // The size of the whole request body in bytes, envelope and padding together.
    std::size_t size;
    int status;
};

void PrintTo(const BodySizeCase &c, std::ostream *out)
{
    *out << c.name;
}

class SimBodyLimit : public testing::TestWithParam<BodySizeCase> { };

TEST_P(SimBodyLimit, servesABodyUpToOneMebibyteAndRefusesALongerOneWith413)
{
    KardoSim sim;
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    const std::string ns = serviceNamespace(sim.hostPort());
    std::string body = envelope(operation("GetQSLRoute", ns, {element("Callsign", "DL1ABC")}));
    // The subtraction is unsigned, so a case must be at least as long as the envelope; a smaller
    // size would wrap round to an enormous count.
    body.append(GetParam().size - body.size(), ' '); // white space after the document is still XML
    httplib::Client client("127.0.0.1", sim.port());

    const auto response = client.Post(Endpoint, actionFor(ns, "GetQSLRoute"), body, XmlType);
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, GetParam().status);
    // A body that is too long is printed too: the sim reports the request whether it serves or
    // refuses it.
    ASSERT_TRUE(sim.lineContaining("POST " + std::string(Endpoint)));
}

// The first two sizes lie on either side of the limit: MaxRequestBody itself gets 200 and one byte
// more gets 413. The third checks that a client with far more to send still gets to read the
// answer.
INSTANTIATE_TEST_SUITE_P(Sizes, SimBodyLimit,
                         testing::Values(BodySizeCase{"oneMebibyte", MaxRequestBody, 200},
                                         BodySizeCase{"oneByteMore", MaxRequestBody + 1, 413},
                                         BodySizeCase{"eightMebibytes", 8 * MaxRequestBody, 413}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each connection stops in the middle of its request line, so a server that gives every connection
// a worker until the request is complete would run out of them. The real request comes last,
// behind all hundred.
TEST(SimHttp, aHundredIdleConnectionsDoNotHoldBackARequest)
{
    KardoSim sim;
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(sim.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // Half a request line, then nothing.
        ASSERT_EQ(::send(socket, "POST /Web", 9, MSG_NOSIGNAL), 9);
        idle.push_back(socket);
    }
    const std::string ns = serviceNamespace(sim.hostPort());
    httplib::Client client("127.0.0.1", sim.port());
    // Shorter than the time-out that frees a worker held by an idle connection.
    client.set_read_timeout(std::chrono::seconds(3));
    client.set_connection_timeout(std::chrono::seconds(3));
    const auto response = client.Post(Endpoint, actionFor(ns, "GetQSLRoute"),
                                      envelope(operation("GetQSLRoute", ns, {element("Callsign", "DL1ABC")})), XmlType);
    // The sockets are closed before the assertions, because a failing ASSERT leaves the test at
    // once and would leave them open.
    for (int socket : idle)
        ::close(socket);
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
}

TEST(SimHttp, printsEachCallOnOneLineWithThePasswordMasked)
{
    KardoSim sim;
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    const std::string ns = serviceNamespace(sim.hostPort());
    httplib::Client client("127.0.0.1", sim.port());
    // Tab, carriage return and line feed are written as character references, since an XML parser
    // would turn a literal carriage return into a line feed. The quotes and the backslash are
    // there to be escaped in the printed line.
    const std::string body = envelope(operation(
        "ImportLog", ns,
        {element("KardoUser", "N0CALL"), element("KardoPswd", "kardo-demo"), element("CallsignTo", "DL1ABC"),
         element("QSODate", "20240102"), element("TimeOn", "1200"), element("Band", "20M"), element("Mode", "SSB"),
         element("RSTSent", "59"), element("QSLComment", "say \"hi\" \\ &#9;&#13;&#10;"), element("ProgramID", "Tarvik")}));

    const auto response = client.Post(Endpoint, actionFor(ns, "ImportLog"), body, XmlType);
    ASSERT_TRUE(response) << httplib::to_string(response.error());

    // The whole line is compared, so the order of the fields counts as well. The mask has eight
    // stars for a password of ten characters, so it does not give away the length.
    EXPECT_EQ(
        sim.lineContaining("ImportLog"),
        "POST /WebServices/Telvane.asmx ImportLog KardoUser=\"N0CALL\" KardoPswd=\"********\" CallsignTo=\"DL1ABC\" "
        "QSODate=\"20240102\" TimeOn=\"1200\" Band=\"20M\" Mode=\"SSB\" RSTSent=\"59\" "
        "QSLComment=\"say \\\"hi\\\" \\\\ \\t\\r\\n\" ProgramID=\"Tarvik\" -> \"Result: OK, QSO with DL1ABC stored\"");
}

TEST(SimHttp, servesTheAbsoluteTargetThatAProxyClientSends)
{
    KardoSim sim;
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    const std::string ns = serviceNamespace(sim.hostPort());
    // A client that believes it talks to a proxy puts the full URL in the request line. Passing it
    // as the path makes httplib do so on a direct connection.
    const std::string target = "http://" + sim.hostPort() + Endpoint;
    httplib::Client client("127.0.0.1", sim.port());

    const auto response
        = client.Post(target, actionFor(ns, "ValidateUser"), validateUser(ns, "N0CALL", "kardo-demo"), XmlType);
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
    // The sim prints the target as it was sent, with scheme and host, and not cut down to the
    // path.
    EXPECT_EQ(sim.lineContaining("ValidateUser"),
              "POST " + target
                  + " ValidateUser KardoUser=\"N0CALL\" KardoPswd=\"********\" -> \"OK: user N0CALL is valid\"");
}

class SimStop : public testing::TestWithParam<int> { };

TEST_P(SimStop, endsCleanlyOnTheSignal)
{
    KardoSim sim;
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    // The check after the stop expects the very next line to be the farewell, so the start-up
    // output has to be read as far as this line first.
    ASSERT_TRUE(sim.lineContaining("demo account N0CALL, password kardo-demo"));

    // stop() gives the exit status. Zero shows that the process handled the signal and ended by
    // itself instead of being killed by it.
    EXPECT_EQ(sim.stop(GetParam()), 0);
    EXPECT_EQ(sim.nextLine(), "kardo-sim stopped");
}

INSTANTIATE_TEST_SUITE_P(Signals, SimStop, testing::Values(SIGINT, SIGTERM),
                         [](const auto &info) { return info.param == SIGINT ? "sigint" : "sigterm"; });

TEST(SimHttp, refusesToStartOnAPortAlreadyTaken)
{
    KardoSim first;
    ASSERT_GT(first.port(), 0) << first.firstLine();

    KardoSim second({"--listen", first.hostPort()});
    // An ASSERT, because a second sim that did start would not end by itself and there would be
    // nothing for wait() to collect.
    ASSERT_EQ(second.port(), 0) << "a second service shares the port";
    EXPECT_EQ(second.firstLine(), "kardo-sim: cannot listen on " + first.hostPort() + ": Address already in use");
    EXPECT_EQ(second.wait(), 1);
}

TEST(SimHttp, holdsTheAnswerBackForTheDelayUntilStopped)
{
    // Ten minutes, far beyond the one-second read time-out below, so the answer cannot arrive
    // during the test.
    KardoSim sim({"--delay-ms", "600000"});
    ASSERT_GT(sim.port(), 0) << sim.firstLine();
    const std::string ns = serviceNamespace(sim.hostPort());
    httplib::Client client("127.0.0.1", sim.port());
    client.set_read_timeout(1, 0);

    const auto response
        = client.Post(Endpoint, actionFor(ns, "ValidateUser"), validateUser(ns, "N0CALL", "kardo-demo"), XmlType);
    // The message is evaluated only if the check fails, which means only when there is a response
    // to take the status from.
    EXPECT_FALSE(response) << "answered at once with status " << response->status;
    // A read error shows that the connection was made and only the answer was missing; a sim that
    // could not be reached would give another error.
    EXPECT_EQ(response.error(), httplib::Error::Read);
    EXPECT_TRUE(sim.lineContaining("ValidateUser"));
    // A held answer does not keep the service from ending.
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}
