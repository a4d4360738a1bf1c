// SPDX-License-Identifier: GPL-3.0-or-later
// The seven exports: C entry points over the one process-wide Library. No C++
// exception crosses this boundary.
#include "library.h"
#include <telvane/telvane.h>

#include <string_view>

namespace {

// Destroyed at dlclose, which stops and joins a running worker.
telvane::Library library;

std::string_view textOf(const char *text) { return text ? std::string_view(text) : std::string_view(); }

template <typename Call>
int guarded(Call call, int onFailure) noexcept
{
    try {
        return call();
    } catch (...) {
        return onFailure;
    }
}

} // namespace

extern "C" {

int InitInstance(MessageWindow *window)
{
    return library.initInstance(window);
}

int Break(void)
{
    return library.breakExchange();
}

int SetInternetGate(const char *host, const char *port)
{
    return guarded([&] { return library.setInternetGate(textOf(host), textOf(port)); }, 1);
}

int VerifyQSO(const char *callFrom, const char *callTo, const char *qsoDate, const char *band,
              const char *mode)
{
    return guarded([&] {
        return library.verifyQSO(textOf(callFrom), textOf(callTo), textOf(qsoDate), textOf(band),
                                 textOf(mode));
    }, -1);
}

int GetQSLRoute(const char *call)
{
    return guarded([&] { return library.getQSLRoute(textOf(call)); }, -1);
}

int ImportLog(const char *user, const char *password, const char *callTo, const char *qsoDate,
              const char *timeOn, const char *band, const char *mode, const char *rstSent,
              const char *qslComment, const char *programId)
{
    return guarded([&] {
        return library.importLog(textOf(user), textOf(password), textOf(callTo), textOf(qsoDate),
                                 textOf(timeOn), textOf(band), textOf(mode), textOf(rstSent),
                                 textOf(qslComment), textOf(programId));
    }, -1);
}

int ValidateUser(const char *user, const char *password)
{
    return guarded([&] { return library.validateUser(textOf(user), textOf(password)); }, -1);
}

} // extern "C"
