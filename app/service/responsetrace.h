// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <string>
#include <string_view>

/// Whether an exchange's response arrived whole, and its body.
struct ResponseVerdict {
    bool complete = false;
    std::string reason; ///< why it is not complete, in words for the brief log
    std::string body;   ///< the body, decoded when it came in chunks
};

/**
 * The response of one exchange, rebuilt from the library's notifications: the
 * received pieces (every text after "connected" that is not one of the
 * library's diagnostics or a chunk it decoded from them) and the status codes.
 * It judges the response by its own reading of the head and of the framing,
 * so an answer the library delivered from a response cut short is not taken
 * as a whole one.
 *
 * Feed it every notification in order; ask verdict() when the answer arrives.
 */
class ResponseTrace {
public:
    void text(std::string_view text);
    void status(int code);

    /**
     * Complete only when no failure code (7 to 17, 19, 20, 300) came, the head ended
     * with status 200 (after any 1xx interim heads), and the body is whole:
     * all Content-Length bytes, the last chunk, or until the close.
     */
    ResponseVerdict verdict() const;

private:
    void appendPiece(std::string_view piece);
    void flushLineBreak();
    void queueDecodedChunks();

    bool m_collecting = false;      ///< "connected" came: texts are pieces of the response
    bool m_pendingLineBreak = false; ///< a lone CR LF: the finish's own, unless more follows
    std::string m_raw;              ///< the response as received
    bool m_libraryChunked = false;  ///< the library decodes chunks and reports each
    std::size_t m_chunkCursor = 0;  ///< the next chunk-size line the library reads
    bool m_chunksEnded = false;
    std::deque<std::string> m_expectedChunks; ///< decoded chunks the library is about to report
    int m_failureCode = 0;
    std::string m_problem; ///< the first diagnostic of a failure
};
