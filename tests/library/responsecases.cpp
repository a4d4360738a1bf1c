// SPDX-License-Identifier: GPL-3.0-or-later
#include "responsecases.h"

#include "notificationrecorder.h"

#include <algorithm>
#include <cstdio>

namespace tarvik::test {

namespace {

// Builds the table of scripted peer responses together with the exact notification entries
// expected for them. Small helpers turn raw pieces, failures and the normal ending into lists of
// entries, and concat() joins these in the order in which they must be reported. responseCases()
// then pairs the bytes, the way the peer ends and an optional stop with such a list. The
// comparison is exact, so moving, adding or dropping one entry in a helper or constant changes the
// expectation of the cases built from it.
std::string piece(std::string text)
{
    // A NUL received is expected as a space, which keeps the length of the text unchanged.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return textEntry(text);
}

// Gives one text entry per piece, in order of arrival. Cutting the same bytes differently
// therefore changes these entries, though not the answer.
std::vector<std::string> pieces(const std::vector<std::string> &texts)
{
    std::vector<std::string> entries;
    for (const std::string &text : texts)
        entries.push_back(piece(text));
    return entries;
}

// The ending of an exchange that delivers no answer: both diagnostics come before both codes, and
// 18 is last.
std::vector<std::string> failure(const std::string &words, int code)
{
    return {diagnosticEntry(words), diagnosticEntry("Connection closed!"), statusEntry(code),
            statusEntry(18)};
}

// A bad status line is reported twice, first with its own words and code, then with the general
// code 12. For a 404 the codes arrive as 4, 12, 18.
std::vector<std::string> statusFailure(const std::string &words, int code)
{
    return concat({{diagnosticEntry(words), statusEntry(code)},
                   failure("Unsupported status code!", 12)});
}

// These entries come before those of the failed receive, because a requested stop is expected to
// end the exchange the way a failed receive does.
const std::vector<std::string> Interrupted = {diagnosticEntry("Transfer Interrupted!"),
                                              statusEntry(300)};
// For a receive that fails before the head is complete: the exchange ends here, with code 18 and
// without an answer.
const std::vector<std::string> ClosingReceiveFailure = failure("Cannot receive packet from server!", 11);
// In an UntilClose body the finish follows, and only its code 18 ends the exchange.
const std::vector<std::string> UntilCloseReceiveFailure = {
    diagnosticEntry("Cannot receive packet from server!"), diagnosticEntry("Connection closed!"), statusEntry(11)};
// Has neither "Connection closed!" nor code 18, because normalEnd() follows it and brings the
// answer and the final 18.
const std::vector<std::string> BodyReceiveFailure = {
    diagnosticEntry("Cannot receive packet from server!"), statusEntry(11)};
// Expected straight after the text entry of the piece that completes the head, before any chunk
// data is reported or refused.
const std::vector<std::string> ChunkedDetected = {diagnosticEntry("Chunked mode is detected!"),
                                                  statusEntry(100)};
// Stands between the text of the last decoded chunk and normalEnd(). A chunked body that breaks
// off must not have it.
const std::vector<std::string> LastChunk = {diagnosticEntry("Last chunk was found!"),
                                            statusEntry(101)};

// Names neither a length nor a transfer coding, so the peer's close is what marks the end of the
// body.
const std::string PlainHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n";

} // namespace

// The ending of an exchange that delivers an answer, which may be empty. One answer gives two
// entries, the answer and its copy, as RecordingSink records them. The reader's tests count on
// these five entries and their order when they compare the tail of a sequence.
std::vector<std::string> normalEnd(const std::string &answer)
{
    return {textEntry("\r\n"), answerEntry(answer), answerCopyEntry(answer),
            diagnosticEntry("Connection successfully closed!"), statusEntry(18)};
}

// Takes vectors, so a single entry has to be wrapped in braces to be joined with the others.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The fields of a row are the name, the pieces, the peer's end, the stop count and the expected
// entries, with -1 for no stop. Where a complete, framed response is followed by PeerEnd::Fail,
// the row also checks that the reader asks for nothing more: one further receive would add failure
// entries to the sequence.
std::vector<ResponseCase> responseCases()
{
    const std::string answer = "OK: card stored for DL1ABC";
    const std::string body = soapBody(answer);
    const std::string whole = headWithLength(body.size()) + body;
    std::vector<ResponseCase> cases;

    cases.push_back({"bodyArrivesWithTheHead", {whole}, PeerEnd::Fail, -1,
                     concat({pieces({whole}), normalEnd(answer)})});
    {
        // The cuts fall inside the status code, inside the header name and just before the blank
        // line, so no single piece holds a complete head.
        const std::vector<std::string> split = {
            "HTTP/1.1 2", "00 OK\r\nContent-Le",
            "ngth: " + std::to_string(body.size()) + "\r\n", "\r\n" + body};
        cases.push_back({"headArrivesInSeveralPieces", split, PeerEnd::Fail, -1,
                         concat({pieces(split), normalEnd(answer)})});
    }
    {
        const std::vector<std::string> split = {headWithLength(body.size()), body.substr(0, 40),
                                                body.substr(40)};
        cases.push_back({"bodyArrivesInLaterPieces", split, PeerEnd::Fail, -1,
                         concat({pieces(split), normalEnd(answer)})});
    }
    {
        // The second head announces 5 bytes and the body is longer, yet the full answer is
        // expected and no "Data exceeds" failure. After an interim head the length that follows
        // does not frame the body.
        const std::vector<std::string> split = {"HTTP/1.1 100 Continue\r\n\r\n",
                                                "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", body};
        cases.push_back({"interimHeadIsFollowedAndReadUntilClose", split, PeerEnd::Close, -1,
                         concat({pieces(split), normalEnd(answer)})});
    }
    {
        const std::vector<std::string> split = {PlainHead, body.substr(0, 30), body.substr(30)};
        // Here the close is the regular end of the body, so unlike the rows framed by a length
        // this one cannot end with PeerEnd::Fail.
        cases.push_back({"headWithoutLengthReadsUntilClose", split, PeerEnd::Close, -1,
                         concat({pieces(split), normalEnd(answer)})});
    }
    {
        // Header names in any case and white space around the value: a length
        // read frames the body, so the failure after it is never reached.
        const std::string lowerLength =
            "HTTP/1.1 200 OK\r\ncontent-type: text/xml\r\ncontent-length:  " + std::to_string(body.size())
            + " \r\n\r\n" + body;
        // Two spaces stand before the number and one after it.
        cases.push_back({"lowerCaseLengthWithWhiteSpaceFramesTheBody", {lowerLength}, PeerEnd::Fail, -1,
                         concat({pieces({lowerLength}), normalEnd(answer)})});
        const std::string tabbedLength =
            "HTTP/1.1 200 OK\r\nCONTENT-LENGTH:\t" + std::to_string(body.size()) + "\r\n\r\n" + body;
        cases.push_back({"upperCaseLengthAfterATabFramesTheBody", {tabbedLength}, PeerEnd::Fail, -1,
                         concat({pieces({tabbedLength}), normalEnd(answer)})});
        const std::string lowerChunked =
            "HTTP/1.1 200 OK\r\ntransfer-encoding:chunked\r\n\r\n" + chunk(body) + "0\r\n\r\n";
        // The body shows up twice, first raw within the piece and then as the text of the decoded
        // chunk.
        cases.push_back({"lowerCaseChunkedWithoutWhiteSpaceDecodes", {lowerChunked}, PeerEnd::Fail, -1,
                         concat({pieces({lowerChunked}), ChunkedDetected, {textEntry(body)}, LastChunk,
                                 normalEnd(answer)})});
        // A header line in the body is body text, not framing.
        const std::string inBody = "<r>Transfer-Encoding: chunked\r\nContent-Length: 3\r\n</r>";
        const std::string namedInBody = PlainHead + inBody;
        // The two lines come back as part of the answer. Had the length of 3 been applied, the
        // body would have exceeded it.
        cases.push_back({"headerLinesInTheBodyDoNotFrameIt", {namedInBody}, PeerEnd::Close, -1,
                         concat({pieces({namedInBody}), normalEnd("Transfer-Encoding: chunked\r\nContent-Length: 3\r\n")})});
    }
    {
        // No head ever arrives, yet the close ends the exchange normally. The answer expected is
        // the run between the second closing bracket and the opening one.
        const std::string early = "x>yz>early answer<";
        cases.push_back({"peerClosingBeforeAHeadEndsNormally", {early}, PeerEnd::Close, -1,
                         concat({pieces({early}), normalEnd("early answer")})});
    }

    const std::string notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    cases.push_back({"status404IsRefused", {notFound}, PeerEnd::Close, -1,
                     concat({pieces({notFound}), statusFailure("Response code not OK!", 4)})});
    // The number 20 is readable as such, but a status needs three digits, so the expected code is
    // 3 and not the 4 of a refused status.
    const std::string twoDigits = "HTTP/1.1 20 OK\r\n\r\n";
    cases.push_back({"twoDigitStatusIsUnreadable", {twoDigits}, PeerEnd::Close, -1,
                     concat({pieces({twoDigits}), statusFailure("Cannot read status code!", 3)})});
    const std::string noHttp = "SOAP 200 OK\r\n\r\n";
    cases.push_back({"headWithoutHttpVersionIsRefused", {noHttp}, PeerEnd::Close, -1,
                     concat({pieces({noHttp}), statusFailure("Response without HTTP header!", 1)})});
    // Eleven nines exceed a 32-bit integer, whose largest signed value is 2147483647. The expected
    // result is the overflow code 2 instead of a wrapped number treated as a status.
    const std::string bigStatus = "HTTP/1.1 99999999999 OK\r\n\r\n";
    cases.push_back({"statusOverflowIsRefused", {bigStatus}, PeerEnd::Close, -1,
                     concat({pieces({bigStatus}), statusFailure("Overflow reading status code!", 2)})});

    // The same eleven nines as a length fail with 13 and 18. The status line was good, so the
    // general code 12 is absent.
    const std::string nines = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n";
    cases.push_back({"lengthOfElevenNinesIsInvalid", {nines}, PeerEnd::Close, -1,
                     concat({pieces({nines}), failure("Invalid length number!", 13)})});
    {
        const std::string head = headWithLength(5);
        // The expected list holds the text of the head but not of the body: a piece that exceeds
        // the announced length is refused before it is reported.
        cases.push_back({"moreDataThanAnnouncedIsRefused", {head, body}, PeerEnd::Close, -1,
                         concat({pieces({head}), failure("Data exceeds the given length!", 14)})});
    }

    {
        // A 26-byte first chunk with an extension, split inside the size line,
        // inside the data and between the data and its CR LF.
        const std::string first = body.substr(0, 26);
        const std::string second = body.substr(26);
        const std::string secondChunk = chunk(second);
        // 1a is hexadecimal for 26, the size of the first chunk. The last character of the second
        // chunk, the LF that closes it, is held back for the final piece.
        const std::vector<std::string> split = {
            ChunkedHead + "1", "a;name=value\r\n" + first.substr(0, 10), first.substr(10),
            "\r\n" + secondChunk.substr(0, secondChunk.size() - 1), "\n0\r\n\r\n"};
        // A chunk is reported once its closing CR LF has arrived, not when its data is complete.
        // The first chunk is whole after split[2], but its pair opens split[3], so its text comes
        // after that piece. The second one waits for the LF in split[4].
        cases.push_back({"chunkedBodySplitAnywhereDecodes", split, PeerEnd::Fail, -1,
                         concat({pieces({split[0]}), ChunkedDetected, pieces({split[1], split[2], split[3]}),
                                 {textEntry(first)}, pieces({split[4]}), {textEntry(second)},
                                 LastChunk, normalEnd(answer)})});
    }
    {
        // The digits are valid, but a colon follows them where the row above has the semicolon of
        // an extension.
        const std::string response = ChunkedHead + "1a:x\r\n";
        cases.push_back({"chunkSizeFollowedByOtherCharacterIsRefused", {response}, PeerEnd::Close, -1,
                         concat({pieces({response}), ChunkedDetected,
                                 failure("Error upon reading Chunk-Size!", 16)})});
    }
    {
        // A signed number parser would accept this size, so the sign itself has to be refused.
        const std::string response = ChunkedHead + "-1\r\nx\r\n";
        cases.push_back({"negativeChunkSizeIsRefused", {response}, PeerEnd::Close, -1,
                         concat({pieces({response}), ChunkedDetected,
                                 failure("Error upon reading Chunk-Size!", 16)})});
    }
    {
        // Nine hexadecimal digits need 36 bits, more than a 32-bit size can hold.
        const std::string response = ChunkedHead + "fffffffff\r\n";
        cases.push_back({"chunkSizeOverflowIsRefused", {response}, PeerEnd::Close, -1,
                         concat({pieces({response}), ChunkedDetected,
                                 failure("Overflow reading chunk size!", 15)})});
    }
    {
        const std::string response = ChunkedHead + "5\r\nhelloXX";
        // There is no text entry for "hello": the five bytes are complete, but the pair after them
        // is wrong, so the data is not reported.
        cases.push_back({"chunkNotClosedByCrLfIsRefused", {response}, PeerEnd::Close, -1,
                         concat({pieces({response}), ChunkedDetected,
                                 failure("Chunk-Data wasn't closed by a CRLF pair!", 17)})});
    }

    {
        const std::string shortBody = "<r>abcd</r>";
        const std::string response = headWithLength(shortBody.size()) + shortBody;
        // A text of four characters is dropped by the extraction, and the answer is still sent, as
        // an empty string, with the normal ending.
        cases.push_back({"fourCharacterAnswerIsSentEmpty", {response}, PeerEnd::Fail, -1,
                         concat({pieces({response}), normalEnd("")})});
    }
    {
        const std::string lines = soapBody("first line&lt;br /&gt;second line");
        const std::string response = headWithLength(lines.size()) + lines;
        cases.push_back({"escapedLineBreakSeparatesTwoLines", {response}, PeerEnd::Fail, -1,
                         concat({pieces({response}), normalEnd("first line\r\nsecond line")})});
    }
    {
        // The explicit length of 7 is needed, since a string built from the bare literal would end
        // at the NUL after two characters.
        const std::string withNul = soapBody(std::string("OK\0done", 7));
        const std::string response = headWithLength(withNul.size()) + withNul;
        cases.push_back({"nulBytesBecomeSpaces", {response}, PeerEnd::Fail, -1,
                         concat({pieces({response}), normalEnd("OK done")})});
    }

    const std::string partialBody = soapBody("OK: partial");
    // Announces 100 bytes more than will arrive, so the body is still incomplete when the failure
    // or the stop comes.
    const std::string lengthHead = headWithLength(partialBody.size() + 100);
    cases.push_back({"receiveFailureInTheHeadEndsWithoutAnswer", {"HTTP/1.1 200 OK\r\n"},
                     PeerEnd::Fail, -1, concat({pieces({"HTTP/1.1 200 OK\r\n"}), ClosingReceiveFailure})});
    // Once the body has begun, a failure costs the rest of it but not the answer: code 11 is
    // reported, then what arrived is delivered.
    cases.push_back({"receiveFailureInALengthBodyDeliversWhatArrived", {lengthHead, partialBody},
                     PeerEnd::Fail, -1,
                     concat({pieces({lengthHead, partialBody}), BodyReceiveFailure,
                             normalEnd("OK: partial")})});
    cases.push_back({"receiveFailureInAnUntilCloseBodyDeliversWhatArrived", {PlainHead, partialBody},
                     PeerEnd::Fail, -1,
                     concat({pieces({PlainHead, partialBody}), UntilCloseReceiveFailure,
                             normalEnd("OK: partial")})});
    {
        // The chunk is complete but no zero-size chunk follows, so the failure finds the reader
        // waiting for another one.
        const std::string response = ChunkedHead + chunk(partialBody);
        cases.push_back({"receiveFailureInAChunkedBodyDeliversWhatArrived", {response}, PeerEnd::Fail, -1,
                         concat({pieces({response}), ChunkedDetected, {textEntry(partialBody)},
                                 BodyReceiveFailure, normalEnd("OK: partial")})});
    }

    // With a count of 0 the stop is set before the first receive, so the sequence has no text
    // entry at all.
    cases.push_back({"stopBeforeTheHeadEndsWithoutAnswer", {}, PeerEnd::Close, 0,
                     concat({Interrupted, ClosingReceiveFailure})});
    // Head and body share one piece, so a stop after the first piece already falls inside the
    // body.
    cases.push_back({"stopInALengthBodyDeliversWhatArrived", {lengthHead + partialBody},
                     PeerEnd::Close, 1,
                     concat({pieces({lengthHead + partialBody}), Interrupted, BodyReceiveFailure,
                             normalEnd("OK: partial")})});
    cases.push_back({"stopInAnUntilCloseBodyDeliversWhatArrived", {PlainHead + partialBody},
                     PeerEnd::Close, 1,
                     concat({pieces({PlainHead + partialBody}), Interrupted, UntilCloseReceiveFailure,
                             normalEnd("OK: partial")})});
    {
        // The stop comes before the second chunk, which has arrived, is decoded.
        const std::string response = ChunkedHead + chunk(partialBody);
        const std::string more = chunk("<x>more</x>");
        // Both pieces count towards the 2. The second is reported raw, but no decoded text follows
        // it, and its words are missing from the answer.
        cases.push_back({"stopInAChunkedBodyDeliversWhatWasDecoded", {response, more}, PeerEnd::Close, 2,
                         concat({pieces({response}), ChunkedDetected, {textEntry(partialBody)},
                                 pieces({more}), Interrupted, BodyReceiveFailure,
                                 normalEnd("OK: partial")})});
    }
    return cases;
}

} // namespace tarvik::test
