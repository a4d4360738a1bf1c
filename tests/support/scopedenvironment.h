// SPDX-License-Identifier: GPL-3.0-or-later
// Sets an environment variable for a scope and restores it afterwards.
#ifndef TARVIK_TESTS_SUPPORT_SCOPEDENVIRONMENT_H
#define TARVIK_TESTS_SUPPORT_SCOPEDENVIRONMENT_H

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvik::test {

// Saves the variable's current value, sets the new one, and on destruction puts the old value back
// or removes the variable if there was none.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string &value) : m_name(std::move(name))
    {
        // A null result leaves m_old empty, which keeps a variable that was unset apart from one
        // set to an empty string. The old text is copied before setenv can invalidate the pointer.
        if (const char *old = std::getenv(m_name.c_str()))
            m_old = old;
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace tarvik::test

#endif
