// SPDX-License-Identifier: GPL-3.0-or-later
#include "responsereader.h"

#include "recordingsink.h"
#include "responsecases.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace tarvik::test;
using telvane::ResponseReader;

// Drives a ResponseReader without a socket and compares what it sends to its sink. feed() plays
// scripted pieces followed by the peer's end, and returns the recorded entries with the number of
// receives the reader asked for. The shared response table runs through it, and further tests cut
// responses at many positions, lower the size cap or combine framing headers. Each call has its
// own sink, stop flag and reader, so no state passes from one run to the next.
struct Feed {
    std::vector<std::string> entries;
    int receives = 0;
};

// Plays the pieces into a reader the way the exchange loop does, with the
// peer's end after the last one.
Feed feed(const std::vector<std::string> &pieces, PeerEnd end, int stopAfter = -1,
          std::size_t cap = telvane::ResponseCap)
{
    RecordingSink sink;
    std::atomic<bool> stop{false};
    ResponseReader reader(sink, stop, cap);
    Feed result;
    std::size_t next = 0;
    // The bound turns a reader that never finishes into a failed check after the loop instead of a
    // test that hangs.
    for (int guard = 0; guard < 100000; ++guard) {
        // The flag has to be set before wantsPiece() is asked, so that the reader meets the stop
        // before it takes another piece. With stopAfter 0 this happens ahead of the first one.
        if (stopAfter >= 0 && next >= static_cast<std::size_t>(stopAfter))
            stop = true;
        if (!reader.wantsPiece())
            break;
        ++result.receives;
        if (next < pieces.size()) {
            const std::string &piece = pieces[next++];
            // What exceeds the reader's limit is dropped, not kept for the next round, because
            // next has already moved on.
            reader.received(std::string_view(piece).substr(0, reader.pieceLimit()));
        } else if (end == PeerEnd::Close) {
            reader.peerClosed();
        } else {
            reader.receiveFailed();
        }
    }
    EXPECT_TRUE(reader.isOver());
    result.entries = sink.entries;
    return result;
}

class ResponseReading : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseReading, sendsTheWholeNotificationSequence)
{
    const ResponseCase &c = GetParam();
    EXPECT_EQ(feed(c.pieces, c.end, c.stopAfter).entries, c.expected);
}

// GoogleTest evaluates this generator inside InitGoogleTest, after the constants that
// responseCases() reads from another source file have been constructed.
INSTANTIATE_TEST_SUITE_P(Responses, ResponseReading, ::testing::ValuesIn(responseCases()),
                         [](const auto &info) { return info.param.name; });

TEST(ResponseReader, makesNoFurtherReceiveOnceTheAnnouncedLengthHasArrived)
{
    const std::string body = soapBody("OK");
    // Another receive would meet PeerEnd::Fail and raise the count to 2.
    EXPECT_EQ(feed({headWithLength(body.size()) + body}, PeerEnd::Fail).receives, 1);
}

std::vector<std::string> nonPieceEntries(const std::vector<std::string> &entries)
{
    std::vector<std::string> kept;
    for (const std::string &entry : entries) {
        // Text entries depend on where the response was cut, so they are left out. Diagnostics can
        // begin with the same prefix and are kept by their asterisks.
        if (entry.rfind("text:", 0) != 0 || entry.find(" *** ") != std::string::npos)
            kept.push_back(entry);
    }
    return kept;
}

// Every way of cutting the response into three pieces must give the same
// diagnostics, codes and answer.
void expectSameOutcomeForEverySplit(const std::string &response, const std::string &answer)
{
    const std::vector<std::string> whole = nonPieceEntries(feed({response}, PeerEnd::Close).entries);
    const std::vector<std::string> end = normalEnd(answer);
    // Guards the iterator arithmetic below, which would leave the vector if it held fewer than
    // four entries.
    ASSERT_GE(whole.size(), 4u);
    // Compares four entries, not five: the filter removes the line-break text with which
    // normalEnd() starts.
    ASSERT_EQ(std::vector<std::string>(whole.end() - 4, whole.end()),
              std::vector<std::string>(end.begin() + 1, end.end()));
    for (std::size_t i = 1; i < response.size(); ++i) {
        // The first cut visits each inner position and the second moves on from it in steps of
        // seven. With j equal to i the middle piece is empty.
        for (std::size_t j = i; j < response.size(); j += 7) {
            const std::vector<std::string> pieces = {response.substr(0, i), response.substr(i, j - i),
                                                     response.substr(j)};
            ASSERT_EQ(nonPieceEntries(feed(pieces, PeerEnd::Close).entries), whole)
                << "cut at " << i << " and " << j;
        }
    }
}

TEST(ResponseReader, decodesAChunkedBodyCutAnywhereToTheSameAnswer)
{
    const std::string body = soapBody("OK: chunked answer");
    // The body must have at least 76 characters, or the last substr() throws.
    const std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        + chunk(body.substr(0, 26), ";ext=1") + chunk(body.substr(26, 50)) + chunk(body.substr(76))
        + "0\r\n\r\n";
    expectSameOutcomeForEverySplit(response, "OK: chunked answer");
}

TEST(ResponseReader, readsALengthBodyCutAnywhereToTheSameAnswer)
{
    const std::string body = soapBody("OK: length answer");
    expectSameOutcomeForEverySplit(headWithLength(body.size()) + body, "OK: length answer");
}

TEST(ResponseReader, stopsAResponseThatReachesTheCapAsAFailedReceive)
{
    const std::string head = headWithLength(1000);
    const std::string body = "<r>" + std::string(200, 'a');
    // Leaves room for 100 bytes of body: the 3 of the opening tag and 97 letters, which is the
    // answer expected below.
    const std::size_t cap = head.size() + 100;
    const Feed result = feed({head, body}, PeerEnd::Close, -1, cap);
    const std::vector<std::string> expected = concat({
        {textEntry(head), textEntry(body.substr(0, 100)),
         diagnosticEntry("Response is too large!"),
         diagnosticEntry("Cannot receive packet from server!"), statusEntry(11)},
        normalEnd(std::string(97, 'a'))});
    EXPECT_EQ(result.entries, expected);
}

TEST(ResponseReader, stopsAHeadThatReachesTheCapWithoutAnswer)
{
    // The head has 127 characters and no blank line. Cut at 50 it stays incomplete, so there is
    // nothing to deliver as an answer.
    const Feed result = feed({"HTTP/1.1 200 OK\r\nX-Filler: " + std::string(100, 'x')}, PeerEnd::Close,
                             -1, 50);
    const std::vector<std::string> tail(result.entries.end() - 5, result.entries.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        diagnosticEntry("Response is too large!"),
                        diagnosticEntry("Cannot receive packet from server!"),
                        diagnosticEntry("Connection closed!"), statusEntry(11), statusEntry(18)}));
}

TEST(ResponseReader, usesAContentLengthOnlyFromTheHeadItself)
{
    // A Content-Length line after the blank line is body text: the body is read
    // until the peer closes, so the later piece is not "more than announced".
    const std::string head = "HTTP/1.1 200 OK\r\nX: y\r\n\r\nContent-Length: 1\r\n";
    const std::string body = soapBody("OK: late");
    EXPECT_EQ(feed({head, body}, PeerEnd::Close).entries,
              concat({{textEntry(head), textEntry(body)}, normalEnd("OK: late")}));
}

TEST(ResponseReader, letsChunkedCodingWinOverContentLength)
{
    const std::string body = soapBody("OK: both");
    // The body is longer than 3, so obeying the length would end in a refusal instead of the
    // answer.
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(body)
        + "0\r\n\r\n";
    const Feed result = feed({response}, PeerEnd::Fail);
    EXPECT_EQ(std::vector<std::string>(result.entries.end() - 5, result.entries.end()),
              normalEnd("OK: both"));
    EXPECT_EQ(result.receives, 1);
}

TEST(ResponseReader, takesNoLimitFromANegativeContentLength)
{
    // A negative length neither fails the exchange nor frames the body, which then runs until the
    // peer closes.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n";
    const std::string body = soapBody("OK: unbounded");
    EXPECT_EQ(feed({head, body}, PeerEnd::Close).entries,
              concat({{textEntry(head), textEntry(body)}, normalEnd("OK: unbounded")}));
}

} // namespace
