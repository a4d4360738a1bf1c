// SPDX-License-Identifier: GPL-3.0-or-later
// Reading numbers from received texts the way C's strtol reads them, but
// into a signed 32-bit value.
#ifndef TELVANE_NUMBERS_H
#define TELVANE_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace telvane {

struct ParsedNumber {
    std::int32_t value = 0;
    // Offset just past the last digit; 0 when there were no digits.
    std::size_t end = 0;

    // A value beyond 32 bits clamps to a limit; both limits count as overflow.
    bool overflowed() const { return value == INT32_MAX || value == INT32_MIN; }
};

// Skips leading white space and one sign, then reads digits of base 10 or 16
// (base 16 also takes a "0x" prefix) up to the first other character.
ParsedNumber readNumber(std::string_view text, int base);

} // namespace telvane

#endif
