// SPDX-License-Identifier: GPL-3.0-or-later
// The real libTelvane.so against kardo-sim on a free loopback port.
#include "notificationrecorder.h"
#include "kardosim.h"
#include "testcertificates.h"
#include "tinyproxy.h"
#include <telvane/telvane.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using tarvik::test::KardoSim;
using tarvik::test::answerEntries;
using tarvik::test::diagnosticEntry;
using tarvik::test::TestCertificates;
using tarvik::test::NotificationRecorder;
using tarvik::test::statusEntry;

namespace {

// The notifications of one exchange, in order.
struct Exchange {
    // Each entry is a kind, a colon and a value, such as "status:18".
    std::vector<std::string> entries;

    std::vector<std::string> answers() const { return withPrefix("answer:"); }
    // Gives the status numbers in the order they came, leaving out answers and diagnostics. The
    // tests compare the whole list, so an extra, missing or misplaced code makes them fail.
    std::vector<long> codes() const
    {
        std::vector<long> codes;
        for (const std::string &code : withPrefix("status:"))
            codes.push_back(std::stol(code));
        return codes;
    }
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test. For "status:" the entry "status:200" yields "200".
    std::vector<std::string> withPrefix(std::string_view prefix) const
    {
        std::vector<std::string> found;
        for (const std::string &entry : entries)
            if (entry.rfind(prefix, 0) == 0)
                found.push_back(entry.substr(prefix.size()));
        return found;
    }
};

// Keeps one recorder and one sim for each test. A test calls startSim() first and then makes
// requests through run() or answerOf(), which cut that request's notifications out of the
// recorder's growing list.
class LibraryAgainstSim : public testing::Test {
protected:
    // Starts the sim with the arguments and points the library at it, directly.
    void startSim(const std::vector<std::string> &arguments = {})
    {
        m_sim.emplace(arguments);
        ASSERT_GT(m_sim->port(), 0) << m_sim->firstLine();
        ::setenv(TELVANE_SERVICE_HOST_ENV, m_sim->hostPort().c_str(), 1);
        SetInternetGate("", "");
        // The recorder's window is where the library sends its notifications. Success is 1 here,
        // unlike the request functions, which return 0.
        ASSERT_EQ(InitInstance(m_recorder.window()), 1);
    }

    // Makes the request and waits for its exchange to end with status 18. A
    // worker clears its busy flag just after its last notification, so a
    // request refused as busy right after the previous exchange is made again.
    Exchange run(const std::function<int()> &request)
    {
        // Bounds the repeated attempts, so a library that stays busy makes the test fail instead
        // of hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // The list is copied before the request, so its length marks where this exchange
            // begins. The count of 18s is needed because the recorder keeps earlier exchanges:
            // after two of them, the wait below is for the third.
            const std::vector<std::string> before = m_recorder.entries();
            const auto closedBefore = int(std::count(before.begin(), before.end(), statusEntry(18)));
            EXPECT_EQ(request(), 0);
            Exchange exchange{since(before.size())};
            // A refused request leaves the code 5 and nothing else, while an accepted one has
            // other codes or none yet. Once the deadline is past, the refusal falls through to the
            // wait below and is reported there.
            if (exchange.codes() == std::vector<long>{5} && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
                continue;
            }
            EXPECT_TRUE(m_recorder.waitFor(statusEntry(18), closedBefore + 1)) << "the exchange did not end";
            // The entries are fetched again, as the copy above was taken before the exchange had
            // ended.
            return {since(before.size())};
        }
    }

    // The one answer of an exchange that ended normally, sent with its copy.
    std::string answerOf(const std::function<int()> &request)
    {
        const Exchange exchange = run(request);
        const std::vector<std::string> answers = exchange.answers();
        EXPECT_EQ(answers.size(), 1u);
        // front() on an empty list is undefined. The empty string returned instead cannot equal
        // the text the caller expects, so the caller's check fails too.
        if (answers.empty())
            return {};
        const std::vector<std::string> both = answerEntries(answers.front());
        // The answer and its copy must stand next to each other and in this order; finding both
        // somewhere in the list would not do.
        EXPECT_NE(std::search(exchange.entries.begin(), exchange.entries.end(), both.begin(), both.end()),
                  exchange.entries.end());
        return answers.front();
    }

    std::vector<std::string> since(std::size_t start) const
    {
        const std::vector<std::string> all = m_recorder.entries();
        // Holding start to the length of the list keeps the iterator from passing the end; a start
        // beyond it gives an empty list.
        return {all.begin() + long(std::min(start, all.size())), all.end()};
    }

    // The status codes of an undisturbed exchange over plain HTTP. A chunked answer brings 100 and
    // 101 between the 200 and the closing 18.
    static std::vector<long> normalEnd(std::string_view framing)
    {
        return framing == "chunked" ? std::vector<long>{200, 100, 101, 18} : std::vector<long>{200, 18};
    }

    // Date, band and mode are fixed, so two uploads to the same callsign differ as contacts only
    // by timeOn.
    static int upload(const char *callTo, const char *timeOn, const char *comment, const char *password = "kardo-demo")
    {
        return ImportLog("N0CALL", password, callTo, "20240102", timeOn, "20M", "SSB", "59", comment, "Tarvik");
    }

    // Members are destroyed in reverse order, so the recorder outlives the sim. The sim is
    // optional because its arguments are known only inside each test.
    NotificationRecorder m_recorder;
    std::optional<KardoSim> m_sim;
};

} // namespace

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one LibraryAgainstSim already has.
class LibraryFraming : public LibraryAgainstSim, public testing::WithParamInterface<const char *> { };

TEST_P(LibraryFraming, roundOfTheFourOperationsGetsTheServiceAnswers)
{
    startSim({"--framing", GetParam()});
    struct Step {
        std::function<int()> request;
        std::string answer;
    };
    // The order matters: VerifyQSO is answered as confirmed because the step before it stored that
    // contact. The two callsigns at the end cover both kinds of route.
    const Step steps[] = {
        {[] { return ValidateUser("N0CALL", "kardo-demo"); }, "OK: user N0CALL is valid"},
        {[] { return upload("DL1ABC", "1200", "tnx fer QSO"); }, "Result: OK, QSO with DL1ABC stored"},
        {[] { return VerifyQSO("N0CALL", "DL1ABC", "20240102", "20M", "SSB"); },
         "OK: QSO N0CALL - DL1ABC on 20240102 20M SSB is confirmed"},
        {[] { return GetQSLRoute("DL1ABC"); }, "QSL route of DL1ABC: direct"},
        {[] { return GetQSLRoute("K1XYZ"); }, "QSL route of K1XYZ: via bureau"},
    };
    for (const Step &step : steps) {
        const Exchange exchange = run(step.request);
        EXPECT_EQ(exchange.answers(), std::vector<std::string>{step.answer});
        EXPECT_EQ(exchange.codes(), normalEnd(GetParam())) << step.answer;
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, LibraryFraming, testing::Values("length", "chunked"));

struct CommentCase {
    const char *name;
    // The bytes handed to the library, which need not be valid UTF-8.
    const char *sent;
    const char *shown; // as the sim's request line writes it
};

void PrintTo(const CommentCase &c, std::ostream *out)
{
    *out << c.name;
}

class LibraryComment : public LibraryAgainstSim, public testing::WithParamInterface<CommentCase> { };

// The sim prints the field after parsing the XML, so its line shows what a service would really
// receive. Escaping left out or done twice by the library would show up there.
TEST_P(LibraryComment, arrivesAtTheServiceIntact)
{
    startSim();
    // GetParam() is a static member function, so the lambda can call it without capturing
    // anything.
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", GetParam().sent); }), "Result: OK, QSO with DL1ABC stored");

    const auto line = m_sim->lineContaining("ImportLog");
    ASSERT_TRUE(line);
    // The text looked for runs from the field's name to the field after it, so the comment must
    // match to its last character and a cut or lengthened one fails.
    EXPECT_NE(line->find(std::string(" QSLComment=\"") + GetParam().shown + "\" ProgramID=\"Tarvik\""),
              std::string::npos)
        << *line;
}

// In the first case the closing tag and "&amp;" must arrive as plain text; only the quotes gain a
// backslash, from the sim's printing. The latin1 bytes fc and df are not valid UTF-8 and must
// arrive converted to c3 bc and c3 9f. The literals are split before a letter such as "e" because
// a hex escape takes in every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(Comments, LibraryComment,
                         testing::Values(CommentCase{"markupAndQuotes", "Tnx \"Bob\" & 'Ann' <73> </QSLComment> &amp;",
                                                     "Tnx \\\"Bob\\\" & 'Ann' <73> </QSLComment> &amp;"},
                                         CommentCase{"utf8",
                                                     "Gr\xc3\xbc\xc3\x9f"
                                                     "e aus K\xc3\xb6ln",
                                                     "Gr\xc3\xbc\xc3\x9f"
                                                     "e aus K\xc3\xb6ln"},
                                         CommentCase{"latin1",
                                                     "Gr\xfc\xdf"
                                                     "e",
                                                     "Gr\xc3\xbc\xc3\x9f"
                                                     "e"},
                                         // U+FFFE and U+FFFF are not XML characters: spaces, as controls are.
                                         CommentCase{"noncharacters", "73\xef\xbf\xbe" "de\xef\xbf\xbf" "Bob", "73 de Bob"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LibraryAgainstSim, secondUploadOfTheSameContactIsADuplicate)
{
    startSim();
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", "first"); }), "Result: OK, QSO with DL1ABC stored");
    // The comment differs but the contact is the same, so the comment plays no part in telling
    // duplicates. The next upload differs in time alone and is stored.
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", "again"); }), "Error: duplicate QSO with DL1ABC");
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1300", "later"); }), "Result: OK, QSO with DL1ABC stored");
}

TEST_F(LibraryAgainstSim, wrongPasswordIsAnInvalidLoginAndStoresNothing)
{
    startSim();
    // The password is wrong only in its last character, a zero for the letter o.
    EXPECT_EQ(answerOf([] { return ValidateUser("N0CALL", "kardo-dem0"); }), "Error: invalid login");
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", "", "kardo-dem0"); }), "Error: invalid login");
    // VerifyQSO takes no password, so it can ask whether the refused upload left a contact behind.
    EXPECT_EQ(answerOf([] { return VerifyQSO("N0CALL", "DL1ABC", "20240102", "20M", "SSB"); }),
              "Error: no matching QSO");

    const auto line = m_sim->lineContaining("ValidateUser");
    ASSERT_TRUE(line);
    // A rejected password must stay out of the output just as the right one does.
    EXPECT_EQ(line->find("kardo-dem0"), std::string::npos) << *line;
}

TEST_F(LibraryAgainstSim, serviceTakesTheAbsoluteTargetOfAClientThatSeesItAsProxy)
{
    startSim();
    // The sim's own address is given as the proxy, so the library writes the full URL in its
    // request line and the sim receives it unaltered. It has to come after startSim(), which sets
    // the library back to a direct connection.
    ASSERT_EQ(SetInternetGate("127.0.0.1", std::to_string(m_sim->port()).c_str()), 0);

    EXPECT_EQ(answerOf([] { return ValidateUser("N0CALL", "kardo-demo"); }), "OK: user N0CALL is valid");
    const auto line = m_sim->lineContaining("ValidateUser");
    ASSERT_TRUE(line);
    // The match is tied to the start of the line, so the printed target must be the absolute one.
    EXPECT_EQ(line->rfind("POST http://" + m_sim->hostPort() + "/WebServices/Telvane.asmx ValidateUser ", 0), 0u)
        << *line;
}

TEST_F(LibraryAgainstSim, breakWhileTheAnswerIsHeldBackEndsWithoutAnAnswer)
{
    startSim({"--delay-ms", "600000"});
    // Called directly, because run() waits for the end of the exchange and here that comes only
    // after Break().
    ASSERT_EQ(ValidateUser("N0CALL", "kardo-demo"), 0);
    // The sim prints the call when it has read it, and then holds the answer.
    ASSERT_TRUE(m_sim->lineContaining("ValidateUser"));
    EXPECT_EQ(Break(), 0);

    ASSERT_TRUE(m_recorder.waitFor(statusEntry(18)));
    // This test makes a single request, so everything recorded belongs to it and no starting point
    // is needed.
    const Exchange exchange{m_recorder.entries()};
    EXPECT_TRUE(exchange.answers().empty());
    // A broken exchange also closes with 18, but 300 and 11 come before it.
    EXPECT_EQ(exchange.codes(), (std::vector<long>{200, 300, 11, 18}));
    EXPECT_EQ(m_sim->stop(SIGTERM), 0);
}

class LibraryProxy : public LibraryAgainstSim, public testing::WithParamInterface<const char *> { };

TEST_P(LibraryProxy, requestThroughTinyproxyUsesTheAbsoluteTargetAndGetsTheAnswer)
{
    startSim({"--framing", GetParam()});
    tarvik::test::TinyProxy proxy;
    // The proxy can be set only after startSim(), which would otherwise clear it again.
    ASSERT_EQ(SetInternetGate(proxy.host().c_str(), std::to_string(proxy.port()).c_str()), 0);

    const Exchange exchange = run([] { return ValidateUser("N0CALL", "kardo-demo"); });
    EXPECT_EQ(exchange.answers(), std::vector<std::string>{"OK: user N0CALL is valid"});
    EXPECT_EQ(exchange.codes(), normalEnd(GetParam()));
    // The proxy's log proves that the request really went through it; the right answer alone would
    // also come over a direct connection.
    EXPECT_TRUE(proxy.waitForLog("POST http://" + m_sim->hostPort() + "/WebServices/Telvane.asmx HTTP/1.1"))
        << proxy.log();
    const auto line = m_sim->lineContaining("ValidateUser");
    ASSERT_TRUE(line);
    // Only the part after the target is compared, since the form in which the target reaches the
    // sim is up to the proxy.
    EXPECT_NE(line->find(" ValidateUser KardoUser=\"N0CALL\" KardoPswd=\"********\" -> \"OK: user N0CALL is valid\""),
              std::string::npos)
        << *line;
}

INSTANTIATE_TEST_SUITE_P(Framings, LibraryProxy, testing::Values("length", "chunked"));

// HTTPS: kardo-sim serves TLS with a certificate of the tests' own CA, which
// the library trusts through SSL_CERT_FILE.
class LibraryOverHttps : public LibraryAgainstSim {
protected:
    void startSecureSim(const TestCertificates::Pair &certificate, std::vector<std::string> arguments = {})
    {
        // The vector is taken by value, so the certificate options can be added behind the
        // caller's own without changing them.
        arguments.insert(arguments.end(), {"--tls-cert", certificate.certificate, "--tls-key", certificate.key});
        startSim(arguments);
        ::setenv("SSL_CERT_FILE", TestCertificates::shared().caFile().c_str(), 1);
        EXPECT_EQ(SetSecureTransport(1), 0);
    }
    // The secure setting and the environment variable belong to the whole process and would carry
    // over into later tests over plain HTTP. GoogleTest calls this even when an assertion in the
    // test has failed.
    void TearDown() override
    {
        SetSecureTransport(0);
        ::unsetenv("SSL_CERT_FILE");
    }
    // A secure exchange reports 201 right after the first code and is otherwise the same: {200,
    // 201, 18} by length and {200, 201, 100, 101, 18} when chunked.
    static std::vector<long> secureEnd(std::string_view framing)
    {
        std::vector<long> codes = normalEnd(framing);
        codes.insert(codes.begin() + 1, 201);
        return codes;
    }
    // The sim's output to its end, once it has stopped.
    std::vector<std::string> linesAfterStop()
    {
        // The stop comes first because the loop below ends only at the end of the output, which a
        // running sim never reaches.
        EXPECT_EQ(m_sim->stop(SIGTERM), 0);
        std::vector<std::string> lines;
        while (auto line = m_sim->nextLine())
            lines.push_back(*line);
        return lines;
    }
};

class LibraryFramingOverHttps : public LibraryOverHttps, public testing::WithParamInterface<const char *> { };

TEST_P(LibraryFramingOverHttps, roundOfTheFourOperationsGetsTheServiceAnswers)
{
    startSecureSim(TestCertificates::shared().good(), {"--framing", GetParam()});
    struct Step {
        std::function<int()> request;
        std::string answer;
        std::string line; // the start of the sim's request line
    };
    const std::string path = "POST /WebServices/Telvane.asmx ";
    const Step steps[] = {
        {[] { return ValidateUser("N0CALL", "kardo-demo"); }, "OK: user N0CALL is valid", path + "ValidateUser"},
        {[] { return upload("DL1ABC", "1200", "tnx fer QSO"); }, "Result: OK, QSO with DL1ABC stored",
         path + "ImportLog"},
        {[] { return VerifyQSO("N0CALL", "DL1ABC", "20240102", "20M", "SSB"); },
         "OK: QSO N0CALL - DL1ABC on 20240102 20M SSB is confirmed", path + "VerifyQSO"},
        {[] { return GetQSLRoute("DL1ABC"); }, "QSL route of DL1ABC: direct", path + "GetQSLRoute"},
    };
    // The sim's line is checked after each step, so every operation is seen to have reached the
    // service under its own name.
    for (const Step &step : steps) {
        const Exchange exchange = run(step.request);
        EXPECT_EQ(exchange.answers(), std::vector<std::string>{step.answer});
        EXPECT_EQ(exchange.codes(), secureEnd(GetParam())) << step.answer;
        const auto line = m_sim->lineContaining(step.line);
        ASSERT_TRUE(line) << step.line;
        EXPECT_EQ(line->rfind(step.line, 0), 0u) << *line;
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, LibraryFramingOverHttps, testing::Values("length", "chunked"));

TEST_F(LibraryOverHttps, requestThroughTinyproxysTunnelReachesTheService)
{
    startSecureSim(TestCertificates::shared().good());
    // Tinyproxy's ConnectPort names a port to which CONNECT is allowed. The sim's port is known
    // only once it runs, so the proxy is started second.
    tarvik::test::TinyProxy proxy({"ConnectPort " + std::to_string(m_sim->port())});
    ASSERT_EQ(SetInternetGate(proxy.host().c_str(), std::to_string(proxy.port()).c_str()), 0);

    const Exchange exchange = run([] { return ValidateUser("N0CALL", "kardo-demo"); });
    EXPECT_EQ(exchange.answers(), std::vector<std::string>{"OK: user N0CALL is valid"});
    // The tunnel adds no codes of its own: the list is that of a direct secure exchange.
    EXPECT_EQ(exchange.codes(), secureEnd("length"));
    // With TLS inside the tunnel the proxy sees just the CONNECT line, not the request or the
    // password in it.
    EXPECT_TRUE(proxy.waitForLog("CONNECT " + m_sim->hostPort() + " HTTP/1.1")) << proxy.log();
    const auto line = m_sim->lineContaining("ValidateUser");
    ASSERT_TRUE(line);
    // Within the tunnel the library speaks to the service itself, so the target is the bare path,
    // unlike the full URL sent through a proxy over plain HTTP.
    EXPECT_EQ(line->rfind("POST /WebServices/Telvane.asmx ValidateUser KardoUser=\"N0CALL\"", 0), 0u) << *line;
}

TEST_F(LibraryOverHttps, anExpiredCertificateEndsTheExchangeBeforeTheServiceSeesARequest)
{
    startSecureSim(TestCertificates::shared().expired());
    // Not made through run(), which waits for 18; a failed handshake ends the exchange with 19
    // instead.
    ASSERT_EQ(ValidateUser("N0CALL", "kardo-demo"), 0);
    ASSERT_TRUE(m_recorder.waitFor(statusEntry(19)));
    const Exchange exchange{m_recorder.entries()};
    EXPECT_EQ(exchange.codes(), (std::vector<long>{200, 19}));
    EXPECT_NE(std::find(exchange.entries.begin(), exchange.entries.end(),
                        diagnosticEntry("Secure connection failed: certificate has expired")),
              exchange.entries.end());
    // That a line is missing can be shown only from the complete output, so the sim is stopped and
    // read to its end first.
    for (const std::string &line : linesAfterStop())
        EXPECT_EQ(line.find("ValidateUser"), std::string::npos) << line;
}

TEST(SimOverHttps, refusesToStartWithACertificateItCannotRead)
{
    KardoSim sim({"--tls-cert", "/nonexistent/cert.pem", "--tls-key", "/nonexistent/key.pem"});
    EXPECT_EQ(sim.port(), 0);
    // Only this part of the message is required; the whole first line is shown if the check fails.
    EXPECT_NE(sim.firstLine().find("cannot serve HTTPS"), std::string::npos) << sim.firstLine();
    EXPECT_EQ(sim.wait(), 1);
}
