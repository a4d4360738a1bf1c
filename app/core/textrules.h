// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

/// Byte-level text rules shared by the reader, the checker, the sender and the
/// export. Every rule works on 8-bit bytes; nothing depends on the locale.
namespace textrules {

/// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The text without leading and trailing white space.
constexpr std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isWhiteSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isWhiteSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

/// Equal when upper-cased byte by byte (ASCII letters only).
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toUpperAscii(a[i]) != toUpperAscii(b[i]))
            return false;
    }
    return true;
}

/**
 * The decimal integer at the start of the text: leading white space and one
 * sign allowed, reading stops at the first byte that is not a digit; text
 * that forms no number gives 0. Saturates instead of overflowing.
 */
std::int64_t leadingInteger(std::string_view s);

/**
 * The decimal number at the start of the text, in the C locale's form:
 * leading white space, an optional sign, digits with at most one '.', an
 * optional exponent; reading stops at the first byte that does not fit; text
 * that forms no number gives 0.
 */
double leadingNumber(std::string_view s);

} // namespace textrules
