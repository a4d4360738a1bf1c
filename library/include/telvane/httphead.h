// SPDX-License-Identifier: GPL-3.0-or-later
// How the library reads the framing headers of a response head. Header-only,
// as vocabulary.h, so that the program judges a response by the very rules the
// library framed it with.
#ifndef TELVANE_HTTPHEAD_H
#define TELVANE_HTTPHEAD_H

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace telvane {

// ASCII letters without regard to case; every other byte exactly.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lowered(x) == lowered(y); });
}

// Spaces and tabs removed at both ends.
constexpr std::string_view trimmedWhiteSpace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of the first header line of head named name (any case), white
// space around it removed. The status line is not a header.
constexpr std::optional<std::string_view> headerValue(std::string_view head, std::string_view name)
{
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos) {
        const std::size_t start = at + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end == std::string_view::npos ? end : end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalsIgnoringCase(line.substr(0, colon), name))
            return trimmedWhiteSpace(line.substr(colon + 1));
        at = end;
    }
    return std::nullopt;
}

// Chunked is the last coding of a Transfer-Encoding list when it is there at all.
constexpr bool endsWithChunked(std::string_view codings)
{
    const std::size_t comma = codings.rfind(',');
    const std::string_view last = comma == std::string_view::npos ? codings : codings.substr(comma + 1);
    return equalsIgnoringCase(trimmedWhiteSpace(last), "chunked");
}

} // namespace telvane

#endif
