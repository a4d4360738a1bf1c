// SPDX-License-Identifier: GPL-3.0-or-later
// The band, mode and alias lookups against their plain definitions: the
// library's list rules and a scan of the alias table in order, on every entry
// and on the texts a lookup could get wrong.
#include "core/cellrules.h"

#include <telvane/vocabulary.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Changes only A to Z, whatever the locale, so digits and bytes such as \xC9 pass through as they
// are.
std::string lowerCased(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Every other letter flipped, starting with the first: "Pactor" -> "pAcToR".
std::string mixedCased(std::string_view s)
{
    std::string out(s);
    // The step of two counts positions, not letters, so a digit uses up a turn without changing:
    // "MFSK16" becomes "mFsK16".
    for (std::size_t i = 0; i < out.size(); i += 2) {
        char &c = out[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The names and their lookalikes: case variants, white space around them, a
// byte more or less, a NUL or a non-ASCII byte in them, runs of names.
std::vector<std::string> trickyTexts(const std::vector<std::string_view> &names)
{
    // A set, because the variants overlap: a name already in capitals equals its upper-cased form.
    // The NUL is built with a count, since the literal "\0" would convert to an empty string.
    std::set<std::string> texts{"",          " ",         "  ",        "\t",        std::string(1, '\0'),
                                "x",         "??",        "\xE9",      "12345678",  "ABCDEFGH",
                                "abcdefghijklmnopqrstuvwxyz0123456789",  "ZZZZZZZZZZZZZZZZZZZZZZZZ"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name(names[i]);
        for (const std::string &variant : {name, lowerCased(name), mixedCased(name), telvane::upperCased(name)}) {
            texts.insert(variant);
            texts.insert(" " + variant);
            texts.insert(variant + " ");
            texts.insert(variant + "\t");
            texts.insert(variant + "x");
            texts.insert(variant + variant);
            // Here too the count keeps the NUL; appending the literal "\0" would add nothing and
            // only repeat the variant.
            texts.insert(variant + std::string(1, '\0'));
            texts.insert(std::string(1, '\0') + variant);
            texts.insert(variant + "\xC9");
            // On an empty variant, substr(1) would throw std::out_of_range and size() - 1 would
            // wrap around.
            if (!variant.empty()) {
                texts.insert(variant.substr(1));
                texts.insert(variant.substr(0, variant.size() - 1));
            }
        }
        // The last name has no right neighbour. Pairs matter because the list rules accept a run
        // of neighbouring names, so the lookups have to agree on these as well.
        if (i + 1 < names.size()) {
            texts.insert(name + " " + std::string(names[i + 1])); // neighbours in a list
            texts.insert(lowerCased(name) + " " + lowerCased(names[i + 1]));
            texts.insert(name + "  " + std::string(names[i + 1]));
        }
        // Puts the last name in front of every name, itself included on the final pass. Being
        // inside the loop, back() is not reached for an empty list.
        texts.insert(std::string(names.back()) + " " + name); // not neighbours
    }
    return {texts.begin(), texts.end()};
}

std::vector<std::string_view> modeNames()
{
    // Both ends of every alias join the library's modes, so spellings known only to the alias
    // table are tried too. Repeats do no harm, as trickyTexts drops them.
    std::vector<std::string_view> names = telvane::listNames(telvane::ModeList);
    for (const cellrules::ModeAlias &alias : cellrules::modeAliases()) {
        names.push_back(alias.from);
        names.push_back(alias.to);
    }
    return names;
}

// normalizedMode as first written: an exact entry, then an entry equal when
// both are upper-cased, else the text upper-cased.
std::string plainNormalizedMode(std::string_view mode)
{
    // The exact pass has to finish before the one that ignores case; otherwise an earlier entry
    // differing only in case could win over an exact one further down.
    for (const cellrules::ModeAlias &alias : cellrules::modeAliases()) {
        if (alias.from == mode)
            return std::string(alias.to);
    }
    // Only a text without an alias comes back in this upper-cased form; an alias target is
    // returned just as the table spells it.
    const std::string upper = telvane::upperCased(mode);
    for (const cellrules::ModeAlias &alias : cellrules::modeAliases()) {
        if (telvane::upperCased(alias.from) == upper)
            return std::string(alias.to);
    }
    return upper;
}

std::string_view plainBandOfFrequency(double mhz)
{
    for (const cellrules::BandRange &range : cellrules::bandPlan()) {
        const bool aboveFrom = range.fromIncluded ? mhz >= range.from : mhz > range.from;
        if (aboveFrom && mhz <= range.to)
            return range.band;
    }
    return "??";
}

// PrintToString quotes the text and escapes control characters, so a trailing tab or a NUL stays
// visible in a failure message.
std::string printable(std::string_view s)
{
    return testing::PrintToString(std::string(s));
}

} // namespace

TEST(CellRuleLookups, acceptABandExactlyWhenTheLibrarysBandListDoes)
{
    // The band lookup ignores case, so the library is asked about the upper-cased text: "1.25cm"
    // is checked there as "1.25CM".
    for (const std::string &text : trickyTexts(telvane::listNames(telvane::BandList)))
        EXPECT_EQ(cellrules::isValidBand(text), telvane::isBand(telvane::upperCased(text))) << printable(text);
    // Spot checks that the comparison above is not vacuous.
    EXPECT_TRUE(cellrules::isValidBand("1.25cm"));
    EXPECT_TRUE(cellrules::isValidBand("20m 17M")) << "a run of neighbouring names is a member, as in the library";
    EXPECT_FALSE(cellrules::isValidBand("20M "));
}

TEST(CellRuleLookups, acceptAModeExactlyWhenTheLibrarysModeListDoes)
{
    // Unlike bands, modes are compared as written, so the text goes to both sides unchanged and
    // "mfsk16" is refused though "MFSK16" is a mode.
    for (const std::string &text : trickyTexts(modeNames()))
        EXPECT_EQ(cellrules::isValidMode(text), telvane::isMode(text)) << printable(text);
    EXPECT_TRUE(cellrules::isValidMode("MFSK16"));
    EXPECT_FALSE(cellrules::isValidMode("mfsk16"));
    EXPECT_TRUE(cellrules::isValidMode("PAC2 PAC3"));
}

TEST(CellRuleLookups, normalizeModesAsAScanOfTheAliasTableDoes)
{
    for (const std::string &text : trickyTexts(modeNames())) {
        const std::string expected = plainNormalizedMode(text);
        EXPECT_EQ(cellrules::normalizedMode(text), expected) << printable(text);
        // The buffer starts out filled, so an overload that appended to it or returned its old
        // content would fail the comparison.
        std::string scratch = "left over";
        const std::string_view view = cellrules::normalizedMode(text, scratch);
        EXPECT_EQ(view, expected) << printable(text);
        // Comparing addresses shows that the view refers to the caller's own text. Such a view is
        // valid only as long as that text lives and stays unchanged.
        if (expected == text) {
            EXPECT_EQ(view.data(), text.data()) << printable(text) << " is already normal: no copy";
        }
    }
}

TEST(CellRuleLookups, findTheBandOfEveryFrequencyAsAScanOfTheBandPlanDoes)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Signed zeros, a negative value, extreme magnitudes, infinities and NaN lie outside ordinary
    // use, yet the lookup must answer them as the scan does.
    std::vector<double> frequencies{0.0, -0.0, -1.0, 1e-300, 1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    const auto plan = cellrules::bandPlan();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        for (const double edge : {plan[i].from, plan[i].to}) {
            frequencies.push_back(edge);
            // The nearest doubles on either side of an edge reveal a "<" used in place of "<=",
            // which the midpoints would miss.
            frequencies.push_back(std::nextafter(edge, -inf));
            frequencies.push_back(std::nextafter(edge, inf));
        }
        frequencies.push_back((plan[i].from + plan[i].to) / 2);
        if (i + 1 < plan.size())
            frequencies.push_back((plan[i].to + plan[i + 1].from) / 2); // between two bands
    }
    for (const double mhz : frequencies)
        EXPECT_EQ(cellrules::bandOfFrequency(mhz), plainBandOfFrequency(mhz)) << mhz;
    // Fixed answers that do not depend on plainBandOfFrequency, so a mistake shared by the lookup
    // and the scan would still show here.
    EXPECT_EQ(cellrules::bandOfFrequency(902.0), "??") << "33CM leaves out its lower edge";
    EXPECT_EQ(cellrules::bandOfFrequency(241000.0), "1MM");
}
