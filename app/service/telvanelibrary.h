// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <telvane/telvane.h>

#include <memory>
#include <string>

/**
 * libTelvane.so loaded with dlopen and its eight entry points bound by name.
 * A file that does not load, or lacks any of the eight, is not a library: open()
 * gives nothing, so a missing function is never called.
 *
 * Destroying the object unloads the library, which stops a running exchange and
 * waits for its worker. Unload only when no notification can block on the
 * thread that destroys it (see QueuedMessageWindow::close()).
 */
class TelvaneLibrary {
public:
    static std::unique_ptr<TelvaneLibrary> open(const std::string &path);
    ~TelvaneLibrary();

    TelvaneLibrary(const TelvaneLibrary &) = delete;
    TelvaneLibrary &operator=(const TelvaneLibrary &) = delete;

    const std::string &path() const { return m_path; }

    TelvaneInitInstance initInstance = nullptr;
    TelvaneBreak breakExchange = nullptr;
    TelvaneSetInternetGate setInternetGate = nullptr;
    TelvaneSetSecureTransport setSecureTransport = nullptr;
    TelvaneVerifyQSO verifyQso = nullptr;
    TelvaneGetQSLRoute getQslRoute = nullptr;
    TelvaneImportLog importLog = nullptr;
    TelvaneValidateUser validateUser = nullptr;

private:
    TelvaneLibrary(void *handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}

    void *m_handle;
    std::string m_path;
};
