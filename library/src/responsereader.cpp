// SPDX-License-Identifier: GPL-3.0-or-later
#include "responsereader.h"

#include "extraction.h"
#include "numbers.h"

#include <telvane/httphead.h>

#include <algorithm>
#include <optional>

namespace telvane {

namespace {

// The blank line that ends a response head. The 4 added to m_headerEnd in acceptHead is the length
// of this text, so the two must change together.
constexpr std::string_view HeadEnd = "\r\n\r\n";

// Puts a space in place of each NUL and keeps the length, so counts against Content-Length and
// chunk offsets still match the bytes that arrived.
std::string withoutNuls(std::string_view piece)
{
    std::string text(piece);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}


} // namespace

ResponseReader::ResponseReader(NotificationSink &sink, const std::atomic<bool> &stopRequested,
                               std::size_t responseCap)
    : m_sink(sink), m_stopRequested(stopRequested), m_responseCap(responseCap)
{
}

// The qualified name is needed: inside the class, this member hides the free function it calls.
void ResponseReader::diagnostic(std::string_view words) { m_sink.text(telvane::diagnostic(words)); }

// Loops until a receive is needed or the phase is Over. The order matters: a body that is already
// complete is finished before the stop flag is read, so a late stop does not turn a full answer
// into an interrupted one. Each branch that ends the exchange sets Over, and the loop condition
// then returns false.
bool ResponseReader::wantsPiece()
{
    while (m_phase != Phase::Over) {
        if (m_phase == Phase::Body && m_framing == FramingMode::ByLength && m_contentLength >= 0
            && static_cast<std::int64_t>(m_count) >= m_contentLength) {
            finish();
            continue;
        }
        if (m_stopRequested.load(std::memory_order_acquire)) {
            interrupted();
            continue;
        }
        // One piece can hold several chunks, so they are decoded one per turn, with the stop flag
        // read again between them, before more is received.
        if (m_phase == Phase::Body && m_framing == FramingMode::Chunked
            && decodeChunk() == Decoded::Progress)
            continue;
        // The cap covers the head as well as the body. It is tested after decoding, so a response
        // whose last chunk arrives exactly at the cap still finishes normally.
        if (m_received >= m_responseCap) {
            diagnostic(words::TooLarge);
            receiveFailed();
            continue;
        }
        return true;
    }
    return false;
}

// With a cap of 5000 and 4096 bytes received, the limit is min(2048, 904) = 904. The inner min
// keeps the unsigned subtraction from wrapping when more than the cap has been received; the limit
// is then 0.
std::size_t ResponseReader::pieceLimit() const
{
    return std::min(PieceSize, m_responseCap - std::min(m_received, m_responseCap));
}

void ResponseReader::received(std::string_view piece)
{
    if (m_phase == Phase::Over || piece.empty())
        return;
    m_received += piece.size();
    const std::string text = withoutNuls(piece);

    if (m_phase == Phase::Head) {
        report(text);
        m_head += text;
        if (m_head.find(HeadEnd) == std::string::npos)
            return;
        // The check runs on the whole text gathered so far. After Interim the phase stays Head and
        // m_head is kept, so the next piece repeats the check on the longer text.
        switch (checkStatus()) {
        case StatusResult::Interim:
            break;
        case StatusResult::Failed:
            // checkStatus has already sent its own code from 1 to 4, so the sink sees, for
            // example, 4, 12, 18.
            fail(words::UnsupportedStatus, 12);
            break;
        case StatusResult::Accepted:
            acceptHead();
            break;
        }
        return;
    }

    switch (m_framing) {
    case FramingMode::UntilClose:
        m_body += text;
        report(text);
        break;
    case FramingMode::ByLength:
        m_count += text.size();
        // Tested before the piece is stored or reported. With a length of 10 and 8 bytes counted,
        // a piece of 4 makes 12, so the exchange fails with code 14 and no answer is sent.
        if (m_contentLength >= 0 && static_cast<std::int64_t>(m_count) > m_contentLength) {
            fail(words::ExceedsLength, 14);
            return;
        }
        m_body += text;
        report(text);
        break;
    case FramingMode::Chunked:
        // Only gathers the raw text; the next wantsPiece call decodes it.
        m_head += text;
        report(text);
        break;
    }
}

void ResponseReader::peerClosed()
{
    if (m_phase == Phase::Head) {
        startBody(4);
        return;
    }
    if (m_phase == Phase::Body)
        finish();
}

void ResponseReader::receiveFailed()
{
    if (m_phase == Phase::Over)
        return;
    diagnostic(words::CannotReceive);
    if (m_phase == Phase::Head) {
        diagnostic(words::ConnectionClosed);
        m_sink.status(11);
        m_sink.status(18);
        m_phase = Phase::Over;
        return;
    }
    // The finish still delivers the answer read so far, so code 18 is left to
    // it: receivers take 18 as the exchange's last notification.
    if (m_framing == FramingMode::UntilClose)
        diagnostic(words::ConnectionClosed);
    m_sink.status(11);
    finish();
}

// Sends 300 and then takes the path of a failed receive, so the codes are 300, 11, 18. In the body
// phase, the answer read so far goes out between 11 and 18.
void ResponseReader::interrupted()
{
    if (m_phase == Phase::Over)
        return;
    diagnostic(words::Interrupted);
    m_sink.status(300);
    receiveFailed();
}

// Reads the status from the text between the first two spaces. In "HTTP/1.1 404 Not Found" they
// stand at 8 and 12, so the three characters from 9 give 404, which is reported with code 4.
ResponseReader::StatusResult ResponseReader::checkStatus()
{
    if (m_head.find("HTTP/1.") == std::string::npos) {
        diagnostic(words::NoHttpHead);
        m_sink.status(1);
        return StatusResult::Failed;
    }
    std::string_view statusText;
    const std::size_t space = m_head.find(' ');
    if (space != std::string::npos) {
        const std::size_t next = m_head.find(' ', space + 1);
        statusText = std::string_view(m_head).substr(
            space + 1, next == std::string::npos ? std::string::npos : next - space - 1);
    }
    const ParsedNumber number = readNumber(statusText, 10);
    std::int32_t status = number.value;
    if (status == 100 && m_head.find("200 OK") != std::string::npos)
        status = 200;
    if (number.overflowed()) {
        diagnostic(words::StatusOverflow);
        m_sink.status(2);
        return StatusResult::Failed;
    }
    // Also catches a head without a space, where statusText is still empty.
    if (statusText.size() < 3) {
        diagnostic(words::StatusUnreadable);
        m_sink.status(3);
        return StatusResult::Failed;
    }
    if (status == 100)
        return StatusResult::Interim;
    if (status == 200)
        return StatusResult::Accepted;
    diagnostic(words::StatusNotOk);
    m_sink.status(4);
    return StatusResult::Failed;
}

// Picks the framing. Transfer-Encoding is read last, so chunked framing wins when both headers are
// present, but a Content-Length that overflows fails the exchange before that header is looked at.
void ResponseReader::acceptHead()
{
    m_headerEnd = m_head.find(HeadEnd);
    const std::string_view head = std::string_view(m_head).substr(0, m_headerEnd);
    if (const std::optional<std::string_view> value = headerValue(head, "Content-Length")) {
        const std::size_t end = value->find_first_of(" \t");
        const ParsedNumber length = readNumber(value->substr(0, end), 10);
        if (length.overflowed()) {
            fail(words::InvalidLength, 13);
            return;
        }
        m_contentLength = length.value;
        m_framing = FramingMode::ByLength;
    }
    if (const std::optional<std::string_view> value = headerValue(head, "Transfer-Encoding");
        value && endsWithChunked(*value)) {
        diagnostic(words::ChunkedMode);
        m_sink.status(100);
        m_framing = FramingMode::Chunked;
    }
    startBody(m_headerEnd + 4);
}

// Takes over the bytes that arrived together with the head. Chunked framing leaves them in m_head,
// because m_cursor is an offset into that string; the other framings copy them to m_body and count
// them.
void ResponseReader::startBody(std::size_t bodyStart)
{
    m_phase = Phase::Body;
    if (m_framing == FramingMode::Chunked) {
        m_cursor = bodyStart;
        return;
    }
    // substr throws when its start lies past the end, so a shorter m_head leaves the body empty.
    if (bodyStart < m_head.size())
        m_body = m_head.substr(bodyStart);
    m_count = m_body.size();
}

// Decodes at most one chunk. For "5\r\nhello\r\n" at cursor 0, the line ends at 1, the data starts
// at 3, and the cursor moves to 10. NeedMore leaves the cursor alone, so the same chunk is parsed
// again from its size line once more text is there. Failures and the last chunk return Progress
// too, with the phase set to Over.
ResponseReader::Decoded ResponseReader::decodeChunk()
{
    const std::string_view raw = m_head;
    if (raw.find("\r\n", m_cursor) == std::string_view::npos)
        return Decoded::NeedMore;
    const std::string_view line = raw.substr(m_cursor);
    const ParsedNumber size = readNumber(line, 16);
    if (size.end >= line.size())
        return Decoded::NeedMore;
    if (size.overflowed()) {
        fail(words::ChunkSizeOverflow, 15);
        return Decoded::Progress;
    }
    const char after = line[size.end];
    // A semicolon or space may follow the size, and the rest of the line is skipped. A negative
    // size must stop here, because the cast to size_t below would make it huge.
    if ((after != '\r' && after != ';' && after != ' ') || size.value < 0) {
        fail(words::BadChunkSize, 16);
        return Decoded::Progress;
    }
    if (size.value == 0) {
        diagnostic(words::LastChunk);
        m_sink.status(101);
        finish();
        return Decoded::Progress;
    }
    const std::size_t lineEnd = raw.find("\r\n", m_cursor + size.end);
    if (lineEnd == std::string_view::npos)
        return Decoded::NeedMore;
    const std::size_t dataStart = lineEnd + 2;
    const auto dataSize = static_cast<std::size_t>(size.value);
    // The 2 is for the line break that closes the data. The subtraction cannot wrap, since the
    // line break found at lineEnd lies inside raw.
    if (raw.size() - dataStart < dataSize + 2)
        return Decoded::NeedMore;
    if (raw.substr(dataStart + dataSize, 2) != "\r\n") {
        fail(words::ChunkNotClosed, 17);
        return Decoded::Progress;
    }
    const std::string data(raw.substr(dataStart, dataSize));
    m_body += data;
    report(data);
    m_cursor = dataStart + dataSize + 2;
    return Decoded::Progress;
}

// Ends the exchange without an answer: what m_body holds is dropped, unlike in finish.
void ResponseReader::fail(std::string_view failure, int code)
{
    diagnostic(failure);
    diagnostic(words::ConnectionClosed);
    m_sink.status(code);
    m_sink.status(18);
    m_phase = Phase::Over;
}

// Also runs after a failed receive in the body phase, so m_body may be only part of the response.
// Code 18 has to stay the last notification.
void ResponseReader::finish()
{
    m_sink.text("\r\n");
    m_sink.answer(extractAnswer(m_body));
    diagnostic(words::ClosedNormally);
    m_sink.status(18);
    m_phase = Phase::Over;
}

} // namespace telvane
