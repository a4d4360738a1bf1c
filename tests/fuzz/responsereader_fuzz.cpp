// SPDX-License-Identifier: GPL-3.0-or-later
// The response reader and the answer extraction, fed a scripted sequence of
// receives without a socket. The input is the pieces the peer sends, divided
// by the byte 0x1E; a piece that is one of these single bytes is an event
// instead:
//   0x04  the peer closes (a receive of zero bytes)
//   0x15  a receive fails
//   0x18  a stop is requested before the next receive
//   0x1A  a stop wakes the receive that waits
// When the script runs out, the peer closes. A piece longer than the reader
// takes is cut into receives of pieceLimit().
#include "fuzzcheck.h"
#include "notifications.h"
#include "responsereader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace telvane;

// A small cap, so that inputs of a few kilobytes reach the too-large path.
constexpr std::size_t FuzzCap = 3000;

struct Notification {
    enum Kind { Text, Status, Answer } kind;
    std::string text;
    int code = 0;
};

class RecordingSink final : public NotificationSink {
public:
    void text(const std::string &text) override { seen.push_back({Notification::Text, text, 0}); }
    void status(int code) override { seen.push_back({Notification::Status, {}, code}); }
    void answer(const std::string &answer) override { seen.push_back({Notification::Answer, answer, 0}); }
    std::vector<Notification> seen;
};

std::vector<std::string_view> split(std::string_view input)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = input.find('\x1e');
        pieces.push_back(input.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        input.remove_prefix(at + 1);
    }
}

bool isStatus(const Notification &n, int code)
{
    return n.kind == Notification::Status && n.code == code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::string_view> script =
        split(std::string_view(reinterpret_cast<const char *>(data), size));

    RecordingSink sink;
    std::atomic<bool> stop{false};
    ResponseReader reader(sink, stop, FuzzCap);

    std::size_t next = 0;
    std::string_view pending;
    std::size_t received = 0;
    std::size_t steps = 0;
    while (reader.wantsPiece()) {
        // Every step takes input or closes; a reader that keeps asking after
        // the peer has closed twice would hang on a real socket.
        FUZZ_CHECK(++steps <= size + 4);
        // After a stop no further receive is made.
        FUZZ_CHECK(!stop.load());
        const std::size_t limit = reader.pieceLimit();
        FUZZ_CHECK(limit > 0 && limit <= PieceSize);
        if (pending.empty() && next < script.size())
            pending = script[next++];
        if (pending.empty()) {
            reader.peerClosed();
            continue;
        }
        if (pending.size() == 1) {
            const char event = pending[0];
            if (event == '\x04' || event == '\x15' || event == '\x18' || event == '\x1a') {
                pending = {};
                if (event == '\x04')
                    reader.peerClosed();
                else if (event == '\x15')
                    reader.receiveFailed();
                else if (event == '\x18')
                    stop = true;
                else {
                    stop = true;
                    reader.interrupted();
                }
                continue;
            }
        }
        const std::string_view piece = pending.substr(0, limit);
        pending.remove_prefix(piece.size());
        received += piece.size();
        reader.received(piece);
    }

    FUZZ_CHECK(reader.isOver());
    FUZZ_CHECK(received <= FuzzCap);
    const std::vector<Notification> &seen = sink.seen;
    // Code 18 is the last notification of every exchange that got as far as
    // a response, and no other notification is 18.
    FUZZ_CHECK(!seen.empty() && isStatus(seen.back(), 18));
    FUZZ_CHECK(std::count_if(seen.begin(), seen.end(), [](const Notification &n) { return isStatus(n, 18); }) == 1);

    std::size_t answers = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].kind != Notification::Answer)
            continue;
        ++answers;
        // An answer only comes from the finish: "\r\n", answer, closed normally, 18.
        FUZZ_CHECK(i >= 1 && seen[i - 1].kind == Notification::Text && seen[i - 1].text == "\r\n");
        FUZZ_CHECK(i + 3 == seen.size());
        FUZZ_CHECK(seen[i + 1].text == diagnostic(words::ClosedNormally));
        // Extraction never yields more than the response held.
        FUZZ_CHECK(seen[i].text.size() <= received);
    }
    FUZZ_CHECK(answers <= 1);
    return 0;
}
