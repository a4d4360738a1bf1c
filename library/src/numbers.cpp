// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers.h"

namespace telvane {

namespace {

// Reads a signed number from the start of a text and clamps it to 32 bits. readNumber passes over
// blanks, a sign and a hexadecimal prefix, then takes characters for as long as digitValue accepts
// them.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c, int base)
{
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

ParsedNumber readNumber(std::string_view text, int base)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only if a hexadecimal digit follows: "0x1F" gives 31, but "0xg" gives
    // 0 with end at 1, just past the zero.
    if (base == 16 && i + 2 < text.size() && text[i] == '0'
        && (text[i + 1] == 'x' || text[i + 1] == 'X') && digitValue(text[i + 2], 16) >= 0)
        i += 2;

    ParsedNumber result;
    std::int64_t magnitude = 0;
    // The negative side reaches one further, to 2147483648, so that INT32_MIN can be formed.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::size_t digits = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            break;
        ++digits;
        // Growth stops once the limit is passed, which keeps the 64-bit product from overflowing,
        // while the remaining digits are still consumed so that end lies past them.
        if (magnitude <= limit)
            magnitude = magnitude * base + digit;
    }
    if (digits == 0)
        return result;
    if (magnitude > limit)
        magnitude = limit;
    result.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    result.end = i;
    return result;
}

} // namespace telvane
