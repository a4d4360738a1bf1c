// SPDX-License-Identifier: GPL-3.0-or-later
// A raw HTTP peer for tests: listens on 127.0.0.1 (port 0, the OS picks),
// accepts connections one after the other and plays a script of reads,
// sends, waits and a close on each, recording every byte the client sends.
//
//     ScriptedPeer peer(ScriptedPeer::Script()
//                           .awaitRequest()
//                           .send("HTTP/1.1 200 OK\r\n")
//                           .awaitRelease()      // until the test calls release()
//                           .send("\r\nbody")
//                           .close());
//
// The connection is closed when the script ends, if the script has not done
// so itself. A peer made with one script serves one connection; one made with
// a list serves connection i with script i and every later connection with
// a last script, as a service that misbehaves a few times and then recovers.
#ifndef TARVIK_TESTS_SUPPORT_SCRIPTEDPEER_H
#define TARVIK_TESTS_SUPPORT_SCRIPTEDPEER_H

#include "loopbacklistener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvik::test {

class ScriptedPeer {
public:
    class Script {
    public:
        // Reads one whole request: the head and as many body bytes as its
        // Content-Length announces (or until the client closes).
        Script &awaitRequest();
        Script &send(std::string bytes);
        // Waits until the test calls release() (or the peer is destroyed).
        Script &awaitRelease();
        Script &pause(std::chrono::milliseconds duration);
        // Reads until the client closes its side.
        Script &awaitClientClose();
        // An orderly close (FIN).
        Script &close();
        // An abortive close: the client sees a reset.
        Script &reset();

    private:
        friend class ScriptedPeer;
        enum class Kind { AwaitRequest, Send, AwaitRelease, Pause, AwaitClientClose, Close, Reset };
        struct Step {
            Kind kind;
            std::string bytes;
            std::chrono::milliseconds duration{0};
        };
        std::vector<Step> m_steps;
    };

    explicit ScriptedPeer(Script script);
    ScriptedPeer(std::vector<Script> scripts, Script everyLaterConnection);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    std::uint16_t port() const { return m_listening.port(); }
    // "127.0.0.1:<port>"
    std::string hostPort() const;

    // Every byte the client has sent so far.
    std::string received() const;
    // Waits until an awaitRequest step has read its whole request.
    bool waitForRequest(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Whole requests read so far, over every connection.
    int requests() const;
    // Waits until the script (with a list: every script of the list) has run to its end.
    bool waitUntilDone(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    int connectionsAccepted() const;

    // Lets one awaitRelease step go on.
    void release();
    // Releases the step the script waits in when reported equals the bytes it
    // sent last (NUL bytes count as spaces, as the library reports pieces).
    // Lets a receiver split the stream exactly: the next piece is sent only
    // once the previous one has been seen.
    bool releaseIfLastSent(std::string_view reported);

private:
    ScriptedPeer(std::vector<Script> scripts, std::optional<Script> everyLaterConnection);
    void run();
    void play(int fd, const Script &script);
    bool readSome(int fd); // false once the client has closed or failed

    std::vector<Script> m_scripts;
    std::optional<Script> m_everyLaterConnection;
    LoopbackListener m_listening{"ScriptedPeer", 8};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_received;
    std::string m_lastSent;
    bool m_lastSentReleased = true;
    int m_releases = 0;
    int m_requests = 0;
    int m_connections = 0;
    bool m_done = false;
    bool m_stopping = false;
};

} // namespace tarvik::test

#endif
