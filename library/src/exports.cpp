// SPDX-License-Identifier: GPL-3.0-or-later
// libTelvane.so: the eight exports, forwarded to libTelvaneCore.so in the same
// folder. The core is loaded when this file is and is never unloaded; when the
// program unloads this file, the core stops the exchange of this load. A
// worker that cannot be waited for (the unload came from a handler it waits
// for) then ends in the core's code, which stays mapped, and none of its code
// is here.
#include "coreinterface.h"
#include <telvane/telvane.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

const TelvaneCoreInterface *core = nullptr;
TelvaneCoreInstance *instance = nullptr;
void *coreHandle = nullptr;

// The core beside the real file of this library (a symbolic link to it is
// followed), by its absolute path, so that no search can pick another one.
std::string corePath()
{
    Dl_info info{};
    if (::dladdr(&instance, &info) == 0 || !info.dli_fname)
        return {};
    char *real = ::realpath(info.dli_fname, nullptr);
    if (!real)
        return {};
    std::string path(real);
    std::free(real);
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    path.resize(slash + 1);
    path += TELVANE_CORE_FILE;
    return path;
}

__attribute__((constructor)) void loadCore()
{
    try {
        const std::string path = corePath();
        if (path.empty())
            return;
        // RTLD_NODELETE: the core stays mapped until the process ends.
        coreHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!coreHandle)
            return;
        auto entry = reinterpret_cast<TelvaneCoreEntryFunction>(::dlsym(coreHandle, TELVANE_CORE_ENTRY));
        const TelvaneCoreInterface *table = entry ? entry() : nullptr;
        if (!table || table->version != TELVANE_CORE_INTERFACE_VERSION)
            return;
        instance = table->create();
        if (instance)
            core = table;
    } catch (...) {
        // Out of memory while loading: every export then refuses.
    }
}

__attribute__((destructor)) void unloadCore()
{
    if (core)
        core->release(instance);
    core = nullptr;
    instance = nullptr;
    if (coreHandle)
        ::dlclose(coreHandle);
    coreHandle = nullptr;
}

} // namespace

extern "C" {

// Without its core the library refuses everything: InitInstance gives -1, as
// when the library cannot start.
int InitInstance(MessageWindow *window)
{
    return core ? core->initInstance(instance, window) : -1;
}

int Break(void)
{
    return core ? core->breakExchange(instance) : -1;
}

int SetInternetGate(const char *host, const char *port)
{
    return core ? core->setInternetGate(instance, host, port) : 1;
}

int SetSecureTransport(int on)
{
    return core ? core->setSecureTransport(instance, on) : 0;
}

int VerifyQSO(const char *callFrom, const char *callTo, const char *qsoDate, const char *band,
              const char *mode)
{
    return core ? core->verifyQSO(instance, callFrom, callTo, qsoDate, band, mode) : -1;
}

int GetQSLRoute(const char *call)
{
    return core ? core->getQSLRoute(instance, call) : -1;
}

int ImportLog(const char *user, const char *password, const char *callTo, const char *qsoDate,
              const char *timeOn, const char *band, const char *mode, const char *rstSent,
              const char *qslComment, const char *programId)
{
    return core ? core->importLog(instance, user, password, callTo, qsoDate, timeOn, band, mode,
                                  rstSent, qslComment, programId)
                : -1;
}

int ValidateUser(const char *user, const char *password)
{
    return core ? core->validateUser(instance, user, password) : -1;
}

} // extern "C"
