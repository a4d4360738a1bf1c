// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/textrules.h"

#include <charconv>
#include <limits>

namespace textrules {

std::int64_t leadingInteger(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isWhiteSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const int digit = s[i] - '0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

double leadingNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isWhiteSpace(s[i]))
        ++i;
    s.remove_prefix(i);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars takes neither a sign of '+' nor leading white space, and
    // reads "inf" and "nan", which are no decimal numbers here.
    if (s.empty() || !(isDigit(s.front()) || s.front() == '.'))
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    // Out of range: from_chars leaves value untouched; the sign of infinity
    // or zero is what strtod would give.
    if (result.ec == std::errc::result_out_of_range) {
        std::size_t k = 0;
        while (k < s.size() && (isDigit(s[k]) || s[k] == '.'))
            ++k;
        const bool tiny = k + 1 < s.size() && (s[k] == 'e' || s[k] == 'E') && s[k + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

} // namespace textrules
