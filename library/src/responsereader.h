// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one HTTP response from the pieces the connection delivers: the head
// and its status check, the body framed by Content-Length, by chunked coding
// or by the close of the connection, and the finish that sends the answer.
// It never touches a socket, so it can be fed any sequence of pieces.
//
// Driving loop:
//     while (reader.wantsPiece()) {
//         receive at most reader.pieceLimit() bytes, then one of
//         received(piece) / peerClosed() / receiveFailed() / interrupted()
//     }
#ifndef TELVANE_RESPONSEREADER_H
#define TELVANE_RESPONSEREADER_H

#include "notifications.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telvane {

enum class FramingMode { UntilClose, ByLength, Chunked };

inline constexpr std::size_t PieceSize = 2048;
inline constexpr std::size_t ResponseCap = 1 << 20;

class ResponseReader {
public:
    ResponseReader(NotificationSink &sink, const std::atomic<bool> &stopRequested,
                   std::size_t responseCap = ResponseCap);

    // Runs the stop test and decodes what has arrived. True when the next step
    // is a receive; false once the exchange is over.
    bool wantsPiece();
    std::size_t pieceLimit() const;

    void received(std::string_view piece);
    void peerClosed();
    void receiveFailed();
    // A stop noticed while waiting in a receive.
    void interrupted();

    bool isOver() const { return m_phase == Phase::Over; }
    FramingMode framing() const { return m_framing; }

private:
    enum class Phase { Head, Body, Over };
    enum class Decoded { NeedMore, Progress };
    enum class StatusResult { Interim, Accepted, Failed };

    StatusResult checkStatus();
    void acceptHead();
    void startBody(std::size_t bodyStart);
    Decoded decodeChunk();
    void fail(std::string_view words, int code);
    void finish();
    void report(const std::string &text) { m_sink.text(text); }
    void diagnostic(std::string_view words);

    NotificationSink &m_sink;
    const std::atomic<bool> &m_stopRequested;
    const std::size_t m_responseCap;

    Phase m_phase = Phase::Head;
    FramingMode m_framing = FramingMode::UntilClose;
    std::size_t m_received = 0;
    std::string m_head;      // the head text; in chunked framing it goes on as the raw text
    std::size_t m_headerEnd = 0;
    std::int64_t m_contentLength = -1;
    std::size_t m_count = 0; // body bytes counted against Content-Length
    std::size_t m_cursor = 0; // next chunk-size line in the raw text
    std::string m_body;
};

} // namespace telvane

#endif
