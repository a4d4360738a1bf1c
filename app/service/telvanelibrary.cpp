// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/telvanelibrary.h"

#include <dlfcn.h>

namespace {

// Loads a shared library and looks up its entry points by name, casting each address to the type
// of the pointer that receives it. The library object takes the handle before the lookups start,
// so when one fails its destructor closes the library again.
template <typename Function> bool bind(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

} // namespace

std::unique_ptr<TelvaneLibrary> TelvaneLibrary::open(const std::string &path)
{
    // Only an absolute path: a bare name would let the loader search elsewhere.
    if (path.empty() || path.front() != '/')
        return nullptr;
    // RTLD_NOW makes a library with unresolved functions fail here and not at a later call;
    // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    std::unique_ptr<TelvaneLibrary> library(new TelvaneLibrary(handle, path));
    bool complete = bind(handle, "InitInstance", library->initInstance)
        && bind(handle, "Break", library->breakExchange)
        && bind(handle, "SetInternetGate", library->setInternetGate)
        && bind(handle, "SetSecureTransport", library->setSecureTransport)
        && bind(handle, "VerifyQSO", library->verifyQso)
        && bind(handle, "GetQSLRoute", library->getQslRoute)
        && bind(handle, "ImportLog", library->importLog)
        && bind(handle, "ValidateUser", library->validateUser);
    if (!complete)
        return nullptr;
    return library;
}

TelvaneLibrary::~TelvaneLibrary()
{
    dlclose(m_handle);
}
