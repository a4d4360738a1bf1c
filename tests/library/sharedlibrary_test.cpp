// SPDX-License-Identifier: GPL-3.0-or-later
// The real libTelvane.so, loaded the way the program loads it.
#include <telvane/telvane.h>

#include "notificationrecorder.h"
#include "responsecases.h"
#include "scopedenvironment.h"
#include "scriptedpeer.h"

#include "coreinterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace tarvik::test;
using namespace std::chrono_literals;

// Loads the built library at run time with dlopen, looks up its exports by name and runs them
// against a scripted peer on a local connection. The peer must exist first, because its address
// goes into an environment variable before a request starts. What the library's worker thread
// reports goes to a message window and ends up in a recorder as a list of entries, whose tail the
// tests compare. Unloading is tried from the test's own thread, from inside a notification handler
// and during a secure handshake. A separate set of cases loads copies of the library from
// temporary folders with and without its core.
class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the library's symbols here, so a missing one fails the load with a
        // dlerror text and not a later call. RTLD_LOCAL keeps its names out of the global scope,
        // which is why the tests reach them through the handle.
        m_handle = ::dlopen(TELVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        // The handle is null when the load failed, since TearDown still runs then, and after a
        // test has closed the library itself.
        if (m_handle)
            ::dlclose(m_handle);
    }
    // A name the library does not export gives a null pointer, so a result has to be checked
    // before it is called. The type named by the caller is not checked against the real signature.
    template <typename Function>
    Function find(const char *name)
    {
        return reinterpret_cast<Function>(::dlsym(m_handle, name));
    }
    // Closes the library in the middle of a test and clears the handle, so that TearDown does not
    // close it a second time. The ASSERT leaves only this method, not the calling test.
    void unload()
    {
        ASSERT_EQ(::dlclose(m_handle), 0);
        m_handle = nullptr;
    }

    void *m_handle = nullptr;
};

TEST_F(SharedLibrary, exportsTheEightFunctionsUnderPlainNames)
{
    // dlsym compares the exact symbol name, so a function exported under a C++ mangled name would
    // not be found here.
    for (const char *name : {"InitInstance", "Break", "SetInternetGate", "SetSecureTransport", "VerifyQSO",
                             "GetQSLRoute", "ImportLog", "ValidateUser"})
        EXPECT_NE(::dlsym(m_handle, name), nullptr) << name;
}

TEST_F(SharedLibrary, runsARequestThroughItsExports)
{
    // The length in the head is taken from the body itself, so the two cannot drift apart when the
    // text changes.
    const std::string body = soapBody("OK: card stored");
    ScriptedPeer peer(
        ScriptedPeer::Script().awaitRequest().send(headWithLength(body.size()) + body).close());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    NotificationRecorder recorder;
    auto initInstance = find<TelvaneInitInstance>("InitInstance");
    auto breakExchange = find<TelvaneBreak>("Break");
    auto setInternetGate = find<TelvaneSetInternetGate>("SetInternetGate");
    auto getQSLRoute = find<TelvaneGetQSLRoute>("GetQSLRoute");
    auto importLog = find<TelvaneImportLog>("ImportLog");
    ASSERT_TRUE(initInstance && breakExchange && setInternetGate && getQSLRoute && importLog);

    EXPECT_EQ(initInstance(nullptr), 0);
    EXPECT_EQ(initInstance(recorder.window()), 1);
    EXPECT_EQ(breakExchange(), -1);
    // The result 1 means refused: in the placement test below, proxy.example gives 0 with the core
    // present and 1 without it. No gate is in use after these two calls, and the import relies on
    // that to reach the peer directly.
    EXPECT_EQ(setInternetGate("proxy", "3128"), 1);
    EXPECT_EQ(setInternetGate(nullptr, nullptr), 1);
    EXPECT_EQ(getQSLRoute(nullptr), -1);
    EXPECT_EQ(getQSLRoute("K1"), -1);
    // The band is given as the lower-case satellite mode "sat a" and must arrive as 2M. The two
    // null arguments at the end are accepted, and the comment goes out as an empty element.
    ASSERT_EQ(importLog("N0CALL", "secret", "DL1ABC", "20240131", "1230", "sat a", "FM", "59", nullptr,
                        nullptr),
              0);
    ASSERT_TRUE(recorder.waitFor(statusEntry(18)));

    const std::string received = peer.received();
    EXPECT_NE(received.find("<Band>2M</Band>\r\n"), std::string::npos);
    EXPECT_NE(received.find("<QSLComment></QSLComment>\r\n<ProgramID>Tarvik</ProgramID>"),
              std::string::npos);
    // Only the last five entries are compared, so progress entries before them may change without
    // breaking the test.
    const std::vector<std::string> entries = recorder.entries();
    EXPECT_EQ(std::vector<std::string>(entries.end() - 5, entries.end()), normalEnd("OK: card stored"));
}

TEST_F(SharedLibrary, unloadingStopsAndJoinsARunningWorker)
{
    // The peer reads the request and then stays silent, which leaves the worker waiting for an
    // answer when the unload comes.
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    NotificationRecorder recorder;
    auto initInstance = find<TelvaneInitInstance>("InitInstance");
    auto getQSLRoute = find<TelvaneGetQSLRoute>("GetQSLRoute");
    ASSERT_TRUE(initInstance && getQSLRoute);
    initInstance(recorder.window());
    ASSERT_EQ(getQSLRoute("DL1ABC"), 0);
    // Without this wait the unload could catch the worker while it is still connecting, and the
    // entries at the end would be different ones.
    ASSERT_TRUE(peer.waitForRequest());

    unload();
    // The worker has ended inside dlclose: its last notification is already in.
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_GE(entries.size(), 6u);
    // Being stopped shows up as a failed receive. The worker still closes its connection and
    // reports 11 and 18 before it ends.
    EXPECT_EQ(std::vector<std::string>(entries.end() - 6, entries.end()),
              (std::vector<std::string>{diagnosticEntry("Transfer Interrupted!"), statusEntry(300),
                                        diagnosticEntry("Cannot receive packet from server!"),
                                        diagnosticEntry("Connection closed!"), statusEntry(11),
                                        statusEntry(18)}));
    EXPECT_TRUE(peer.waitUntilDone());
}

// Worker threads of the loaded core that have not ended yet.
int runningWorkers()
{
    // RTLD_NOLOAD never loads the core, it only gives a handle when the core is already in memory.
    // Null therefore means no core and no workers. A successful call adds a reference, which the
    // dlclose below gives back.
    void *core = ::dlopen(TELVANE_CORE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!core)
        return 0;
    auto entry = reinterpret_cast<TelvaneCoreEntryFunction>(::dlsym(core, TELVANE_CORE_ENTRY));
    // A core without its entry function gives -1, so a loop waiting for 0 does not take it for
    // finished.
    const int running = entry ? entry()->runningWorkers() : -1;
    ::dlclose(core);
    return running;
}

// A receiver that handles every message on the thread that calls serve(),
// the way a program's user-interface thread does: the worker is blocked in
// send until that thread has handled its message.
class ReceivingThreadWindow {
public:
    // The window's function is deliver(), and the owner pointer stored behind it leads back to
    // this object. A copy of this object would still name the first one as owner.
    ReceivingThreadWindow() : m_window{{&ReceivingThreadWindow::deliver}, this} {}

    MessageWindow *window() { return &m_window.base; }
    NotificationRecorder &recorder() { return m_recorder; }

    // Handles messages until done() is true, and keeps checking it while idle.
    void serve(const std::function<bool()> &done)
    {
        // done() runs with m_mutex held, so it must not send to this window: deliver() would lock
        // the same mutex again on the same thread.
        std::unique_lock lock(m_mutex);
        // Until this is set, m_serving equals no running thread's id, so a message sent earlier
        // waits in the queue until serve() takes it.
        m_serving = std::this_thread::get_id();
        while (!done()) {
            if (m_queue.empty()) {
                // done() can become true without any message, for example when the worker ends, so
                // the wait is cut into steps of 5 ms instead of relying on a notification.
                m_changed.wait_for(lock, 5ms);
                continue;
            }
            Message *message = m_queue.front();
            m_queue.pop_front();
            // The handler runs unlocked because it may send to this window itself or unload the
            // library, and because other senders need the mutex to queue their messages.
            lock.unlock();
            m_recorder.window()->send(m_recorder.window(), message->id, message->wParam, message->lParam);
            lock.lock();
            // Set under the lock, and the last use of the message: once the lock is released, the
            // sender may return and its stack frame with the message is gone.
            message->handled = true;
            m_changed.notify_all();
        }
    }

private:
    struct Message {
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        bool handled = false;
    };
    // The base must stay the first member, because deliver() casts the MessageWindow pointer it
    // receives back to a Window.
    struct Window {
        MessageWindow base;
        ReceivingThreadWindow *owner;
    };
    static intptr_t deliver(MessageWindow *self, uint32_t id, uintptr_t wParam, intptr_t lParam)
    {
        ReceivingThreadWindow *owner = reinterpret_cast<Window *>(self)->owner;
        std::unique_lock lock(owner->m_mutex);
        // Queueing here would never end, since the only thread that empties the queue would be
        // waiting for itself.
        if (owner->m_serving == std::this_thread::get_id()) {
            // Sent by a handler on the receiving thread: handled at once.
            lock.unlock();
            MessageWindow *recorder = owner->m_recorder.window();
            return recorder->send(recorder, id, wParam, lParam);
        }
        Message message{id, wParam, lParam};
        owner->m_queue.push_back(&message);
        owner->m_changed.notify_all();
        // The message lives in this stack frame, so the sender may not leave before it is handled.
        // There is no time limit: serve() has to keep running until the last sender has its
        // answer.
        owner->m_changed.wait(lock, [&] { return message.handled; });
        return 0;
    }

    Window m_window;
    NotificationRecorder m_recorder;
    std::mutex m_mutex;
    // Signals both a new message to serve() and a handled one to its sender, so notify_all is
    // needed to reach the right side.
    std::condition_variable m_changed;
    std::deque<Message *> m_queue;
    std::thread::id m_serving;
};

// Ends the process when it is not dismissed in time: an unload that never
// returns cannot be undone in order.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char *what)
        : m_thread([this, limit, what] {
              std::unique_lock lock(m_mutex);
              // The predicate also covers a dismissal that comes before this thread starts to
              // wait: it sees the flag and returns at once.
              if (!m_changed.wait_for(lock, limit, [&] { return m_dismissed; })) {
                  std::fprintf(stderr, "still waiting after %llds: %s\n",
                               static_cast<long long>(limit.count()), what);
                  // _Exit runs no destructors or exit handlers, which could themselves block on
                  // the thread that is stuck.
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dismissed = false;
    // Declared last so that the mutex, the condition and the flag exist before the thread that
    // uses them starts.
    std::thread m_thread;
};

// Worker means the recorder's window is called directly on the library's thread. Receiving means
// the worker is blocked in deliver() while the test's thread runs the handler.
enum class HandlerThread { Worker, Receiving };

struct UnloadInHandlerCase {
    const char *name;
    HandlerThread thread;
    bool requestFirst; // the handler's request, refused as busy, comes before the unload
};

void PrintTo(const UnloadInHandlerCase &param, std::ostream *out) { *out << param.name; }

// The parameter comes in through WithParamInterface because SharedLibrary is already a Test, and
// TestWithParam would add a second Test base.
class UnloadInHandler : public SharedLibrary, public ::testing::WithParamInterface<UnloadInHandlerCase> {};

// A handler unloads the library while the worker waits for it: on the worker
// itself, or on the thread the worker's notification waits for. The unload
// returns, nothing is sent after it, the worker ends on its own, and a fresh
// load runs a request as before.
TEST_P(UnloadInHandler, returnsAndNothingIsSentAfterIt)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    ReceivingThreadWindow receiving;
    NotificationRecorder &recorder = receiving.recorder();
    MessageWindow *window
        = GetParam().thread == HandlerThread::Worker ? recorder.window() : receiving.window();

    // The hook closes this handle, so it is taken away from the fixture. TearDown then closes only
    // the fresh load made further down.
    void *handle = m_handle;
    m_handle = nullptr;
    std::atomic<bool> unloaded{false};
    std::atomic<std::size_t> entriesAtUnload{0};
    // The exports are looked up before the request starts, since the handle may not be used any
    // more once the hook has closed it.
    auto getQSLRoute = reinterpret_cast<TelvaneGetQSLRoute>(::dlsym(handle, "GetQSLRoute"));
    recorder.setHook([&](const std::string &entry) {
        // Only the first status 200 unloads. The busy request below adds its own entry while this
        // hook is still running, and the comparison lets that one pass.
        if (entry != statusEntry(200) || unloaded)
            return;
        if (GetParam().requestFirst) {
            // A busy refusal returns 0, unlike the -1 for a bad argument, and is reported as
            // status 5. That is why 5 is the last entry expected in these cases.
            EXPECT_EQ(getQSLRoute("DL1ABC"), 0);
        }
        EXPECT_EQ(::dlclose(handle), 0);
        // Counted after dlclose has returned, so any later notification makes the list longer than
        // this number. The flag is set last, so whoever sees it true also sees the count.
        entriesAtUnload = recorder.entries().size();
        unloaded = true;
    });
    auto initInstance = reinterpret_cast<TelvaneInitInstance>(::dlsym(handle, "InitInstance"));
    ASSERT_TRUE(initInstance && getQSLRoute);
    ASSERT_EQ(initInstance(window), 1);
    ASSERT_EQ(getQSLRoute("DL1ABC"), 0);

    {
        Watchdog watchdog(20s, "the unload inside a handler to return and the worker to end");
        // Both parts are needed: runningWorkers() is also 0 before the request has started a
        // worker.
        const auto done = [&] { return unloaded && runningWorkers() == 0; };
        if (GetParam().thread == HandlerThread::Receiving)
            receiving.serve(done);
        else
            while (!done())
                std::this_thread::sleep_for(5ms);
    }

    const std::vector<std::string> entries = recorder.entries();
    EXPECT_EQ(entries.size(), entriesAtUnload.load()) << "sent after the unload: " << entries.back();
    EXPECT_EQ(entries.back(), GetParam().requestFirst ? statusEntry(5) : statusEntry(200));
    EXPECT_TRUE(peer.waitUntilDone()) << "the worker did not close its connection";

    // The code stayed loaded; a new load is a library of its own.
    m_handle = ::dlopen(TELVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_handle, nullptr) << ::dlerror();
    const std::string body = soapBody("OK: route");
    ScriptedPeer second(ScriptedPeer::Script().awaitRequest().send(headWithLength(body.size()) + body).close());
    ScopedEnvironment secondHost(TELVANE_SERVICE_HOST_ENV, second.hostPort());
    NotificationRecorder fresh;
    // The first load had a request under way when it was closed. Here -1 shows that the new load
    // has not taken over any exchange from it.
    EXPECT_EQ(find<TelvaneBreak>("Break")(), -1);
    ASSERT_EQ(find<TelvaneInitInstance>("InitInstance")(fresh.window()), 1);
    ASSERT_EQ(find<TelvaneGetQSLRoute>("GetQSLRoute")("DL1ABC"), 0);
    ASSERT_TRUE(fresh.waitFor(statusEntry(18)));
    const std::vector<std::string> freshEntries = fresh.entries();
    EXPECT_EQ(std::vector<std::string>(freshEntries.end() - 5, freshEntries.end()), normalEnd("OK: route"));
    EXPECT_EQ(recorder.entries().size(), entriesAtUnload.load());
}

// The last argument turns each case's name into the end of its test name, as in
// returnsAndNothingIsSentAfterIt/onTheWorker. Such names must be unique and may not contain
// blanks.
INSTANTIATE_TEST_SUITE_P(Handlers, UnloadInHandler,
                         ::testing::Values(UnloadInHandlerCase{"onTheWorker", HandlerThread::Worker, false},
                                           UnloadInHandlerCase{"onTheReceivingThread", HandlerThread::Receiving, false},
                                           UnloadInHandlerCase{"onTheWorkerAfterABusyRefusal", HandlerThread::Worker, true},
                                           UnloadInHandlerCase{"onTheReceivingThreadAfterABusyRefusal",
                                                               HandlerThread::Receiving, true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PlacementCase {
    const char *name;
    bool withCore; // the core beside the file loaded
    bool link;     // loaded through a symbolic link
    // The result InitInstance must give for a real window: 1 when the core was found, -1 when it
    // was not.
    int initInstance;
};

void PrintTo(const PlacementCase &param, std::ostream *out) { *out << param.name; }

class LibraryPlacement : public ::testing::TestWithParam<PlacementCase> {};

// libTelvane.so finds its core beside its real file; without it, every export
// refuses instead of failing.
TEST_P(LibraryPlacement, findsItsCoreBesideItsRealFile)
{
    namespace fs = std::filesystem;
    // The process id and the case name keep test runs that go on at the same time out of each
    // other's folders.
    const fs::path folder = fs::temp_directory_path()
        / ("telvane-placement-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(folder);
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "elsewhere");
    fs::copy_file(TELVANE_LIBRARY_PATH, folder / "real" / TELVANE_LIBRARY_FILE);
    if (GetParam().withCore)
        fs::copy_file(TELVANE_CORE_PATH, folder / "real" / TELVANE_CORE_FILE);
    fs::path loaded = folder / "real" / TELVANE_LIBRARY_FILE;
    if (GetParam().link) {
        // The core is never copied to "elsewhere". A search beside the link instead of beside its
        // target would find nothing, and throughASymbolicLink would get -1 instead of 1.
        fs::create_symlink(loaded, folder / "elsewhere" / TELVANE_LIBRARY_FILE);
        loaded = folder / "elsewhere" / TELVANE_LIBRARY_FILE;
    }

    void *handle = ::dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    NotificationRecorder recorder;
    auto initInstance = reinterpret_cast<TelvaneInitInstance>(::dlsym(handle, "InitInstance"));
    auto breakExchange = reinterpret_cast<TelvaneBreak>(::dlsym(handle, "Break"));
    auto setInternetGate = reinterpret_cast<TelvaneSetInternetGate>(::dlsym(handle, "SetInternetGate"));
    auto verifyQSO = reinterpret_cast<TelvaneVerifyQSO>(::dlsym(handle, "VerifyQSO"));
    auto getQSLRoute = reinterpret_cast<TelvaneGetQSLRoute>(::dlsym(handle, "GetQSLRoute"));
    auto importLog = reinterpret_cast<TelvaneImportLog>(::dlsym(handle, "ImportLog"));
    auto validateUser = reinterpret_cast<TelvaneValidateUser>(::dlsym(handle, "ValidateUser"));
    EXPECT_EQ(initInstance(recorder.window()), GetParam().initInstance);
    EXPECT_EQ(breakExchange(), -1);
    if (!GetParam().withCore) {
        EXPECT_EQ(setInternetGate("proxy.example", "3128"), 1);
        EXPECT_EQ(verifyQSO("N0CALL", "DL1ABC", "20240131", "20M", "SSB"), -1);
        // DL1ABC is a call the core accepts with 0 in the tests above, so -1 here comes from the
        // absent core and not from an argument check.
        EXPECT_EQ(getQSLRoute("DL1ABC"), -1);
        EXPECT_EQ(importLog("N0CALL", "secret", "DL1ABC", "20240131", "1230", "20M", "SSB", "59", "", ""), -1);
        EXPECT_EQ(validateUser("N0CALL", "secret"), -1);
        EXPECT_EQ(recorder.entries(), std::vector<std::string>{});
    } else {
        // The core answers: a request that its checks refuse.
        EXPECT_EQ(getQSLRoute("K1"), -1);
        EXPECT_EQ(setInternetGate("proxy.example", "3128"), 0);
    }
    EXPECT_EQ(::dlclose(handle), 0);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Files, LibraryPlacement,
                         ::testing::Values(PlacementCase{"withItsCore", true, false, 1},
                                           PlacementCase{"throughASymbolicLink", true, true, 1},
                                           PlacementCase{"withoutItsCore", false, false, -1},
                                           PlacementCase{"linkedWithoutItsCore", false, true, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedLibrary, unloadingStopsAWorkerInItsHandshake)
{
    // Accepts, reads the client hello and never answers.
    ScriptedPeer peer(ScriptedPeer::Script().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    NotificationRecorder recorder;
    auto initInstance = find<TelvaneInitInstance>("InitInstance");
    auto setSecureTransport = find<TelvaneSetSecureTransport>("SetSecureTransport");
    auto getQSLRoute = find<TelvaneGetQSLRoute>("GetQSLRoute");
    ASSERT_TRUE(initInstance && setSecureTransport && getQSLRoute);
    initInstance(recorder.window());
    EXPECT_EQ(setSecureTransport(1), 0);
    ASSERT_EQ(getQSLRoute("DL1ABC"), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The script has no request step to wait for, so the first bytes received serve as the sign
    // that the handshake is under way. The loop gives up after ten seconds.
    while (peer.received().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(peer.received().empty());

    unload();
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_GE(entries.size(), 2u);
    // A worker stopped in its handshake ends with 19, where the one stopped while waiting for an
    // answer ended with 18.
    EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()),
              (std::vector<std::string>{diagnosticEntry("Secure connection failed: the exchange was stopped"),
                                        statusEntry(19)}));
    EXPECT_TRUE(peer.waitUntilDone());
}

} // namespace
