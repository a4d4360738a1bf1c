// SPDX-License-Identifier: GPL-3.0-or-later
// The real libTelvane.so, loaded the way the program loads it.
#include <telvane/telvane.h>

#include "notificationrecorder.h"
#include "responsecases.h"
#include "scopedenvironment.h"
#include "scriptedpeer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace tarvik::test;

class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_handle = ::dlopen(TELVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << ::dlerror();
    }
    void TearDown() override
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    template <typename Function>
    Function find(const char *name)
    {
        return reinterpret_cast<Function>(::dlsym(m_handle, name));
    }
    void unload()
    {
        ASSERT_EQ(::dlclose(m_handle), 0);
        m_handle = nullptr;
    }

    void *m_handle = nullptr;
};

TEST_F(SharedLibrary, exportsTheSevenFunctionsUnderPlainNames)
{
    for (const char *name : {"InitInstance", "Break", "SetInternetGate", "VerifyQSO", "GetQSLRoute",
                             "ImportLog", "ValidateUser"})
        EXPECT_NE(::dlsym(m_handle, name), nullptr) << name;
}

TEST_F(SharedLibrary, runsARequestThroughItsExports)
{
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
    EXPECT_EQ(setInternetGate("proxy", "3128"), 1);
    EXPECT_EQ(setInternetGate(nullptr, nullptr), 1);
    EXPECT_EQ(getQSLRoute(nullptr), -1);
    EXPECT_EQ(getQSLRoute("K1"), -1);
    ASSERT_EQ(importLog("N0CALL", "secret", "DL1ABC", "20240131", "1230", "sat a", "FM", "59", nullptr,
                        nullptr),
              0);
    ASSERT_TRUE(recorder.waitFor(statusEntry(18)));

    const std::string received = peer.received();
    EXPECT_NE(received.find("<Band>2M</Band>\r\n"), std::string::npos);
    EXPECT_NE(received.find("<QSLComment></QSLComment>\r\n<ProgramID>Tarvik</ProgramID>"),
              std::string::npos);
    const std::vector<std::string> entries = recorder.entries();
    EXPECT_EQ(std::vector<std::string>(entries.end() - 5, entries.end()), normalEnd("OK: card stored"));
}

TEST_F(SharedLibrary, unloadingStopsAndJoinsARunningWorker)
{
    ScriptedPeer peer(ScriptedPeer::Script().awaitRequest().awaitClientClose());
    ScopedEnvironment host(TELVANE_SERVICE_HOST_ENV, peer.hostPort());
    NotificationRecorder recorder;
    auto initInstance = find<TelvaneInitInstance>("InitInstance");
    auto getQSLRoute = find<TelvaneGetQSLRoute>("GetQSLRoute");
    ASSERT_TRUE(initInstance && getQSLRoute);
    initInstance(recorder.window());
    ASSERT_EQ(getQSLRoute("DL1ABC"), 0);
    ASSERT_TRUE(peer.waitForRequest());

    unload();
    // The worker has ended inside dlclose: its last notification is already in.
    const std::vector<std::string> entries = recorder.entries();
    ASSERT_GE(entries.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 6, entries.end()),
              (std::vector<std::string>{diagnosticEntry("Transfer Interrupted!"), statusEntry(300),
                                        diagnosticEntry("Cannot receive packet from server!"),
                                        diagnosticEntry("Connection closed!"), statusEntry(11),
                                        statusEntry(18)}));
    EXPECT_TRUE(peer.waitUntilDone());
}

} // namespace
