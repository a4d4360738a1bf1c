// The real libTelvane.so against kardo-sim on a free loopback port.
#include "simprocess.h"
#include "telvanereceiver.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using namespace kardosim::test;

namespace {

struct Outcome {
    bool ended = false;
    std::vector<std::string> answers;
    std::vector<std::intptr_t> codes;
    std::vector<Notification> notifications;
};

class LibraryAgainstSim : public testing::Test {
protected:
    // Starts the sim with the arguments and points the library at it, directly.
    void startSim(const std::vector<std::string> &arguments = {})
    {
        m_sim.emplace(arguments);
        ASSERT_GT(m_sim->port(), 0) << m_sim->firstLine();
        ::setenv(TELVANE_SERVICE_HOST_ENV, m_sim->hostPort().c_str(), 1);
        SetInternetGate("", "");
        ASSERT_EQ(InitInstance(m_receiver.window()), 1);
    }

    Outcome run(const std::function<int()> &request)
    {
        Outcome outcome;
        EXPECT_EQ(m_receiver.request(request, outcome.ended), 0);
        EXPECT_TRUE(outcome.ended) << "the exchange did not end";
        outcome.answers = m_receiver.answers();
        outcome.codes = m_receiver.codes();
        outcome.notifications = m_receiver.notifications();
        return outcome;
    }

    // The one answer of a normal end, also checked against its copy-data twin.
    std::string answerOf(const std::function<int()> &request)
    {
        const Outcome outcome = run(request);
        std::vector<std::string> copies;
        for (const Notification &n : outcome.notifications)
            if (n.kind == Notification::Kind::Copy && n.code == TELVANE_ANSWER_COPY_KIND)
                copies.push_back(n.text);
        EXPECT_EQ(copies, outcome.answers);
        EXPECT_EQ(outcome.answers.size(), 1u);
        return outcome.answers.empty() ? std::string() : outcome.answers.front();
    }

    static int upload(const char *callTo, const char *timeOn, const char *comment, const char *password = "kardo-demo")
    {
        return ImportLog("N0CALL", password, callTo, "20240102", timeOn, "20M", "SSB", "59", comment, "Tarvik");
    }

    TelvaneReceiver m_receiver;
    std::optional<SimProcess> m_sim;
};

} // namespace

class LibraryFraming : public LibraryAgainstSim, public testing::WithParamInterface<const char *> {};

TEST_P(LibraryFraming, roundOfTheFourOperationsGetsTheServiceAnswers)
{
    startSim({"--framing", GetParam()});
    const std::vector<std::intptr_t> normalEnd = std::string(GetParam()) == "chunked"
                                                     ? std::vector<std::intptr_t>{200, 100, 101, 18}
                                                     : std::vector<std::intptr_t>{200, 18};
    struct Step {
        std::function<int()> request;
        std::string answer;
    };
    const Step steps[] = {
        {[] { return ValidateUser("N0CALL", "kardo-demo"); }, "OK: user N0CALL is valid"},
        {[] { return upload("DL1ABC", "1200", "tnx fer QSO"); }, "Result: OK, QSO with DL1ABC stored"},
        {[] { return VerifyQSO("N0CALL", "DL1ABC", "20240102", "20M", "SSB"); },
         "OK: QSO N0CALL - DL1ABC on 20240102 20M SSB is confirmed"},
        {[] { return GetQSLRoute("DL1ABC"); }, "QSL route of DL1ABC: direct"},
        {[] { return GetQSLRoute("K1XYZ"); }, "QSL route of K1XYZ: via bureau"},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(answerOf(step.request), step.answer);
        EXPECT_EQ(m_receiver.codes(), normalEnd) << step.answer;
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, LibraryFraming, testing::Values("length", "chunked"));

struct CommentCase {
    const char *name;
    const char *sent;
    const char *shown; // as the sim's request line writes it
};

void PrintTo(const CommentCase &c, std::ostream *out)
{
    *out << c.name;
}

class LibraryComment : public LibraryAgainstSim, public testing::WithParamInterface<CommentCase> {};

TEST_P(LibraryComment, arrivesAtTheServiceIntact)
{
    startSim();
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", GetParam().sent); }), "Result: OK, QSO with DL1ABC stored");

    const auto line = m_sim->lineContaining("ImportLog");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(std::string(" QSLComment=\"") + GetParam().shown + "\" ProgramID=\"Tarvik\""), std::string::npos)
        << *line;
}

INSTANTIATE_TEST_SUITE_P(
    Comments, LibraryComment,
    testing::Values(CommentCase{"markupAndQuotes", "Tnx \"Bob\" & 'Ann' <73> </QSLComment> &amp;",
                                "Tnx \\\"Bob\\\" & 'Ann' <73> </QSLComment> &amp;"},
                    CommentCase{"utf8", "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln", "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln"},
                    CommentCase{"latin1", "Gr\xfc\xdf" "e", "Gr\xc3\xbc\xc3\x9f" "e"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LibraryAgainstSim, secondUploadOfTheSameContactIsADuplicate)
{
    startSim();
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", "first"); }), "Result: OK, QSO with DL1ABC stored");
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", "again"); }), "Error: duplicate QSO with DL1ABC");
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1300", "later"); }), "Result: OK, QSO with DL1ABC stored");
}

TEST_F(LibraryAgainstSim, wrongPasswordIsAnInvalidLoginAndStoresNothing)
{
    startSim();
    EXPECT_EQ(answerOf([] { return ValidateUser("N0CALL", "kardo-dem0"); }), "Error: invalid login");
    EXPECT_EQ(answerOf([] { return upload("DL1ABC", "1200", "", "kardo-dem0"); }), "Error: invalid login");
    EXPECT_EQ(answerOf([] { return VerifyQSO("N0CALL", "DL1ABC", "20240102", "20M", "SSB"); }), "Error: no matching QSO");

    const auto line = m_sim->lineContaining("ValidateUser");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->find("kardo-dem0"), std::string::npos) << *line;
}

TEST_F(LibraryAgainstSim, serviceTakesTheAbsoluteTargetOfAClientThatSeesItAsProxy)
{
    startSim();
    ASSERT_EQ(SetInternetGate("127.0.0.1", std::to_string(m_sim->port()).c_str()), 0);

    EXPECT_EQ(answerOf([] { return ValidateUser("N0CALL", "kardo-demo"); }), "OK: user N0CALL is valid");
    const auto line = m_sim->lineContaining("ValidateUser");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("POST http://" + m_sim->hostPort() + "/WebServices/Telvane.asmx ValidateUser ", 0), 0u) << *line;
}

TEST_F(LibraryAgainstSim, breakWhileTheAnswerIsDelayedEndsWithoutAnAnswer)
{
    startSim({"--delay-ms", "600000"});
    ASSERT_EQ(ValidateUser("N0CALL", "kardo-demo"), 0);
    // The sim prints the call when it has read it, and then holds the answer.
    ASSERT_TRUE(m_sim->lineContaining("ValidateUser"));
    EXPECT_EQ(Break(), 0);

    ASSERT_TRUE(m_receiver.waitForEnd());
    EXPECT_TRUE(m_receiver.answers().empty());
    EXPECT_EQ(m_receiver.codes(), (std::vector<std::intptr_t>{200, 300, 11, 18}));
    // Stopping the sim also ends the answer it holds back.
    EXPECT_EQ(m_sim->stop(SIGTERM), 0);
}
