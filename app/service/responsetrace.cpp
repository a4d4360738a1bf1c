// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/responsetrace.h"

#include <telvane/httphead.h>
#include <telvane/telvane.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

// Rebuilds the raw response from the library's notifications and judges whether it arrived whole.
// status() starts a fresh collection at "connected" and notes failures and chunked mode, while
// text() sorts each text into a decoded chunk, a diagnostic or a received piece and appends the
// pieces to m_raw. verdict() then reads heads and body from m_raw by itself. Order matters because
// a chunk report is recognised only by comparing it with the front of m_expectedChunks.
constexpr std::string_view HeadEnd = "\r\n\r\n";

/// The words of every diagnostic the library sends, "\r\n *** " + words + " ***\r\n".
constexpr std::array<std::string_view, 24> DiagnosticWords = {
    "Connection in process!", "Given host is not found!", "Cannot create socket!",
    "Cannot connect to server!", "Successfully connected to server!", "Cannot send packet to server!",
    "Cannot receive packet from server!", "Connection closed!", "Response without HTTP header!",
    "Overflow reading status code!", "Cannot read status code!", "Response code not OK!",
    "Unsupported status code!", "Invalid length number!", "Data exceeds the given length!",
    "Chunked mode is detected!", "Overflow reading chunk size!", "Error upon reading Chunk-Size!",
    "Chunk-Data wasn't closed by a CRLF pair!", "Last chunk was found!", "Connection successfully closed!",
    "Transfer Interrupted!", "Response is too large!", "Exchange time limit reached!",
};

/// Diagnostics whose words go on with details: the secure connection's and
/// the proxy tunnel's.
constexpr std::array<std::string_view, 3> DetailedWords = {
    "Secure connection established: ", "Secure connection failed: ", "The proxy refused the tunnel: ",
};

/// Diagnostics that report progress or the busy refusal of another request, not a fault of this response.
constexpr std::array<std::string_view, 6> ProgressWords = {
    "Connection in process!", "Successfully connected to server!", "Connection closed!",
    "Chunked mode is detected!", "Last chunk was found!", "Connection successfully closed!",
};

// Both the frame and the words must match, so that response text which merely looks like a
// diagnostic stays a piece of the response. The result is a view into the given text.
std::optional<std::string_view> diagnosticWords(std::string_view text)
{
    constexpr std::string_view open = "\r\n *** ";
    constexpr std::string_view close = " ***\r\n";
    if (text.size() < open.size() + close.size() || text.substr(0, open.size()) != open
        || text.substr(text.size() - close.size()) != close)
        return std::nullopt;
    const std::string_view words = text.substr(open.size(), text.size() - open.size() - close.size());
    if (std::find(DiagnosticWords.begin(), DiagnosticWords.end(), words) != DiagnosticWords.end())
        return words;
    for (std::string_view start : DetailedWords) {
        if (words.substr(0, start.size()) == start)
            return words;
    }
    return std::nullopt;
}

bool isFailureCode(int code)
{
    return (code >= TELVANE_STATUS_HOST_NOT_FOUND && code <= TELVANE_STATUS_CHUNK_NOT_CLOSED)
        || code == TELVANE_STATUS_SECURE_FAILED || code == TELVANE_STATUS_TUNNEL_REFUSED
        || code == TELVANE_STATUS_INTERRUPTED;
}


bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// One step of chunked decoding at cursor, read the way the library reads a chunk-size line.
struct ChunkStep {
    // NeedMore leaves the cursor in place, so the same size line is read again when more bytes
    // have come. Last and Malformed end the decoding.
    enum class Kind { NeedMore, Data, Last, Malformed } kind = Kind::NeedMore;
    std::string_view data;
    std::size_t next = 0;
};

// With "5\r\nhello\r\n" at cursor 0 the size is 5, the data starts at 3, and the next size line is
// at 3 + 5 + 2 = 10.
ChunkStep readChunk(std::string_view raw, std::size_t cursor)
{
    using Kind = ChunkStep::Kind;
    // substr() would throw for a cursor past the end; a cursor exactly at the end gives an empty
    // line and so NeedMore.
    if (cursor > raw.size())
        return {Kind::Malformed, {}, 0};
    const std::string_view line = raw.substr(cursor);
    if (line.find("\r\n") == std::string_view::npos)
        return {};
    std::size_t i = 0;
    while (i < line.size() && isSpace(line[i]))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    // The prefix is skipped only when a hex digit follows. Otherwise the "0" is the number and the
    // "x" after it makes the line malformed.
    if (i + 2 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') && hexValue(line[i + 2]) >= 0)
        i += 2;
    std::int64_t size = 0;
    std::size_t digits = 0;
    for (; i < line.size() && hexValue(line[i]) >= 0; ++i, ++digits) {
        // The value stops growing once it is past INT32_MAX, so 64 bits cannot overflow, while the
        // loop still consumes the remaining digits to find their end.
        if (size <= INT32_MAX)
            size = size * 16 + hexValue(line[i]);
    }
    const std::size_t end = digits == 0 ? 0 : i;
    if (end >= line.size())
        return {};
    // A minus sign is tolerated only before zero: "-0" is still a last chunk, "-5" is malformed.
    if (size >= INT32_MAX || (negative && size > 0))
        return {Kind::Malformed, {}, 0};
    const char after = line[end];
    if (after != '\r' && after != ';' && after != ' ')
        return {Kind::Malformed, {}, 0};
    // The last chunk is accepted at its size line; trailers and the closing blank line are not
    // looked at.
    if (size == 0)
        return {Kind::Last, {}, 0};
    // The line end is searched again from the digits, because the white space skipped above may
    // include the CR LF found first.
    const std::size_t lineEnd = raw.find("\r\n", cursor + end);
    if (lineEnd == std::string_view::npos)
        return {};
    const std::size_t dataStart = lineEnd + 2;
    const auto dataSize = static_cast<std::size_t>(size);
    // The data and its closing CR LF must both be there before the chunk counts.
    if (raw.size() - dataStart < dataSize + 2)
        return {};
    if (raw.substr(dataStart + dataSize, 2) != "\r\n")
        return {Kind::Malformed, {}, 0};
    return {Kind::Data, raw.substr(dataStart, dataSize), dataStart + dataSize + 2};
}

/// The three-digit status of a status line "HTTP/1.x NNN ...", or -1.
int statusOf(std::string_view line)
{
    // In "HTTP/1.1 200 OK" the space is at 8 and the digits are at 9 to 11. A fourth digit, as in
    // "2000", is rejected below.
    if (line.substr(0, 7) != "HTTP/1.")
        return -1;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4)
        return -1;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        status = status * 10 + (line[i] - '0');
    }
    if (line.size() > space + 4 && line[space + 4] != ' ' && line[space + 4] != '\r')
        return -1;
    return status;
}

ResponseVerdict incomplete(std::string reason) { return {false, std::move(reason), {}}; }

} // namespace

void ResponseTrace::text(std::string_view text)
{
    if (!m_collecting)
        return;
    // This comes first because the held CR LF may complete a chunk, and the present text may be
    // the library's report of that very chunk.
    flushLineBreak();
    // Decoded chunks are compared before diagnostics; appending a report to m_raw would put the
    // same data there twice.
    if (!m_expectedChunks.empty() && text == m_expectedChunks.front()) {
        m_expectedChunks.pop_front();
        return;
    }
    if (const std::optional<std::string_view> words = diagnosticWords(text)) {
        const bool progress = std::find(ProgressWords.begin(), ProgressWords.end(), *words) != ProgressWords.end()
            || words->substr(0, DetailedWords[0].size()) == DetailedWords[0];
        if (m_problem.empty() && !progress)
            m_problem = *words;
        return;
    }
    // A lone CR LF is held back until another text or status code shows that it belongs to the
    // response.
    if (text == "\r\n") {
        m_pendingLineBreak = true;
        return;
    }
    appendPiece(text);
}

void ResponseTrace::status(int code)
{
    // A new connection drops all that was kept of the previous exchange, including its failure and
    // its expected chunks.
    if (code == TELVANE_STATUS_CONNECTED) {
        *this = ResponseTrace();
        m_collecting = true;
        return;
    }
    if (!m_collecting)
        return;
    flushLineBreak();
    if (code == TELVANE_STATUS_CHUNKED && !m_libraryChunked) {
        // The library decodes from the end of the first head and reports each chunk after the piece it completes.
        const std::size_t headEnd = m_raw.find(HeadEnd);
        m_libraryChunked = headEnd != std::string::npos;
        m_chunkCursor = headEnd + HeadEnd.size();
        queueDecodedChunks();
    }
    if (isFailureCode(code) && m_failureCode == 0)
        m_failureCode = code;
}

void ResponseTrace::flushLineBreak()
{
    if (m_pendingLineBreak) {
        m_pendingLineBreak = false;
        appendPiece("\r\n");
    }
}

void ResponseTrace::appendPiece(std::string_view piece)
{
    m_raw.append(piece);
    if (m_libraryChunked)
        queueDecodedChunks();
}

void ResponseTrace::queueDecodedChunks()
{
    // One piece may complete several chunks, so decoding goes on until bytes run short or the
    // chunks end.
    while (!m_chunksEnded) {
        const ChunkStep step = readChunk(m_raw, m_chunkCursor);
        if (step.kind != ChunkStep::Kind::Data) {
            m_chunksEnded = step.kind != ChunkStep::Kind::NeedMore;
            return;
        }
        // The chunk is copied, because step.data points into m_raw, which may move when the next
        // piece is appended.
        m_expectedChunks.emplace_back(step.data);
        m_chunkCursor = step.next;
    }
}

ResponseVerdict ResponseTrace::verdict() const
{
    // The failure code decides and the words only explain: a diagnostic kept without such a code
    // does not make the response incomplete.
    if (m_failureCode != 0) {
        std::string reason = m_problem.empty() ? "the exchange failed with code " + std::to_string(m_failureCode)
                                               : m_problem;
        return incomplete(std::move(reason));
    }
    const std::string_view raw = m_raw;
    std::size_t headStart = 0;
    std::size_t headEnd = 0;
    int status = -1;
    // Interim heads are skipped here. After "HTTP/1.1 100 Continue" and its blank line, headStart
    // moves to 25 and the next head is read; a status of -1 also leaves the loop.
    for (;;) {
        headEnd = raw.find(HeadEnd, headStart);
        if (headEnd == std::string_view::npos)
            return incomplete("the head did not end");
        const std::string_view statusLine = raw.substr(headStart, raw.find("\r\n", headStart) - headStart);
        status = statusOf(statusLine);
        if (status < 100 || status > 199)
            break;
        headStart = headEnd + HeadEnd.size();
    }
    if (status < 0)
        return incomplete("the answer has no HTTP status line");
    if (status != 200)
        return incomplete("status " + std::to_string(status) + ", not 200");

    const std::string_view head = raw.substr(headStart, headEnd - headStart);
    const std::size_t bodyStart = headEnd + HeadEnd.size();
    ResponseVerdict verdict;
    // Chunked coding takes precedence over a Content-Length; with neither, whatever arrived counts
    // as the body.
    if (const std::optional<std::string_view> codings = telvane::headerValue(head, "Transfer-Encoding");
        codings && telvane::endsWithChunked(*codings)) {
        for (std::size_t cursor = bodyStart;;) {
            const ChunkStep step = readChunk(raw, cursor);
            // All pieces are in by now, so NeedMore means that the body was cut short.
            if (step.kind == ChunkStep::Kind::NeedMore)
                return incomplete("the chunked body has no last chunk");
            if (step.kind == ChunkStep::Kind::Malformed)
                return incomplete("the chunked body is malformed");
            if (step.kind == ChunkStep::Kind::Last)
                break;
            verdict.body.append(step.data);
            cursor = step.next;
        }
    } else if (const std::optional<std::string_view> length = telvane::headerValue(head, "Content-Length")) {
        std::uint64_t announced = 0;
        const std::string_view digits = length->substr(0, length->find_first_of(" \t"));
        // At most 12 digits are accepted, which keeps the sum below far from overflowing 64 bits.
        if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return incomplete("the Content-Length is unreadable");
        for (char c : digits)
            announced = announced * 10 + static_cast<std::uint64_t>(c - '0');
        // With 120 bytes announced and 100 arrived, the reason reads "the body ended after 100 of
        // 120 bytes". A CR LF still held back is not in raw and is not counted.
        const std::size_t arrived = raw.size() - bodyStart;
        if (arrived < announced)
            return incomplete("the body ended after " + std::to_string(arrived) + " of " + std::to_string(announced)
                              + " bytes");
        if (arrived > announced)
            return incomplete("the body is longer than the " + std::to_string(announced) + " bytes announced");
        verdict.body = raw.substr(bodyStart);
    } else {
        verdict.body = raw.substr(bodyStart);
    }
    verdict.complete = true;
    return verdict;
}
