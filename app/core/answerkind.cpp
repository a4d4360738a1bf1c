// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/answerkind.h"

namespace {

// Decides an answer's kind by trying both words at each position from the left, so the earliest
// whole-word match wins and later text is not looked at.
bool isWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isWordAt(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.substr(at, word.size()) != word)
        return false;
    // The text's start and end count as word boundaries, so "OK" alone matches.
    if (at > 0 && isWordByte(text[at - 1]))
        return false;
    std::size_t end = at + word.size();
    return end == text.size() || !isWordByte(text[end]);
}

} // namespace

AnswerKind classifyAnswer(std::string_view answer)
{
    for (std::size_t at = 0; at < answer.size(); ++at) {
        if (isWordAt(answer, at, "OK"))
            return AnswerKind::Ok;
        if (isWordAt(answer, at, "Error"))
            return AnswerKind::Error;
    }
    return AnswerKind::Undelivered;
}
