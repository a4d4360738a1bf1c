// SPDX-License-Identifier: GPL-3.0-or-later
#include "extraction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks telvane::extractAnswer by comparing its result with the exact expected string, CR LF
// pairs and UTF-8 bytes included. A table of named cases runs through one parameterised test, and
// a plain test adds a long answer. The case name travels with its data into both the test name and
// the failure message.
struct ExtractionCase {
    const char *name;
    std::string body;
    std::string answer;
};

void PrintTo(const ExtractionCase &c, std::ostream *out) { *out << c.name; }

class AnswerExtraction : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(AnswerExtraction, keepsTheTextOutsideMarkupDecoded)
{
    EXPECT_EQ(telvane::extractAnswer(GetParam().body), GetParam().answer);
}

// References are decoded in a single pass, so an escaped ampersand followed by "lt;" ends as the
// entity text, not as a bracket. Tags that appear through decoding turn into CR LF. The names
// become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, AnswerExtraction, ::testing::Values(
    ExtractionCase{"textInsideElements", "<a><b>OK: stored</b></a>", "OK: stored"},
    ExtractionCase{"whiteSpaceBetweenElementsIsKept", "<a>\r\n<b>Error: no</b>\r\n</a>", "\r\nError: no\r\n"},
    ExtractionCase{"textBeforeTheFirstTagIsMarkup", "leading<a>answer</a>", "answer"},
    ExtractionCase{"fourCharactersGiveNothing", "<a>abcd</a>", ""},
    ExtractionCase{"fiveCharactersAreKept", "<a>abcde</a>", "abcde"},
    ExtractionCase{"emptyBody", "", ""},
    ExtractionCase{"escapedMarkupVanishes", "<r>&lt;b&gt;OK&lt;/b&gt;</r>", "\r\nOK\r\n"},
    ExtractionCase{"escapedLineBreak", "<r>line one&lt;br/&gt;line two</r>", "line one\r\nline two"},
    ExtractionCase{"namedEntities", "<r>Tom &amp; Jerry &quot;Q&apos;</r>", "Tom & Jerry \"Q'"},
    ExtractionCase{"decodedOnce", "<r>a &amp;lt; b</r>", "a &lt; b"},
    ExtractionCase{"decimalReference", "<r>caf&#233; &#x41;&#X42;</r>", "caf\xc3\xa9 AB"},
    ExtractionCase{"fourByteReference", "<r>radio &#x1F4FB;</r>", "radio \xf0\x9f\x93\xbb"},
    ExtractionCase{"referencesThatStay", "<r>&#0; &#xD800; &#x110000; &#; &#12 &nbsp;</r>",
                   "&#0; &#xD800; &#x110000; &#; &#12 &nbsp;"},
    ExtractionCase{"entitiesInsideEscapedMarkupAreDropped", "<r>&lt;a href=&quot;x&quot;&gt;OK</r>",
                   "\r\nOK"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AnswerExtraction, keepsAnAnswerBeyondTwoThousandCharacters)
{
    // Built with the count constructor, so a result cut at any length differs from it.
    const std::string text(5000, 'x');
    EXPECT_EQ(telvane::extractAnswer("<r>" + text + "</r>"), text);
}

} // namespace
