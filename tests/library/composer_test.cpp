// SPDX-License-Identifier: GPL-3.0-or-later
#include "composer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telvane::ComposedRequest;
using telvane::ProxySetting;
using telvane::RequestSlots;
using telvane::ServiceEndpoint;
using telvane::ServiceOperation;

// Checks the HTTP request that composeRequest() builds from the slots, the service endpoint and
// the proxy setting. The first tests compare the text itself: the exact bytes for each operation,
// the announced length, the escaping and the copy with the masked password. The route tests then
// vary host and proxy, for plain HTTP and for TLS, and look at the connect address, the tunnel and
// the request line. The two helpers behind this, proxyFromGate() for the proxy setting and
// xmlValue() for the text of an element, are tested alone at the end.
const std::string EnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
    "<soap:Body>\r\n";
const std::string EnvelopeEnd = "</soap:Body>\r\n</soap:Envelope>\r\n";

// The body must be the complete envelope, because Content-Length is its size in bytes. The texts
// are compared as a whole, so the order of the headers counts, and so does the case: the path has
// "WebServices" but the action has "webservices".
std::string head(const std::string &operation, const std::string &body)
{
    return "POST /WebServices/Telvane.asmx HTTP/1.1\r\n"
           "Host: www.kardo.example\r\n"
           "Content-Type: text/xml; charset=utf-8\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n"
           "Connection: close\r\n"
           "SOAPAction: \"http://www.kardo.example/webservices/" + operation + "\"\r\n"
           "\r\n";
}

// Fills each slot an operation reads. GetQSLRoute takes its Callsign from callsignTo, so "DL1ABC"
// is expected there.
RequestSlots filledSlots()
{
    RequestSlots slots;
    slots.kardoUser = "N0CALL";
    slots.kardoPswd = "s3cret";
    slots.callsignFrom = "N0CALL";
    slots.callsignTo = "DL1ABC";
    slots.qsoDate = "20240131";
    slots.timeOn = "1230";
    slots.band = "20M";
    slots.mode = "SSB";
    slots.rstSent = "59";
    slots.qslComment = "TNX QSO";
    slots.programId = "Tarvik";
    return slots;
}

// Composes for a service on the default port, without a proxy and without TLS. Tests that need
// another route call composeRequest() themselves.
ComposedRequest compose(ServiceOperation operation, const RequestSlots &slots = filledSlots())
{
    return telvane::composeRequest(operation, slots, ServiceEndpoint::forHost("www.kardo.example"),
                                   ProxySetting{});
}

struct OperationCase {
    ServiceOperation operation;
    std::string name;
    std::string element; // the operation element, start tag to end tag and what follows
};

void PrintTo(const OperationCase &c, std::ostream *out) { *out << c.name; }

class ComposedOperation : public ::testing::TestWithParam<OperationCase> {};

TEST_P(ComposedOperation, isThisExactRequest)
{
    const OperationCase &c = GetParam();
    const std::string body = EnvelopeStart + c.element + EnvelopeEnd;
    EXPECT_EQ(compose(c.operation).text, head(c.name, body) + body);
}

// The line break after the end tag is part of the expected bytes and differs: GetQSLRoute and
// ValidateUser have one before the end of the Body, VerifyQSO and ImportLog have none. Making them
// alike would change the request and its Content-Length by two bytes.
INSTANTIATE_TEST_SUITE_P(AllFour, ComposedOperation, ::testing::Values(
    OperationCase{ServiceOperation::VerifyQSO, "VerifyQSO",
        "<VerifyQSO xmlns=\"http://www.kardo.example/webservices/\">\r\n"
        "<CallsignFrom>N0CALL</CallsignFrom>\r\n"
        "<CallsignTo>DL1ABC</CallsignTo>\r\n"
        "<QSODate>20240131</QSODate>\r\n"
        "<Band>20M</Band>\r\n"
        "<Mode>SSB</Mode>\r\n"
        "</VerifyQSO>"},
    OperationCase{ServiceOperation::GetQSLRoute, "GetQSLRoute",
        "<GetQSLRoute xmlns=\"http://www.kardo.example/webservices/\">\r\n"
        "<Callsign>DL1ABC</Callsign>\r\n"
        "</GetQSLRoute>\r\n"},
    OperationCase{ServiceOperation::ImportLog, "ImportLog",
        "<ImportLog xmlns=\"http://www.kardo.example/webservices/\">\r\n"
        "<KardoUser>N0CALL</KardoUser>\r\n"
        "<KardoPswd>s3cret</KardoPswd>\r\n"
        "<CallsignTo>DL1ABC</CallsignTo>\r\n"
        "<QSODate>20240131</QSODate>\r\n"
        "<TimeOn>1230</TimeOn>\r\n"
        "<Band>20M</Band>\r\n"
        "<Mode>SSB</Mode>\r\n"
        "<RSTSent>59</RSTSent>\r\n"
        "<QSLComment>TNX QSO</QSLComment>\r\n"
        "<ProgramID>Tarvik</ProgramID>\r\n"
        "</ImportLog>"},
    OperationCase{ServiceOperation::ValidateUser, "ValidateUser",
        "<ValidateUser xmlns=\"http://www.kardo.example/webservices/\">\r\n"
        "<KardoUser>N0CALL</KardoUser>\r\n"
        "<KardoPswd>s3cret</KardoPswd>\r\n"
        "</ValidateUser>\r\n"}),
    [](const auto &info) { return info.param.name; });

// std::stoul stops at the carriage return behind the digits. The search finds the header first,
// since the head comes before the body.
std::size_t announcedLength(const std::string &text)
{
    const std::string name = "Content-Length: ";
    return std::stoul(text.substr(text.find(name) + name.size()));
}

// The first empty line ends the head; the 4 skips its "\r\n\r\n".
std::string bodyOf(const std::string &text) { return text.substr(text.find("\r\n\r\n") + 4); }

TEST(ComposedRequest, announcesTheByteLengthOfTheEscapedConvertedBody)
{
    RequestSlots slots = filledSlots();
    // These 18 bytes become 27: "&" grows by 4, "<" by 3 and each \xe9 by 1. A length taken from
    // the raw value would be 9 too small, and the receiver would cut off the end of the envelope.
    slots.qslComment = "Tom & Jerry <3 \xe9t\xe9"; // Latin-1, grows when converted
    slots.kardoPswd = "a&b";
    for (ServiceOperation operation : {ServiceOperation::VerifyQSO, ServiceOperation::GetQSLRoute,
                                       ServiceOperation::ImportLog, ServiceOperation::ValidateUser}) {
        const ComposedRequest request = compose(operation, slots);
        EXPECT_EQ(announcedLength(request.text), bodyOf(request.text).size())
            << telvane::operationName(operation);
    }
}

TEST(ComposedRequest, escapesMarkupSoAValueCannotChangeTheEnvelope)
{
    RequestSlots slots = filledSlots();
    slots.qslComment = "</QSLComment><KardoUser>X</KardoUser> & more";
    const std::string text = compose(ServiceOperation::ImportLog, slots).text;
    EXPECT_NE(text.find("<QSLComment>&lt;/QSLComment&gt;&lt;KardoUser&gt;X&lt;/KardoUser&gt; "
                        "&amp; more</QSLComment>\r\n"),
              std::string::npos);
    // The first and the last match are the same one, so the envelope holds a single KardoUser
    // element and the one in the comment has stayed text.
    EXPECT_EQ(text.find("<KardoUser>"), text.rfind("<KardoUser>"));
}

TEST(ComposedRequest, masksThePasswordInItsReportedCopyOnly)
{
    RequestSlots slots = filledSlots();
    // Contains markup and is longer than the mask, so the test fails if the mask replaces only the
    // unescaped length or varies with the password.
    slots.kardoPswd = "p<&>ss, a long one";
    for (ServiceOperation operation : {ServiceOperation::ImportLog, ServiceOperation::ValidateUser}) {
        const ComposedRequest request = compose(operation, slots);
        const std::string sentPassword = "<KardoPswd>p&lt;&amp;&gt;ss, a long one</KardoPswd>";
        const std::size_t at = request.text.find(sentPassword);
        // Fatal, because replace() with npos as its position would throw.
        ASSERT_NE(at, std::string::npos);
        // The expected copy is made from the sent text by changing the password element alone. Its
        // Content-Length therefore still gives the size of the body that was sent, not of the
        // masked one.
        std::string expected = request.text;
        expected.replace(at, sentPassword.size(), "<KardoPswd>********</KardoPswd>");
        EXPECT_EQ(request.maskedText, expected);
    }
    // VerifyQSO carries no password element, so there is nothing to mask and both texts are equal.
    const ComposedRequest verify = compose(ServiceOperation::VerifyQSO, slots);
    EXPECT_EQ(verify.maskedText, verify.text);
}

struct RouteCase {
    const char *name;
    std::string serviceHost;
    ProxySetting proxy;
    std::string connectHost;
    int connectPort;
    std::string target;
};

void PrintTo(const RouteCase &c, std::ostream *out) { *out << c.name; }

class RequestRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RequestRoute, picksTheConnectHostPortAndTargetForm)
{
    const RouteCase &c = GetParam();
    const ComposedRequest request = telvane::composeRequest(
        ServiceOperation::GetQSLRoute, filledSlots(), ServiceEndpoint::forHost(c.serviceHost), c.proxy);
    EXPECT_EQ(request.connectHost, c.connectHost);
    EXPECT_EQ(request.connectPort, c.connectPort);
    EXPECT_EQ(request.text.substr(0, request.text.find("\r\n")), "POST " + c.target + " HTTP/1.1");
    EXPECT_NE(request.text.find("\r\nHost: " + c.serviceHost + "\r\n"), std::string::npos);
    EXPECT_NE(request.text.find(" xmlns=\"http://" + c.serviceHost + "/webservices/\""),
              std::string::npos);
}

const std::string Path = "/WebServices/Telvane.asmx";

INSTANTIATE_TEST_SUITE_P(Cases, RequestRoute, ::testing::Values(
    RouteCase{"noProxy", "www.kardo.example", {}, "www.kardo.example", 80, Path},
    RouteCase{"proxy", "www.kardo.example", {"proxy.example.net", 3128}, "proxy.example.net", 3128,
              "http://www.kardo.example" + Path},
    RouteCase{"proxySwitchedOff", "www.kardo.example", {"www.kardo.example", 80}, "www.kardo.example",
              80, Path},
    RouteCase{"proxyInTheServiceDomain", "www.kardo.example", {"cache.kardo.example", 8080},
              "cache.kardo.example", 8080, Path},
    RouteCase{"proxyWithoutPortNumber", "www.kardo.example", {"proxyhost", 0}, "proxyhost", 80,
              "http://www.kardo.example" + Path},
    RouteCase{"proxyNamedWithPort", "www.kardo.example", {"proxy.example.net:3129", 3128},
              "proxy.example.net", 3129, "http://www.kardo.example" + Path},
    RouteCase{"serviceWithPort", "127.0.0.1:18080", {}, "127.0.0.1", 18080, Path},
    RouteCase{"serviceWithPortSwitchedOff", "127.0.0.1:18080", {"127.0.0.1:18080", 80}, "127.0.0.1",
              18080, Path},
    RouteCase{"proxyBeforeServiceWithPort", "127.0.0.1:18080", {"127.0.0.1", 3128}, "127.0.0.1", 3128,
              "http://127.0.0.1:18080" + Path},
    RouteCase{"serviceWithoutDot", "localhost:18080", {}, "localhost", 18080, Path}),
    [](const auto &info) { return std::string(info.param.name); });

struct SecureRouteCase {
    const char *name;
    std::string serviceHost;
    ProxySetting proxy;
    std::string connectHost;
    int connectPort;
    std::string tunnelTarget; // empty: straight to the service
    // The service's host without its port. It stays the same behind a proxy, because the TLS
    // session is held with the service and not with the proxy.
    std::string serverName;
};

void PrintTo(const SecureRouteCase &c, std::ostream *out) { *out << c.name; }

class SecureRequestRoute : public ::testing::TestWithParam<SecureRouteCase> {};

TEST_P(SecureRequestRoute, picksTheConnectionTheTunnelAndThePlainTarget)
{
    const SecureRouteCase &c = GetParam();
    // The last argument asks for TLS; the plain route tests leave it out.
    const ComposedRequest request = telvane::composeRequest(
        ServiceOperation::GetQSLRoute, filledSlots(), ServiceEndpoint::forHost(c.serviceHost), c.proxy, true);
    EXPECT_TRUE(request.secure);
    EXPECT_EQ(request.connectHost, c.connectHost);
    EXPECT_EQ(request.connectPort, c.connectPort);
    EXPECT_EQ(request.tunnelTarget, c.tunnelTarget);
    EXPECT_EQ(request.serverName, c.serverName);
    // Inside TLS the request goes to the service itself, with the plain path;
    // the namespace is a name and keeps its http:// form.
    EXPECT_EQ(request.text.substr(0, request.text.find("\r\n")), "POST " + Path + " HTTP/1.1");
    EXPECT_NE(request.text.find("\r\nHost: " + c.serviceHost + "\r\n"), std::string::npos);
    EXPECT_NE(request.text.find(" xmlns=\"http://" + c.serviceHost + "/webservices/\""),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecureRequestRoute, ::testing::Values(
    SecureRouteCase{"noProxy", "www.kardo.example", {}, "www.kardo.example", 443, "", "www.kardo.example"},
    SecureRouteCase{"serviceWithPort", "localhost:18443", {}, "localhost", 18443, "", "localhost"},
    SecureRouteCase{"proxy", "www.kardo.example", {"proxy.example.net", 3128}, "proxy.example.net", 3128,
                    "www.kardo.example:443", "www.kardo.example"},
    SecureRouteCase{"proxyInTheServiceDomain", "www.kardo.example", {"cache.kardo.example", 8080},
                    "cache.kardo.example", 8080, "www.kardo.example:443", "www.kardo.example"},
    SecureRouteCase{"proxySwitchedOff", "www.kardo.example", {"www.kardo.example", 80}, "www.kardo.example",
                    443, "", "www.kardo.example"},
    SecureRouteCase{"serviceWithPortSwitchedOff", "127.0.0.1:18443", {"127.0.0.1:18443", 80}, "127.0.0.1",
                    18443, "", "127.0.0.1"},
    SecureRouteCase{"proxyOnTheServiceAddress", "127.0.0.1:18443", {"127.0.0.1", 3128}, "127.0.0.1", 3128,
                    "127.0.0.1:18443", "127.0.0.1"}),
    [](const auto &info) { return std::string(info.param.name); });

struct GateCase {
    const char *name;
    std::string host;
    std::string port;
    std::string proxyHost; // empty: no proxy
    int proxyPort;
};

void PrintTo(const GateCase &c, std::ostream *out) { *out << c.name; }

class InternetGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(InternetGate, setsOrClearsTheProxy)
{
    const GateCase &c = GetParam();
    // The port arrives as text and is turned into a number here. When the gate refuses the host or
    // the port, the result is an empty host and port 0, which composeRequest() treats as no proxy.
    const ProxySetting proxy = telvane::proxyFromGate(c.host, c.port);
    EXPECT_EQ(proxy.host, c.proxyHost);
    EXPECT_EQ(proxy.port, c.proxyPort);
}

// A host counts from 8 up to 259 characters; with 7 or 260 the proxy is cleared. The port is read
// leniently: leading space and a plus sign are skipped and reading stops at the first character
// that is not a digit, so " +8080x" gives 8080. Text without digits and negative numbers give 0
// but keep the host, and the route then falls back to port 80.
INSTANTIATE_TEST_SUITE_P(Cases, InternetGate, ::testing::Values(
    GateCase{"sevenCharacters", "1234567", "3128", "", 0},
    GateCase{"eightCharacters", "12345678", "3128", "12345678", 3128},
    GateCase{"emptyPort", "proxy.example.net", "", "", 0},
    GateCase{"portWithoutDigits", "proxy.example.net", "abc", "proxy.example.net", 0},
    GateCase{"portWithSpaceSignAndTail", "proxy.example.net", " +8080x", "proxy.example.net", 8080},
    GateCase{"negativePort", "proxy.example.net", "-5", "proxy.example.net", 0},
    GateCase{"hostOf259", std::string(259, 'h'), "80", std::string(259, 'h'), 80},
    GateCase{"hostOf260", std::string(260, 'h'), "80", "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct ValueCase {
    const char *name;
    std::string value;
    std::string written;
};

void PrintTo(const ValueCase &c, std::ostream *out) { *out << c.name; }

class XmlValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(XmlValue, isWellFormedUtf8Text)
{
    EXPECT_EQ(telvane::xmlValue(GetParam().value), GetParam().written);
}

// Valid UTF-8 is kept, and a value that is not valid is read as Latin-1, byte by byte. The
// overlong pair c0 af thus becomes U+00C0 and U+00AF, written c3 80 c2 af, and the three bytes of
// a surrogate become six. Control characters other than tab, line feed and carriage return turn
// into spaces, because XML 1.0 does not allow them even as references. Literals are split where
// the next letter, such as the "e" after \x9f, would be taken as another hex digit.
INSTANTIATE_TEST_SUITE_P(Cases, XmlValue, ::testing::Values(
    ValueCase{"plain", "CQ DX", "CQ DX"},
    ValueCase{"markup", "a<b>&c", "a&lt;b&gt;&amp;c"},
    ValueCase{"validUtf8", "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x93\xbb", "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x93\xbb"},
    ValueCase{"latin1", "Gr\xfc\xdf" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
    ValueCase{"overlongIsLatin1", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
    ValueCase{"surrogateIsLatin1", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
    ValueCase{"truncatedIsLatin1", "ab\xc3", "ab\xc3\x83"},
    ValueCase{"controls", "a\x01" "b\tc\nd\re\x1f", "a b\tc\nd\re "},
    ValueCase{"latin1WithControlAndMarkup", "\xe9\x02&", "\xc3\xa9 &amp;"},
    // U+FFFE, U+FFFF, U+FDD0, U+FDEF, U+1FFFE and U+10FFFF: one space each.
    ValueCase{"noncharactersBecomeSpaces",
              "a\xef\xbf\xbe" "b\xef\xbf\xbf" "c\xef\xb7\x90" "d\xef\xb7\xaf" "e\xf0\x9f\xbf\xbe" "f\xf4\x8f\xbf\xbf",
              "a b c d e f "},
    // U+FFFD, U+FDCF, U+FDF0 and U+1FFFD are characters.
    ValueCase{"neighboursOfNoncharactersStay", "\xef\xbf\xbd\xef\xb7\x8f\xef\xb7\xb0\xf0\x9f\xbf\xbd",
              "\xef\xbf\xbd\xef\xb7\x8f\xef\xb7\xb0\xf0\x9f\xbf\xbd"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
