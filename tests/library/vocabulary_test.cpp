// SPDX-License-Identifier: GPL-3.0-or-later
#include <telvane/vocabulary.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using telvane::BandList;
using telvane::ModeList;
using telvane::SatModeList;

// Checks the band and mode lists and the functions that search and translate them. Two tables of
// cases run through isListMember and checkedBand, one test per row, and plain tests then look at
// the lists themselves. A list is a single string of words with one blank between them and one at
// each end, and the tests share no state beyond these constants.
struct MembershipCase {
    std::string_view list;
    std::string_view value;
    bool member;
};

void PrintTo(const MembershipCase &c, std::ostream *out) { *out << '"' << c.value << '"'; }

class ListMembership : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(ListMembership, matchesWholeWordsOnly)
{
    const MembershipCase &c = GetParam();
    EXPECT_EQ(telvane::isListMember(c.list, c.value), c.member) << "value \"" << c.value << "\"";
}

// "M" and "PSK" occur inside listed words such as 2M and PSK31, so a plain substring search would
// wrongly accept them. "SAT" is a member because the satellite modes contain a blank themselves
// and it stands there as a whole word.
INSTANTIATE_TEST_SUITE_P(Cases, ListMembership, ::testing::Values(
    MembershipCase{BandList, "2M", true},
    MembershipCase{BandList, "2190M", true},  // first word
    MembershipCase{BandList, "1MM", true},    // last word
    MembershipCase{BandList, "M", false},
    MembershipCase{BandList, "0M", false},
    MembershipCase{BandList, "", false},
    MembershipCase{BandList, "2m", false},    // case-sensitive
    MembershipCase{BandList, " 2M", false},   // not trimmed
    MembershipCase{BandList, "2M ", false},
    MembershipCase{BandList, "24CM", false},
    MembershipCase{ModeList, "PSK31", true},
    MembershipCase{ModeList, "PSK", false},
    MembershipCase{ModeList, "ssb", false},
    MembershipCase{ModeList, "", false},
    MembershipCase{SatModeList, "SAT JL", true},
    MembershipCase{SatModeList, "SAT", true},
    MembershipCase{SatModeList, "SAT Q", false}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

struct BandCase {
    std::string_view band;
    // Holds the band expected to be sent, or nullopt when the input must be refused.
    std::optional<std::string_view> sent;
};

void PrintTo(const BandCase &c, std::ostream *out) { *out << '"' << c.band << '"'; }

class BandCheck : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandCheck, upperCasesMapsSatelliteModesAndAcceptsListedBands)
{
    const BandCase &c = GetParam();
    const std::optional<std::string> sent = telvane::checkedBand(c.band);
    // An ASSERT, because the comparison below reads both optionals and may only do so when both
    // hold a value.
    ASSERT_EQ(sent.has_value(), c.sent.has_value()) << "band \"" << c.band << "\"";
    if (sent) {
        EXPECT_EQ(*sent, *c.sent);
    }
}

// "sat jl" becomes SAT JL and then 2M. "SAT RA" also begins with SAT R, so testing the shorter
// rule first would choose the wrong band. Bare "SAT" is refused although it counts as a list
// member.
INSTANTIATE_TEST_SUITE_P(Cases, BandCheck, ::testing::Values(
    BandCase{"2m", "2M"},
    BandCase{"12m", "12M"},
    BandCase{"70cm", "70CM"},
    BandCase{"m", std::nullopt},
    BandCase{"sat jl", "2M"},
    BandCase{"SAT RK", "15M"},
    BandCase{"SAT RA", "2M"},   // its rule comes before SAT R
    BandCase{"SAT B", "70CM"},
    BandCase{"SAT S", "70CM"},
    BandCase{"SAT L", "23CM"},
    BandCase{"SAT T", "15M"},
    BandCase{"SAT", std::nullopt},
    BandCase{"2M ", std::nullopt},
    BandCase{" 2M", std::nullopt},
    BandCase{"", std::nullopt}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(VocabularyLists, holdTheirNamesInOrder)
{
    const auto bands = telvane::listNames(BandList);
    ASSERT_EQ(bands.size(), 28u);
    EXPECT_EQ(bands.front(), "2190M");
    EXPECT_EQ(bands.back(), "1MM");
    const auto modes = telvane::listNames(ModeList);
    ASSERT_EQ(modes.size(), 29u);
    EXPECT_EQ(modes.front(), "SSB");
    EXPECT_EQ(modes.back(), "TOR");
    // The outer blanks give the first and last words the same surroundings as the others, and a
    // double blank would amount to an empty word.
    for (std::string_view list : {BandList, ModeList, SatModeList}) {
        EXPECT_EQ(list.front(), ' ');
        EXPECT_EQ(list.back(), ' ');
        EXPECT_EQ(list.find("  "), std::string_view::npos);
    }
}

TEST(SatelliteModes, everyListedModeMapsToAListedBand)
{
    // Written out by hand, because cutting the list at its blanks would tear "SAT A" into two
    // words.
    const std::string_view modes[] = {"SAT A", "SAT B", "SAT J", "SAT JL", "SAT K", "SAT KT", "SAT L",
                                      "SAT R", "SAT RA", "SAT RK", "SAT RT", "SAT S", "SAT T"};
    for (std::string_view mode : modes) {
        EXPECT_TRUE(telvane::isSatMode(mode)) << mode;
        EXPECT_TRUE(telvane::isBand(telvane::satModeBand(mode))) << mode;
    }
}

} // namespace
