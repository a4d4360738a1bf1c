// SPDX-License-Identifier: GPL-3.0-or-later
#include "extraction.h"

#include <cstdint>
#include <optional>

namespace telvane {

namespace {

// The length runs from the "&" through the ";", so the caller can step over the whole reference:
// "&amp;" gives the text "&" and length 5.
struct Entity {
    std::string text; // what it stands for
    std::size_t length; // characters it takes in the source
};

// Splits the code into groups of six bits behind a lead byte that tells the length: 0xE9 becomes
// C3 A9, 0x20AC becomes E2 82 AC. The caller has ruled out surrogates and values above 0x10FFFF.
void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// "&#" digits ";" or "&#x" hex digits ";" at the start of text. NUL,
// surrogates and values beyond U+10FFFF are not decoded.
std::optional<Entity> numericReference(std::string_view text)
{
    // The caller has checked the "&#", so the scan starts behind it.
    std::size_t i = 2;
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const std::size_t firstDigit = i;
    std::uint32_t code = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Once the value is out of range it stays as it is while the digits are still read.
        // Otherwise 4294967361 would wrap around to 65 and pass for "A".
        if (code <= 0x10FFFF)
            code = code * base + digit;
    }
    if (i == firstDigit || i >= text.size() || text[i] != ';')
        return std::nullopt;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    // Here i is the index of the ";": for "&#65;" that is 4, and the length is 5.
    Entity entity{{}, i + 1};
    appendUtf8(entity.text, code);
    return entity;
}

std::optional<Entity> entityAt(std::string_view text)
{
    // The escaped angle brackets are missing here because extractAnswer() handles them before it
    // calls entityAt().
    static constexpr struct {
        std::string_view name;
        char character;
    } named[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto &entry : named) {
        if (text.starts_with(entry.name))
            return Entity{std::string(1, entry.character), entry.name.size()};
    }
    if (text.starts_with("&#"))
        return numericReference(text);
    return std::nullopt;
}

} // namespace

std::string extractAnswer(std::string_view body)
{
    std::string collected;
    // Whatever stands before the first ">" is dropped, even if no "<" came before it.
    bool insideMarkup = true;
    for (char c : body) {
        if (c == '<')
            insideMarkup = true;
        else if (c == '>')
            insideMarkup = false;
        else if (!insideMarkup)
            collected += c;
    }
    if (collected.size() <= 4)
        return {};

    std::string answer;
    bool keep = true;
    const std::string_view text = collected;
    // Decoded text goes to answer and is not looked at again: "&amp;lt;" ends as the literal text
    // "&lt;" and does not start dropped markup.
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("&lt;")) {
            keep = false;
            i += 4;
        } else if (rest.starts_with("&gt;")) {
            // Written even if no "&lt;" came before: "&lt;b&gt;Hi" gives CR LF and then "Hi".
            answer += "\r\n";
            keep = true;
            i += 4;
        } else if (rest[0] == '&') {
            if (std::optional<Entity> entity = entityAt(rest)) {
                if (keep)
                    answer += entity->text;
                // Stepped over in full inside dropped markup too, so no part of the reference is
                // read as text.
                i += entity->length;
            } else {
                // An unknown or malformed reference stays as it is: the "&" is copied, and the
                // characters behind it follow as ordinary text.
                if (keep)
                    answer += '&';
                ++i;
            }
        } else {
            if (keep)
                answer += rest[0];
            ++i;
        }
    }
    return answer;
}

} // namespace telvane
