// SPDX-License-Identifier: GPL-3.0-or-later
// Lowers the address-space limit of the test process for a scope, so that
// code that should stay bounded fails (with std::bad_alloc) instead of taking
// the machine's memory. Not under AddressSanitizer, whose shadow memory needs
// terabytes of address space: there the limit is not set.
#ifndef TARVIK_TESTS_SUPPORT_MEMORYLIMIT_H
#define TARVIK_TESTS_SUPPORT_MEMORYLIMIT_H

#include <cstddef>
#include <sys/resource.h>

namespace tarvik::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool CanLimitMemory = false;
#else
inline constexpr bool CanLimitMemory = true;
#endif

class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(std::size_t bytes)
    {
        if (!CanLimitMemory || ::getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        rlimit lowered = m_old;
        if (lowered.rlim_max == RLIM_INFINITY || bytes < lowered.rlim_max)
            lowered.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~ScopedMemoryLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_old);
    }
    ScopedMemoryLimit(const ScopedMemoryLimit &) = delete;
    ScopedMemoryLimit &operator=(const ScopedMemoryLimit &) = delete;

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace tarvik::test

#endif
