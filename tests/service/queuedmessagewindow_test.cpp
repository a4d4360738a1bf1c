// SPDX-License-Identifier: GPL-3.0-or-later
#include "bridgetesting.h"
#include "coreinterface.h"
#include "scopedenvironment.h"
#include "scriptedpeer.h"
#include "service/queuedmessagewindow.h"
#include "kardosim.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace {

// Tests a message window that carries notifications from worker threads over to the thread that
// owns it. A send from the owning thread is handled at once, while a send from another thread is
// queued until the owner runs its events. How long the sender is held depends on an optional
// delivery rule, and without one it waits for the handler to finish. The handlers write what they
// receive into a list, which the tests read on the owning thread after joining the worker. The
// last test puts the real library behind the window and unloads it from a handler.
struct Seen {
    std::uint32_t message;
    std::string text;
    bool onGuiThread;
};

class QueuedMessageWindowTest : public testing::Test {
protected:
    void send(std::uint32_t message, const char *text)
    {
        MessageWindow *w = window.window();
        w->send(w, message, 0, reinterpret_cast<std::intptr_t>(text));
    }

    QObject context;
    std::vector<Seen> seen;
    // Declared last, so it is destroyed before the context and the list its handler uses. The
    // handler copies the text into a string, as the pointer is only good during the call.
    QueuedMessageWindow window{&context, [this](std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
                                seen.push_back({message, reinterpret_cast<const char *>(lParam),
                                                QThread::currentThread() == context.thread()});
                            }};
};

TEST_F(QueuedMessageWindowTest, handlesASendFromItsOwnThreadAtOnce)
{
    send(1, "direct");
    // No events have run since the send, so an entry here proves that the handler was called
    // directly.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "direct");
}

TEST_F(QueuedMessageWindowTest, runsAWorkersMessageOnItsOwnThreadWhileTheWorkerWaits)
{
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        // The text lives on the worker's stack: it must be read before send returns.
        std::string text = "from the worker";
        MessageWindow *w = window.window();
        w->send(w, 2, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
        text.assign("overwritten");
        returned = true;
    });
    // Events must run before the join: the worker is blocked until this thread has handled its
    // message, and joining first would wait forever.
    ASSERT_TRUE(waitUntil([&] { return returned.load(); }));
    worker.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "from the worker");
    EXPECT_TRUE(seen[0].onGuiThread);
}

TEST_F(QueuedMessageWindowTest, closingReleasesAWaitingWorkerAndDropsItsMessages)
{
    std::atomic<int> sent = 0;
    std::thread worker([&] {
        MessageWindow *w = window.window();
        w->send(w, 3, 0, reinterpret_cast<std::intptr_t>("waiting"));
        ++sent;
        // Sent after the window was closed. It has to return without being handled, or the join
        // below would never finish.
        w->send(w, 4, 0, reinterpret_cast<std::intptr_t>("after close"));
        ++sent;
    });
    FirstQueuedCall closeInstead(&context, [&] { window.close(); });
    ASSERT_TRUE(waitUntil([&] { return closeInstead.done(); }));
    worker.join();
    // Gives a message that was left in the event queue its chance to run, so that the empty list
    // below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(seen.empty());
    // Closing also ends direct delivery on the window's own thread.
    send(5, "direct after close");
    EXPECT_TRUE(seen.empty());
}

// A window with a delivery rule: 10 a text, 11 a value, 12 a CopyData, 13 a
// value whose sender waits until its handler begins; anything else waits.
class QueuedMessageWindowWithRule : public testing::Test {
protected:
    using Delivery = QueuedMessageWindow::Delivery;

    static Delivery rule(std::uint32_t message, std::intptr_t)
    {
        switch (message) {
        case 10:
            return Delivery::Text;
        case 11:
            return Delivery::Value;
        case 12:
            return Delivery::CopyData;
        case 13:
            return Delivery::Begin;
        // Message 14 in the tests below lands here, as the counterpart of 13.
        default:
            return Delivery::Wait;
        }
    }

    static void send(MessageWindow *w, std::uint32_t message, std::intptr_t lParam)
    {
        w->send(w, message, 0, lParam);
    }

    /// Waits for the flag without running this thread's events.
    static bool waitWithoutEvents(const std::atomic<bool> &flag)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!flag && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Returns the flag and not a fixed true, so running out of the five seconds shows as false
        // in the calling test.
        return flag;
    }

    QObject context;
    std::vector<std::string> seen;
    // Called after the entry has been added, so seen already includes the message being handled.
    // When empty, it is skipped.
    std::function<void(std::uint32_t)> during; ///< runs inside each handler
    QueuedMessageWindow window{&context,
                               [this](std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
                                   std::string entry = std::to_string(message) + ":";
                                   if (message == 10 && lParam)
                                       entry += reinterpret_cast<const char *>(lParam);
                                   else if (message == 10)
                                       entry += "(null)";
                                   else if (message == 12) {
                                       const auto *copy = reinterpret_cast<const CopyData *>(lParam);
                                       // Reads exactly size bytes, so the data needs no
                                       // terminating zero. Kind 1 with the five bytes of hello
                                       // gives "12:1/5/hello".
                                       entry += std::to_string(copy->kind) + "/" + std::to_string(copy->size) + "/"
                                           + std::string(static_cast<const char *>(copy->data), copy->size);
                                   } else
                                       entry += std::to_string(lParam);
                                   // The suffix makes the entry differ from the expected one, so a
                                   // handler on the wrong thread fails the comparison.
                                   if (QThread::currentThread() != context.thread())
                                       entry += " (wrong thread)";
                                   seen.push_back(entry);
                                   if (during)
                                       during(message);
                               },
                               rule};
};

TEST_F(QueuedMessageWindowWithRule, letsTheSenderGoOnAndHandsOverItsOwnCopiesInTheOrderSent)
{
    std::atomic<bool> sentAll = false;
    std::thread worker([&] {
        MessageWindow *w = window.window();
        // Everything lives on the worker's stack and is overwritten at once.
        std::string text = "first text";
        send(w, 10, reinterpret_cast<std::intptr_t>(text.c_str()));
        text.assign("overwritten");
        send(w, 11, 42);
        std::string data = "hello";
        CopyData copy{1, 5, data.data()};
        send(w, 12, reinterpret_cast<std::intptr_t>(&copy));
        data.assign("XXXXX");
        // The structure is overwritten as well as the bytes it points to, so a window that copied
        // only one of them would hand over wrong values.
        copy = CopyData{9, 0, nullptr};
        send(w, 10, 0);
        sentAll = true;
    });
    const bool wentOn = waitWithoutEvents(sentAll);
    EXPECT_TRUE(wentOn) << "a sender of queued messages waited for their handlers";
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing is handled before this thread runs its events";
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"10:first text", "11:42", "12:1/5/hello", "10:(null)"}));
}

TEST_F(QueuedMessageWindowWithRule, holdsAValueSenderUntilItsHandlerBeginsAndAWaitingOneUntilItEnds)
{
    // With 13 the sender must be back while the handler still runs; with 14 it must not.
    for (const auto &[message, goneDuringTheHandler] : {std::pair{13u, true}, std::pair{14u, false}}) {
        SCOPED_TRACE(message);
        seen.clear();
        std::atomic<bool> returned = false;
        std::optional<bool> returnedDuringTheHandler;
        during = [&](std::uint32_t) {
            // A sender let go when the handler began returns meanwhile.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            // For 13 the loop ends as soon as the sender is back. For 14 it uses up the whole 200
            // ms, because the sender cannot return before this handler does.
            while (!returned && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returnedDuringTheHandler = returned.load();
        };
        // The name is captured by an explicit copy, because before C++20 a lambda cannot capture a
        // structured binding directly.
        std::thread worker([&, message = message] {
            send(window.window(), message, 7);
            returned = true;
        });
        // Both conditions are needed: the handler and the worker refer to variables of this loop
        // pass, which end with it.
        ASSERT_TRUE(waitUntil([&] { return returnedDuringTheHandler.has_value() && returned; }));
        worker.join();
        EXPECT_EQ(*returnedDuringTheHandler, goneDuringTheHandler);
        EXPECT_EQ(seen, std::vector<std::string>{std::to_string(message) + ":7"});
    }
}

TEST_F(QueuedMessageWindowWithRule, givesAHandlerThatRunsAnEventLoopTheNextMessageOnlyAfterItReturns)
{
    std::vector<std::string> seenInside;
    during = [&](std::uint32_t) {
        // Only the first handler runs a nested event loop; by the time "b" is handled there are
        // two entries.
        if (seen.size() != 1)
            return;
        QCoreApplication::processEvents();
        seenInside = seen;
    };
    std::atomic<bool> sentAll = false;
    std::thread worker([&] {
        send(window.window(), 10, reinterpret_cast<std::intptr_t>("a"));
        send(window.window(), 10, reinterpret_cast<std::intptr_t>("b"));
        sentAll = true;
    });
    // Both messages are queued before any event runs, so "b" is certain to be pending when the
    // first handler processes events.
    ASSERT_TRUE(waitWithoutEvents(sentAll));
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seenInside, std::vector<std::string>{"10:a"});
    EXPECT_EQ(seen, (std::vector<std::string>{"10:a", "10:b"}));
}

TEST_F(QueuedMessageWindowWithRule, closingDropsWhatIsQueuedAndReleasesASenderWaitingForItsHandler)
{
    std::atomic<bool> queued = false;
    std::atomic<bool> released = false;
    std::thread worker([&] {
        send(window.window(), 10, reinterpret_cast<std::intptr_t>("queued"));
        send(window.window(), 11, 1);
        queued = true;
        // The close may come just before or during this send. In both cases the sender has to get
        // away without its handler running.
        send(window.window(), 13, 2);
        released = true;
    });
    ASSERT_TRUE(waitWithoutEvents(queued));
    window.close();
    // Waits without running events, so it is the close itself that must release the sender and not
    // a later pass of the event loop.
    EXPECT_TRUE(waitWithoutEvents(released));
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());
}

// Worker threads of the loaded library core that have not ended yet.
int runningWorkers()
{
    // Asks only for a core that is already loaded, so calling this after an unload does not bring
    // it back. Null counts as no workers.
    void *core = dlopen(TELVANE_CORE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!core)
        return 0;
    auto entry = reinterpret_cast<TelvaneCoreEntryFunction>(dlsym(core, TELVANE_CORE_ENTRY));
    const int running = entry ? entry()->runningWorkers() : -1;
    dlclose(core);
    return running;
}

// A handler on the window's own thread unloads the library while the worker
// waits for that handler: the unload returns, the worker ends on its own, and
// nothing more reaches the window.
TEST(QueuedMessageWindowUnload, aHandlerMayUnloadTheLibraryWhileTheWorkerWaitsForIt)
{
    using tarvik::test::ScriptedPeer;
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitClientClose());
    tarvik::test::ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    void *library = dlopen(TELVANE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    auto initInstance = reinterpret_cast<TelvaneInitInstance>(dlsym(library, "InitInstance"));
    auto getQslRoute = reinterpret_cast<TelvaneGetQSLRoute>(dlsym(library, "GetQSLRoute"));
    ASSERT_TRUE(initInstance && getQslRoute);

    const std::uint32_t intMessage = message_register(TELVANE_INT_MESSAGE);
    QObject context;
    std::vector<std::intptr_t> codes;
    bool unloaded = false;
    QueuedMessageWindow window(&context, [&](std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
        // Other messages from the library, such as its texts, arrive at the same window and are
        // left out of the list.
        if (message != intMessage)
            return;
        codes.push_back(lParam);
        // The window has no delivery rule, so the worker is still blocked in its send while this
        // closes the library. The flag keeps the handle from being closed twice.
        if (lParam == 200 && !unloaded) {
            EXPECT_EQ(dlclose(library), 0);
            unloaded = true;
        }
    });
    ASSERT_EQ(initInstance(window.window()), 1);
    ASSERT_EQ(getQslRoute("DL1ABC"), 0);

    ASSERT_TRUE(waitUntil([&] { return unloaded; }));
    EXPECT_TRUE(peer.waitUntilDone()) << "the worker did not close its connection";
    // The unload cannot wait for a worker that is itself waiting for this handler, so the worker's
    // end is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return runningWorkers() == 0; }));
    QCoreApplication::processEvents();
    // The worker still had its connection to close after the unload, but none of that may be
    // reported: 200 stays the only code.
    EXPECT_EQ(codes, std::vector<std::intptr_t>{200});
}

} // namespace
