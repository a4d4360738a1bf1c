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
#include <string>
#include <thread>
#include <vector>

namespace {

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
    QueuedMessageWindow window{&context, [this](std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
                                seen.push_back({message, reinterpret_cast<const char *>(lParam),
                                                QThread::currentThread() == context.thread()});
                            }};
};

TEST_F(QueuedMessageWindowTest, handlesASendFromItsOwnThreadAtOnce)
{
    send(1, "direct");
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
        w->send(w, 4, 0, reinterpret_cast<std::intptr_t>("after close"));
        ++sent;
    });
    FirstQueuedCall closeInstead(&context, [&] { window.close(); });
    ASSERT_TRUE(waitUntil([&] { return closeInstead.done(); }));
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(seen.empty());
    send(5, "direct after close");
    EXPECT_TRUE(seen.empty());
}

// Worker threads of the loaded library core that have not ended yet.
int runningWorkers()
{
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
        if (message != intMessage)
            return;
        codes.push_back(lParam);
        if (lParam == 200 && !unloaded) {
            EXPECT_EQ(dlclose(library), 0);
            unloaded = true;
        }
    });
    ASSERT_EQ(initInstance(window.window()), 1);
    ASSERT_EQ(getQslRoute("DL1ABC"), 0);

    ASSERT_TRUE(waitUntil([&] { return unloaded; }));
    EXPECT_TRUE(peer.waitUntilDone()) << "the worker did not close its connection";
    ASSERT_TRUE(waitUntil([&] { return runningWorkers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(codes, std::vector<std::intptr_t>{200});
}

} // namespace
