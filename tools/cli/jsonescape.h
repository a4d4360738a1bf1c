// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/**
 * The escaping of a byte string inside JSON quotes, written into a raw
 * buffer: '"' and '\\' get a backslash, \b \f \n \r \t their short escapes,
 * other bytes below 0x20 and every byte from 0x80 up \u00XX (one code point
 * per byte, upper-case hex), and the rest (0x20 to 0x7F) stay as they are.
 * The output is ASCII and maps back to the bytes exactly.
 */
namespace jsonescape {

/// Output bytes one input byte can take at most (\u00XX).
inline constexpr std::size_t MaxPerByte = 6;
/// Bytes past its result that escape() may overwrite: it stores whole words.
inline constexpr std::size_t Slack = 16;

/// Room escape() needs for a text of `bytes` bytes.
constexpr std::size_t room(std::size_t bytes)
{
    return MaxPerByte * bytes + Slack;
}

/// A byte's escaped form padded to eight bytes, so that it is stored as one
/// word; `length` says how much of it counts.
struct Escaped {
    char text[7];
    std::uint8_t length;
};
static_assert(sizeof(Escaped) == 8);

namespace detail {
constexpr std::array<Escaped, 256> makeTable()
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::array<Escaped, 256> table{};
    for (int b = 0; b < 256; ++b) {
        Escaped &e = table[static_cast<std::size_t>(b)];
        const auto shortForm = [&e](char letter) {
            e.text[0] = '\\';
            e.text[1] = letter;
            e.length = 2;
        };
        switch (b) {
        case '"': shortForm('"'); continue;
        case '\\': shortForm('\\'); continue;
        case '\b': shortForm('b'); continue;
        case '\f': shortForm('f'); continue;
        case '\n': shortForm('n'); continue;
        case '\r': shortForm('r'); continue;
        case '\t': shortForm('t'); continue;
        default: break;
        }
        if (b < 0x20 || b >= 0x80) {
            e.text[0] = '\\';
            e.text[1] = 'u';
            e.text[2] = '0';
            e.text[3] = '0';
            e.text[4] = hex[b >> 4];
            e.text[5] = hex[b & 0xF];
            e.length = 6;
        } else {
            e.text[0] = static_cast<char>(b);
            e.length = 1;
        }
    }
    return table;
}

} // namespace detail

/// The escaped form of every byte.
inline constexpr std::array<Escaped, 256> Table = detail::makeTable();

/// Writes one byte's escaped form at out (eight bytes stored); returns its end.
inline char *put(char *out, unsigned char byte)
{
    const Escaped &e = Table[byte];
    std::memcpy(out, &e, sizeof e);
    return out + e.length;
}

namespace detail {

/// Whether any byte of the word needs escaping: below 0x20, from 0x80 up, '"' or '\\'.
template <typename Word> constexpr bool hasSpecial(Word x)
{
    constexpr Word ones = static_cast<Word>(~Word{0}) / 0xFF;
    constexpr Word high = ones * 0x80;
    const Word quote = x ^ (ones * '"');
    const Word backslash = x ^ (ones * '\\');
    // Each term flags a byte of a kind exactly while no byte has its high
    // bit set; the first term catches those.
    const Word t = x | ((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash);
    return (t & high) != 0;
}

/// Copies a text of 4 to 16 plain bytes as two overlapping words; false
/// (and nothing written that counts) when a byte needs escaping.
template <typename Word> inline bool copyPlain(char *out, const char *p, std::size_t n)
{
    Word first;
    Word last;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + n - sizeof last, sizeof last);
    if (hasSpecial(first) || hasSpecial(last))
        return false;
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + n - sizeof last, &last, sizeof last);
    return true;
}

/// escape() for a text of at most 16 bytes.
inline char *escapeShort(char *out, const char *p, const char *end)
{
    const std::size_t n = static_cast<std::size_t>(end - p);
    if (n >= 8 ? copyPlain<std::uint64_t>(out, p, n) : n >= 4 && copyPlain<std::uint32_t>(out, p, n))
        return out + n;
    while (p < end)
        out = put(out, static_cast<unsigned char>(*p++));
    return out;
}

} // namespace detail

/**
 * Writes the escaped form of `bytes` (no quotes) at `out`, which must have
 * room(bytes.size()) bytes; returns the end of what it wrote.
 */
inline char *escape(char *out, std::string_view bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    if (bytes.size() <= 16)
        return detail::escapeShort(out, p, end);
#if defined(__SSE2__)
    // Sixteen bytes at a time while they last: all plain is one store; else
    // the plain ones before the first that needs escaping, then that one.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed compare: bytes from 0x80 up are negative, so below 0x20 too.
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
        if (mask == 0) {
            out += 16;
            p += 16;
            continue;
        }
        const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
        out += plain;
        p += plain;
        out = put(out, static_cast<unsigned char>(*p++));
    }
#else
    while (end - p > 16)
        out = put(out, static_cast<unsigned char>(*p++));
#endif
    return detail::escapeShort(out, p, end);
}

} // namespace jsonescape
