// SPDX-License-Identifier: GPL-3.0-or-later
// libTelvaneCore.so's one export: the table the eight exports of libTelvane.so
// forward to, each load of libTelvane.so with a Library of its own. No C++
// exception crosses this boundary.
#include "coreinterface.h"
#include "library.h"
#include <telvane/telvane.h>

#include <new>
#include <string_view>

namespace {

using telvane::Library;

// The instance type is opaque to the callers; the cast undoes the one in create(), so only a
// pointer from there may come in.
Library &libraryOf(TelvaneCoreInstance *instance) { return *reinterpret_cast<Library *>(instance); }

// A null pointer becomes the empty text, because a string_view must not be built from null. The
// view copies nothing and is valid only as long as the caller's string.
std::string_view textOf(const char *text) { return text ? std::string_view(text) : std::string_view(); }

// Runs call and turns whatever it throws into onFailure, so the program sees an ordinary failure
// code. The lambdas passed in capture by reference, which holds because they run before guarded()
// returns.
template <typename Call>
int guarded(Call call, int onFailure) noexcept
{
    try {
        return call();
    } catch (...) {
        return onFailure;
    }
}

TelvaneCoreInstance *create() noexcept
{
    try {
        return reinterpret_cast<TelvaneCoreInstance *>(new Library);
    } catch (...) {
        // loadCore() then leaves its table pointer null, and the exports of libTelvane.so refuse.
        return nullptr;
    }
}

void release(TelvaneCoreInstance *instance) noexcept
{
    // The instance must not be used after this call; a null one is ignored.
    if (instance)
        Library::shutDown(&libraryOf(instance));
}

int initInstance(TelvaneCoreInstance *instance, MessageWindow *window) noexcept
{
    // Not wrapped in guarded(): an exception from here would meet noexcept and end the process, so
    // the called method must not throw. The same holds for breakExchange() and
    // setSecureTransport().
    return libraryOf(instance).initInstance(window);
}

int breakExchange(TelvaneCoreInstance *instance) noexcept
{
    return libraryOf(instance).breakExchange();
}

int setInternetGate(TelvaneCoreInstance *instance, const char *host, const char *port) noexcept
{
    // Failure is 1 here and not -1, the same value SetInternetGate gives when there is no core.
    return guarded([&] { return libraryOf(instance).setInternetGate(textOf(host), textOf(port)); }, 1);
}

int setSecureTransport(TelvaneCoreInstance *instance, int on) noexcept
{
    return libraryOf(instance).setSecureTransport(on);
}

int verifyQSO(TelvaneCoreInstance *instance, const char *callFrom, const char *callTo,
              const char *qsoDate, const char *band, const char *mode) noexcept
{
    return guarded([&] {
        return libraryOf(instance).verifyQSO(textOf(callFrom), textOf(callTo), textOf(qsoDate),
                                             textOf(band), textOf(mode));
    }, -1);
}

int getQSLRoute(TelvaneCoreInstance *instance, const char *call) noexcept
{
    return guarded([&] { return libraryOf(instance).getQSLRoute(textOf(call)); }, -1);
}

int importLog(TelvaneCoreInstance *instance, const char *user, const char *password,
              const char *callTo, const char *qsoDate, const char *timeOn, const char *band,
              const char *mode, const char *rstSent, const char *qslComment,
              const char *programId) noexcept
{
    return guarded([&] {
        // Ten arguments of one type: the compiler would not notice two of them swapped.
        return libraryOf(instance).importLog(textOf(user), textOf(password), textOf(callTo),
                                             textOf(qsoDate), textOf(timeOn), textOf(band),
                                             textOf(mode), textOf(rstSent), textOf(qslComment),
                                             textOf(programId));
    }, -1);
}

int validateUser(TelvaneCoreInstance *instance, const char *user, const char *password) noexcept
{
    return guarded([&] { return libraryOf(instance).validateUser(textOf(user), textOf(password)); }, -1);
}

// Takes no instance, since the count covers the workers of all instances.
int runningWorkers() noexcept { return Library::runningWorkers(); }

// Filled by position, so the order must be that of TelvaneCoreInterface. setInternetGate and
// validateUser have the same signature, and swapping them would still compile. A change to the
// table needs a new version number.
constexpr TelvaneCoreInterface table{
    TELVANE_CORE_INTERFACE_VERSION, create, release, initInstance, breakExchange, setInternetGate,
    setSecureTransport, verifyQSO, getQSLRoute, importLog, validateUser, runningWorkers,
};

} // namespace

extern "C" TELVANE_API const TelvaneCoreInterface *TelvaneCoreEntry(void)
{
    // The table has static storage, so the pointer stays valid while the core is mapped.
    return &table;
}
