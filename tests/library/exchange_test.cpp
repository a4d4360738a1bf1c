// SPDX-License-Identifier: GPL-3.0-or-later
// The library's exchanges over real loopback sockets: a scripted peer, a
// real tinyproxy, and the library's own worker thread.
#include "library.h"
#include "responsereader.h"
#include <telvane/telvane.h>

#include "freeport.h"
#include "notificationrecorder.h"
#include "recordingsink.h"
#include "responsecases.h"
#include "scopedenvironment.h"
#include "scriptedpeer.h"
#include "tinyproxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace tarvik::test;
using telvane::Library;

// Once a connection is made, the tests expect these two entries right after the request text, so
// the expected sequences put this pair first. Several hooks also use its code 200 as the moment
// when the socket is open but nothing has been sent yet.
const std::vector<std::string> Connected = {diagnosticEntry("Successfully connected to server!"),
                                            statusEntry(200)};

// The prefix is five characters long; the hook that calls substr(5) on such an entry relies on
// exactly that length.
bool isText(const std::string &entry) { return entry.rfind("text:", 0) == 0; }

// A complete response: the length in the head is taken from the wrapped body, not from the bare
// answer, so the reader finds the end without waiting for the peer to close.
std::string answeringResponse(const std::string &answer)
{
    const std::string body = soapBody(answer);
    return headWithLength(body.size()) + body;
}

// A listener whose one-place queue is already taken by a connection it never
// accepts, so a further connect waits without an answer.
class FullListener {
public:
    // The order matters: bind with port 0 lets the kernel pick a free port, getsockname then
    // overwrites address with the chosen one, and only then can the filler connect to it. That
    // connect blocks until it is established, so the queue is taken before the constructor
    // returns.
    FullListener()
    {
        // SOCK_CLOEXEC keeps the descriptor out of any program started by exec, which could
        // otherwise hold the port open after the destructor.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    ~FullListener()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    int m_filler = -1;
    std::uint16_t m_port = 0;
};

// Turns a case into the peer's side of the exchange. Every piece is followed by a wait for
// release, the last one too, so the close or reset comes only after that piece has been reported;
// an early reset could make the receiver lose data it has not read yet.
ScriptedPeer::Script scriptFor(const ResponseCase &c)
{
    ScriptedPeer::Script script;
    script.awaitRequest();
    // A negative stopAfter means no stop, so all pieces go out. With stopAfter 1 and three pieces
    // only the first is sent; with 0 none is. The loop indexes pieces unchecked, so stopAfter must
    // not exceed their number.
    const std::size_t sent = c.stopAfter >= 0 ? static_cast<std::size_t>(c.stopAfter) : c.pieces.size();
    for (std::size_t i = 0; i < sent; ++i)
        script.send(c.pieces[i]).awaitRelease();
    // A stopped case ignores c.end: there the library has to close the connection, and the peer
    // only waits for that.
    if (c.stopAfter >= 0)
        script.awaitClientClose();
    else if (c.end == PeerEnd::Close)
        script.close();
    else
        script.reset();
    return script;
}

class ResponseOverSocket : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseOverSocket, sendsTheWholeNotificationSequence)
{
    const ResponseCase &c = GetParam();
    ScriptedPeer peer(scriptFor(c));
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    // Locals are destroyed in reverse order, so the library goes first, while the recorder whose
    // window it was given and the peer still exist. Keep the recorder declared before the library.
    NotificationRecorder recorder;
    Library library;
    library.initInstance(recorder.window());
    // Each piece is sent only once the previous one has been reported, so the
    // pieces arrive exactly as scripted; a stop is asked for where the case says.
    int reported = 0;
    // With stopAfter 0 the break comes at code 200, before any piece. Otherwise the order of the
    // && terms matters: the request is a text entry too, and reported may grow only when
    // releaseIfLastSent accepts the text. With stopAfter 2 the second accepted piece triggers the
    // break; a negative stopAfter never equals the count.
    recorder.setHook([&](const std::string &entry) {
        if (c.stopAfter == 0 && entry == statusEntry(200)) {
            EXPECT_EQ(library.breakExchange(), 0);
        }
        if (isText(entry) && peer.releaseIfLastSent(entry.substr(5)) && ++reported == c.stopAfter) {
            EXPECT_EQ(library.breakExchange(), 0);
        }
    });

    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();

    const std::vector<std::string> entries = recorder.entries();
    ASSERT_FALSE(entries.empty());
    ASSERT_TRUE(peer.waitForRequest());
    // The first notification carries the request exactly as it went over the wire, so it is
    // compared with the bytes the peer received and not with a fixed text.
    EXPECT_EQ(entries.front(), textEntry(peer.received()));
    EXPECT_EQ(recorder.entriesAfterRequest(), concat({Connected, c.expected}));
}

INSTANTIATE_TEST_SUITE_P(Responses, ResponseOverSocket, ::testing::ValuesIn(responseCases()),
                         [](const auto &info) { return info.param.name; });

// The recorder is a member of the fixture, so it outlives every Library that a test body creates
// and binds to it.
class Exchange : public ::testing::Test {
protected:
    void bind(Library &library) { library.initInstance(recorder.window()); }

    NotificationRecorder recorder;
};

TEST_F(Exchange, endsAtAHostNameThatCannotBeResolved)
{
    // A label longer than DNS allows fails without asking any server.
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, std::string(64, 'a') + ".invalid");
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    // The whole list is compared, so this also shows that a failure before the connection ends
    // with its own code: neither the Connected pair nor a final 18 appears.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Given host is not found!"), statusEntry(7)}));
}

TEST_F(Exchange, endsWhenNoSocketCanBeCreated)
{
    ClosedPort closed;
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, closed.hostPort());
    Library library;
    bind(library);
    // A first exchange lets the process (and a sanitizer's run-time) set up
    // whatever it sets up once, so that under the descriptor limit below the
    // worker's socket is the first descriptor the process cannot get.
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    // The first exchange has its own entries in the recorder; this count separates them from those
    // of the second.
    const std::size_t firstExchange = recorder.entries().size();

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor number, and closing it makes that number free again.
    // A soft limit of the same value then rules it out: if dup gives 5, a limit of 5 allows only 0
    // to 4, which are all in use. Descriptor 0 must be open for this to work.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The result is only stored here and checked after the old limit is back. An assertion that
    // left the test at this point would keep the tight limit for the rest of the process, and
    // later tests could open nothing.
    const int taken = library.getQSLRoute("DL1ABC");
    library.waitUntilIdle();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);

    ASSERT_EQ(taken, 0);
    const std::vector<std::string> entries = recorder.entries();
    // Three new entries: the request text, the diagnostic and the code. Only the last two are
    // compared below.
    ASSERT_EQ(entries.size(), firstExchange + 3);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()),
              (std::vector<std::string>{diagnosticEntry("Cannot create socket!"), statusEntry(8)}));
}

TEST_F(Exchange, endsWhenTheConnectionIsRefused)
{
    // Nothing listens on this port, so loopback refuses the connect at once and no time limit is
    // involved.
    ClosedPort closed;
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, closed.hostPort());
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Cannot connect to server!"), statusEntry(9)}));
}

TEST_F(Exchange, doesNotConnectToAPortBeyond65535)
{
    // Cut to 16 bits, the port would wrap around to the listening peer's.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close());
    // If the peer listens on 40000, the setting says 105536, whose low 16 bits are 40000 again.
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, "127.0.0.1:" + std::to_string(65536 + peer.port()));
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Cannot connect to server!"), statusEntry(9)}));
    // The code 9 above could also come from some other failed connect; the count shows that the
    // listening peer was never reached.
    EXPECT_EQ(peer.connectionsAccepted(), 0);
}

TEST_F(Exchange, endsWhenTheRequestCannotBeSent)
{
    // The peer resets without reading anything, and only when released, so the test decides the
    // moment.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRelease().reset());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    // The worker sends right after reporting the connection; by then the peer
    // has reset it.
    recorder.setHook([&](const std::string &entry) {
        // The hook holds up the worker inside the notification of code 200. Waiting until the
        // script is done makes sure the reset has happened before the worker goes on to send.
        // ASSERT_TRUE is allowed here because the lambda returns void.
        if (entry == statusEntry(200)) {
            peer.release();
            ASSERT_TRUE(peer.waitUntilDone());
        }
    });
    ASSERT_EQ(library.validateUser("N0CALL", "secret"), 0);
    library.waitUntilIdle();
    EXPECT_EQ(recorder.entriesAfterRequest(),
              concat({Connected, {diagnosticEntry("Cannot send packet to server!"), statusEntry(10)}}));
}

TEST_F(Exchange, refusesARequestWhileOneRunsWithoutDisturbingIt)
{
    const std::string response = answeringResponse("OK: route via bureau");
    // The wait for release after the request keeps the first exchange open for as long as the test
    // needs it to be busy.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitRelease().send(response).close());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    // Without this wait the second call could come before the Connected entries, and the order
    // expected at the end would not be fixed.
    ASSERT_TRUE(peer.waitForRequest());
    const std::string sent = peer.received();

    // A busy refusal still returns 0; it shows only in the notifications. They are already
    // recorded when the call returns, which is why the last two entries can be checked without
    // waiting.
    ASSERT_EQ(library.verifyQSO("N0CALL", "W1AW", "20240131", "20M", "CW"), 0);
    const std::vector<std::string> busy = {diagnosticEntry("Connection in process!"), statusEntry(5)};
    const std::vector<std::string> soFar = recorder.entriesAfterRequest();
    ASSERT_GE(soFar.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(soFar.end() - 2, soFar.end()), busy);
    // Refused arguments are refused with -1 even while busy, and send nothing.
    EXPECT_EQ(library.verifyQSO("N0", "W1AW", "20240131", "20M", "CW"), -1);

    peer.release();
    library.waitUntilIdle();
    // The refusal sits between the connection and the response, and everything around it is what
    // an undisturbed exchange reports.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              concat({Connected, busy, {textEntry(response)}, normalEnd("OK: route via bureau")}));
    EXPECT_EQ(peer.received(), sent);
    EXPECT_EQ(peer.connectionsAccepted(), 1);
}

TEST_F(Exchange, staysBusyUntilItsLastNotificationHasBeenHandled)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    // This request is made on the worker's own thread, from inside the handler of the last
    // notification. Its refusal runs through the same hook again, but with other entries than 18,
    // so the hook does not recurse further.
    recorder.setHook([&](const std::string &entry) {
        if (entry == statusEntry(18)) {
            EXPECT_EQ(library.getQSLRoute("W1AW"), 0);
        }
    });
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    const std::vector<std::string> entries = recorder.entries();
    EXPECT_EQ(std::vector<std::string>(entries.end() - 3, entries.end()),
              (std::vector<std::string>{statusEntry(18), diagnosticEntry("Connection in process!"),
                                        statusEntry(5)}));
    EXPECT_EQ(peer.connectionsAccepted(), 1);
}

// A request made on another thread than the worker's while the exchange
// before it hands over its last notification: once that notification has
// been taken in, the worker only ends, and the request waits for that end
// instead of being refused. Only the handler of that notification itself
// (which the worker waits for, here: a hook that waits for the request to
// return) is refused.
struct LastNoticeCase {
    const char *name;
    std::chrono::milliseconds handlerTakes; // how long the handler of 18 runs after the request was made
    bool handlerWaitsForTheRequest;
    // The expected outcome: true if the second request runs as an exchange, false if it is refused
    // as busy.
    bool taken;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const LastNoticeCase &c, std::ostream *out) { *out << c.name; }

class RequestAtTheLastNotice : public ::testing::TestWithParam<LastNoticeCase> {};

TEST_P(RequestAtTheLastNotice, isTakenOnceTheNoticeIsHandledAndRefusedFromItsHandler)
{
    const LastNoticeCase &c = GetParam();
    const ScriptedPeer::Script script = ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close();
    // A taken request makes a second connection, so the peer gets a script beyond the one for the
    // first.
    ScriptedPeer peer({script}, script);
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    NotificationRecorder recorder;
    Library library;
    library.initInstance(recorder.window());

    // The mutex guards both flags, which the hook on the worker and the test's own thread share:
    // reached tells the test that code 18 is being handled, requestReturned tells the hook that
    // the second call is over.
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool requestReturned = false;
    recorder.setHook([&](const std::string &entry) {
        if (entry != statusEntry(18))
            return;
        std::unique_lock lock(mutex);
        if (reached)
            return; // the second exchange's end
        reached = true;
        changed.notify_all();
        // Both waits give up the mutex while they sleep; the test thread needs it to see reached
        // and to set requestReturned. The ten seconds turn a call that never returns into a failed
        // test instead of a hang. The other branch has a predicate that stays false, so it just
        // lasts handlerTakes.
        if (c.handlerWaitsForTheRequest)
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return requestReturned; });
        else
            changed.wait_for(lock, c.handlerTakes, [] { return false; });
    });
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reached; }));
    }
    // Taken before the second request, so the search below starts at the entries that request can
    // cause.
    const std::size_t before = recorder.entries().size();
    // The result is 0 whether the request is taken or refused, so the outcome has to be read from
    // the notifications.
    EXPECT_EQ(library.getQSLRoute("W1AW"), 0);
    {
        std::lock_guard lock(mutex);
        requestReturned = true;
        changed.notify_all();
    }
    library.waitUntilIdle();

    const std::vector<std::string> entries = recorder.entries();
    const std::vector<std::string> busy = {diagnosticEntry("Connection in process!"), statusEntry(5)};
    // Looks for the diagnostic and the code as neighbours, in that order, anywhere after the first
    // exchange's entries.
    const bool refused = std::search(entries.begin() + std::ptrdiff_t(before), entries.end(), busy.begin(),
                                     busy.end())
        != entries.end();
    EXPECT_EQ(refused, !c.taken);
    if (c.taken) {
        EXPECT_TRUE(recorder.waitFor(statusEntry(18), 2));
        ASSERT_TRUE(peer.waitForRequest());
        // The callsign differs from the first request's, which proves that the peer received the
        // second request and not the first one again.
        EXPECT_NE(peer.received().find("<Callsign>W1AW</Callsign>"), std::string::npos);
        EXPECT_EQ(peer.connectionsAccepted(), 2);
    } else {
        EXPECT_EQ(peer.connectionsAccepted(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, RequestAtTheLastNotice,
    ::testing::Values(LastNoticeCase{"alreadyHandled", std::chrono::milliseconds(0), false, true},
                      LastNoticeCase{"stillBeingHandledElsewhere", std::chrono::milliseconds(100), false, true},
                      LastNoticeCase{"fromItsOwnHandler", std::chrono::milliseconds(0), true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Exchange, closesItsConnectionBeforeTheNotificationThatEndsIt)
{
    // This script finishes only when the library closes its end, so waitUntilDone reports that
    // close.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    // Stays empty if code 18 never arrives, which keeps that failure apart from a close that came
    // too late.
    std::optional<bool> closedAtTheEnd;
    recorder.setHook([&](const std::string &entry) {
        // The worker is held in this handler. If it closed the socket only after the notification,
        // the peer could not finish meanwhile and the wait would end with false after five
        // seconds.
        if (entry == statusEntry(18))
            closedAtTheEnd = peer.waitUntilDone(std::chrono::seconds(5));
    });
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    ASSERT_TRUE(closedAtTheEnd.has_value());
    EXPECT_TRUE(*closedAtTheEnd) << "the peer saw no close before the last notification";
    EXPECT_EQ(recorder.entriesAfterRequest(), concat({Connected, {textEntry(answeringResponse("OK"))}, normalEnd("")}))
        << "the same notifications as ever (the answer is another operation's, so empty)";
}

TEST_F(Exchange, runsEveryExchangeOnOneWorkerThatEndsWithTheLibrary)
{
    const ScriptedPeer::Script script = ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close();
    ScriptedPeer peer({script}, script);
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    // Workers are counted against this starting value, so any left running elsewhere in the
    // process do not upset the result.
    const int before = Library::runningWorkers();
    std::set<std::thread::id> workers;
    // The set has no lock: the exchanges run one after another, and it is read only after the
    // library is gone.
    recorder.setHook([&](const std::string &) { workers.insert(std::this_thread::get_id()); });
    {
        // The inner block destroys the library before the final checks, so the count of workers
        // must be back at its start by then.
        Library library;
        bind(library);
        for (const char *call : {"DL1ABC", "F5XYZ", "G4ABC"}) {
            ASSERT_EQ(library.getQSLRoute(call), 0);
            library.waitUntilIdle();
            // The worker outlives each exchange. This check is needed besides the set of ids,
            // because a thread id may be reused once its thread has ended.
            EXPECT_EQ(Library::runningWorkers(), before + 1) << "after " << call;
        }
        // Each exchange gives the request text, the two Connected entries, the response text and
        // the five of a normal end: 3 * (1 + 2 + 1 + 5) = 27.
        EXPECT_EQ(recorder.entries().size(), 3 * (1 + Connected.size() + normalEnd("OK").size() + 1));
    }
    EXPECT_EQ(Library::runningWorkers(), before);
    EXPECT_EQ(workers.size(), 1u);
    EXPECT_EQ(peer.connectionsAccepted(), 3);
}

TEST_F(Exchange, breakWithoutAWorkerChangesNothing)
{
    Library library;
    bind(library);
    EXPECT_EQ(library.breakExchange(), -1);
    EXPECT_TRUE(recorder.entries().empty());
}

TEST_F(Exchange, breakWakesAWorkerWaitingForASilentPeer)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    // A second Break while the worker still runs (it is inside a notification)
    // is taken too.
    recorder.setHook([&](const std::string &entry) {
        // Code 300 reports the interruption itself, so this second break runs on the worker's
        // thread during the first one. The expected list holds the interruption only once.
        if (entry == statusEntry(300)) {
            EXPECT_EQ(library.breakExchange(), 0);
        }
    });
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    ASSERT_TRUE(peer.waitForRequest());
    EXPECT_EQ(library.breakExchange(), 0);
    library.waitUntilIdle();
    // Once the library is idle there is no exchange to break, so the result is -1 although the
    // library still exists.
    EXPECT_EQ(library.breakExchange(), -1);
    EXPECT_TRUE(peer.waitUntilDone()); // the worker closed the connection
    EXPECT_EQ(recorder.entriesAfterRequest(),
              concat({Connected,
                      {diagnosticEntry("Transfer Interrupted!"), statusEntry(300),
                       diagnosticEntry("Cannot receive packet from server!"),
                       diagnosticEntry("Connection closed!"), statusEntry(11), statusEntry(18)}}));
}

TEST_F(Exchange, breakDuringALengthBodyStillDeliversTheAnswerReadSoFar)
{
    const std::string body = soapBody("OK: first half");
    // The head announces 50 bytes more than are sent, so the reader keeps waiting after a body
    // that already holds the complete answer.
    const std::string piece = headWithLength(body.size() + 50) + body;
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(piece).awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    // The break must come after the piece has been reported; earlier, there would be no answer to
    // deliver.
    ASSERT_TRUE(recorder.waitFor(textEntry(piece)));
    EXPECT_EQ(library.breakExchange(), 0);
    library.waitUntilIdle();
    // Code 11 reports the cut-off receive, yet the normal end follows with the answer, unlike the
    // break with nothing received.
    EXPECT_EQ(recorder.entriesAfterRequest(),
              concat({Connected,
                      {textEntry(piece), diagnosticEntry("Transfer Interrupted!"), statusEntry(300),
                       diagnosticEntry("Cannot receive packet from server!"), statusEntry(11)},
                      normalEnd("OK: first half")}));
}

TEST_F(Exchange, endsAReceiveThatOutlastsItsTimeLimit)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    // Nobody calls breakExchange here, so this limit ends the wait. The entries are those of a
    // break without the interruption pair.
    ScopedEnvironment timeout(TELVANE_RECEIVE_TIMEOUT_ENV, "100");
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    EXPECT_EQ(recorder.entriesAfterRequest(),
              concat({Connected,
                      {diagnosticEntry("Cannot receive packet from server!"),
                       diagnosticEntry("Connection closed!"), statusEntry(11), statusEntry(18)}}));
}

struct DeadlineCase {
    const char *name;
    std::string head; // sent at once; a byte follows every 50 ms for 5 s
    std::vector<std::string> ending; // from the limit's diagnostic on
};

void PrintTo(const DeadlineCase &c, std::ostream *out) { *out << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from Exchange.
class ExchangeDeadline : public Exchange, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(ExchangeDeadline, endsAPeerThatDripsBytesWithinTheExchangeLimit)
{
    const DeadlineCase &c = GetParam();
    ScriptedPeer::Script script;
    script.awaitRequest().send(c.head);
    // Each byte arrives soon after the last, so the peer never falls silent and only a limit on
    // the whole exchange can end it. Undisturbed, the drip would last 100 * 50 ms = 5 s.
    for (int i = 0; i < 100; ++i)
        script.pause(std::chrono::milliseconds(50)).send("x");
    ScriptedPeer peer(std::move(script));
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    ScopedEnvironment exchangeLimit(TELVANE_EXCHANGE_TIMEOUT_ENV, "1000");
    Library library;
    bind(library);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    // Four seconds lies below the five of the full drip, so passing means the exchange was cut off
    // and did not simply run to the peer's end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    const std::vector<std::string> entries = recorder.entries();
    const auto limit = std::find(entries.begin(), entries.end(), c.ending.front());
    // If the diagnostic is missing, limit is the end and the distance is 0, so the test stops
    // here. The assertion also keeps the range built below from running past the last entry.
    ASSERT_LE(c.ending.size(), static_cast<std::size_t>(entries.end() - limit)) << "no time limit reached";
    EXPECT_EQ(std::vector<std::string>(limit, limit + static_cast<std::ptrdiff_t>(c.ending.size())), c.ending);
    EXPECT_EQ(entries.back(), statusEntry(18));
}

// The first case never sends the blank line that ends the head. The second has a full head without
// a length, so its body lasts until the peer closes. Only the start of each ending is listed; the
// closing 18 is checked in the test.
INSTANTIATE_TEST_SUITE_P(Phases, ExchangeDeadline, ::testing::Values(
    DeadlineCase{"inTheHead", "HTTP/1.1 200 OK\r\nX-Drip: ",
                 {diagnosticEntry("Exchange time limit reached!"), diagnosticEntry("Cannot receive packet from server!"),
                  diagnosticEntry("Connection closed!"), statusEntry(11), statusEntry(18)}},
    DeadlineCase{"inAnUntilCloseBody", "HTTP/1.1 200 OK\r\n\r\n<r>",
                 {diagnosticEntry("Exchange time limit reached!"), diagnosticEntry("Cannot receive packet from server!"),
                  diagnosticEntry("Connection closed!"), statusEntry(11), textEntry("\r\n")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Exchange, twoThreadsCallingAtOnceGetOneExchangeAndOneBusyRefusal)
{
    ClosedPort closed;
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, closed.hostPort());
    Library library;
    bind(library);
    constexpr int Rounds = 200;
    for (int round = 0; round < Rounds; ++round) {
        // A starting gate for one round: each thread counts itself in and spins until both are
        // there, so that the two calls come as close together as possible.
        std::atomic<int> ready{0};
        const auto caller = [&] {
            ++ready;
            while (ready.load() < 2) {
            }
            EXPECT_EQ(library.getQSLRoute("DL1ABC"), 0);
        };
        std::thread first(caller);
        std::thread second(caller);
        first.join();
        second.join();
        library.waitUntilIdle();
    }
    // Each call either ran an exchange (refused connect, code 9) or was refused as busy (code 5).
    const std::vector<std::string> entries = recorder.entries();
    const auto count = [&](const std::string &entry) { return std::count(entries.begin(), entries.end(), entry); };
    // Two calls in each of 200 rounds make 400 outcomes, with none lost and none reported twice.
    EXPECT_EQ(count(statusEntry(9)) + count(statusEntry(5)), 2 * Rounds);
    // At least one call per round must run. There can be more, since a refused connect is quick
    // and may be over before the other thread's call.
    EXPECT_GE(count(statusEntry(9)), Rounds);
}

TEST_F(Exchange, breakEndsAConnectInProgress)
{
    FullListener listener;
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, listener.hostPort());
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    // The break may come before the worker has begun to connect or while it waits; both must end
    // with code 9, without the interruption entries of a later break.
    EXPECT_EQ(library.breakExchange(), 0);
    library.waitUntilIdle();
    EXPECT_EQ(recorder.entriesAfterRequest(),
              (std::vector<std::string>{diagnosticEntry("Cannot connect to server!"), statusEntry(9)}));
}

TEST(ExchangeLimits, endAConnectThatOutlastsItsTimeLimit)
{
    FullListener listener;
    telvane::ComposedRequest request = telvane::composeRequest(
        telvane::ServiceOperation::GetQSLRoute, {}, telvane::ServiceEndpoint::forHost(listener.hostPort()),
        telvane::ProxySetting{});
    RecordingSink sink;
    // The exchange runs on the test's own thread, without a Library. Stop stays false and wake is
    // never signalled, so only the connect limit can end the wait for the full listener.
    std::atomic<bool> stop{false};
    telvane::WakeSignal wake;
    telvane::ExchangeLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(100);
    telvane::runExchange(request, sink, stop, wake, limits);
    // The first entry is the request text and is skipped.
    EXPECT_EQ(std::vector<std::string>(sink.entries.begin() + 1, sink.entries.end()),
              (std::vector<std::string>{diagnosticEntry("Cannot connect to server!"), statusEntry(9)}));
}

TEST_F(Exchange, stopsReadingAResponseThatReachesOneMebibyte)
{
    // The head promises 2 MiB and the body brings a little over 1 MiB, so the length is never
    // reached and the size limit has to end the reading.
    const std::string head = headWithLength(2 << 20);
    const std::string body = "<r>" + std::string((1 << 20) + 4096, 'a');
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(head + body).awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_GE(entries.size(), 8u);
    // The cap counts the head and the "<r>" as well as the answer. With a cap of 1048576 and a
    // head of 100 bytes, 1048576 - 100 - 3 = 1048473 characters are left.
    const std::string answer(telvane::ResponseCap - head.size() - 3, 'a');
    // Only the last eight entries, three for the limit and five for the normal end, are fixed; how
    // many text entries come before depends on how the bytes arrive.
    EXPECT_EQ(std::vector<std::string>(entries.end() - 8, entries.end()),
              concat({{diagnosticEntry("Response is too large!"),
                       diagnosticEntry("Cannot receive packet from server!"), statusEntry(11)},
                      normalEnd(answer)}));
}

TEST_F(Exchange, goesThroughAProxyWithTheAbsoluteTarget)
{
    const std::string response = answeringResponse("OK: stored via proxy");
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(response).close());
    TinyProxy proxy;
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    ASSERT_EQ(library.setInternetGate(proxy.host(), std::to_string(proxy.port())), 0);
    // The comment holds characters that are special in XML, and the password is one that can be
    // searched for in both the request and the notifications.
    ASSERT_EQ(library.importLog("N0CALL", "secret", "DL1ABC", "20240131", "1230", "20M", "SSB", "59",
                                "5 < 9 & more", ""),
              0);
    library.waitUntilIdle();

    EXPECT_TRUE(proxy.waitForLog("POST http://" + peer.hostPort() + "/WebServices/Telvane.asmx HTTP/1.1"))
        << proxy.log();
    const std::string received = peer.received();
    // The Host header must name the service and not the proxy, even though the connection goes to
    // the proxy.
    EXPECT_NE(received.find("\r\nHost: " + peer.hostPort() + "\r\n"), std::string::npos) << received;
    EXPECT_NE(received.find("<QSLComment>5 &lt; 9 &amp; more</QSLComment>"), std::string::npos);
    EXPECT_NE(received.find("<KardoPswd>secret</KardoPswd>"), std::string::npos);
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_FALSE(entries.empty());
    // The peer gets the real password, but the notification of the same request shows a mask, and
    // the password appears nowhere else in it.
    EXPECT_NE(entries.front().find("<KardoPswd>********</KardoPswd>"), std::string::npos);
    EXPECT_EQ(entries.front().find("secret"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 5, entries.end()), normalEnd("OK: stored via proxy"));
}

TEST_F(Exchange, goesDirectlyWhenTheProxyIsTheServiceHost)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    bind(library);
    // The gate names the same host and port as the service, and its separate port 80 plays no part
    // in the outcome.
    ASSERT_EQ(library.setInternetGate(peer.hostPort(), "80"), 0);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    // rfind with position 0 tests for a prefix: the request line must start with the bare path,
    // where a request through a proxy has the full address.
    EXPECT_EQ(peer.received().rfind("POST /WebServices/Telvane.asmx HTTP/1.1\r\nHost: " + peer.hostPort()
                                        + "\r\n",
                                    0),
              0u);
}

TEST_F(Exchange, keepsItsReceiverWhenBoundToNothing)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK: kept")).close());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    EXPECT_EQ(library.initInstance(recorder.window()), 1);
    // Binding to null returns 0 and leaves the earlier window in place, as the notifications of
    // the request below show.
    EXPECT_EQ(library.initInstance(nullptr), 0);
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 5, entries.end()), normalEnd("OK: kept"));
}

TEST(UnboundLibrary, stillRunsItsRequests)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().send(answeringResponse("OK")).close());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    Library library;
    // With no window bound there are no notifications to check, so the bytes the peer received are
    // the only evidence that the request ran.
    ASSERT_EQ(library.getQSLRoute("DL1ABC"), 0);
    library.waitUntilIdle();
    EXPECT_TRUE(peer.waitForRequest());
    EXPECT_NE(peer.received().find("<Callsign>DL1ABC</Callsign>"), std::string::npos);
}

} // namespace
