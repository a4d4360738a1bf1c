// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cellrules.h"

#include "core/textrules.h"
#include <telvane/vocabulary.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace cellrules {

namespace {

bool digitIn(char c, char low, char high)
{
    return c >= low && c <= high;
}

bool allDigits(std::string_view s)
{
    for (char c : s) {
        if (!textrules::isDigit(c))
            return false;
    }
    return true;
}

constexpr std::array<ModeAlias, 30> Aliases{{
    {"A3J", "SSB"},        {"J3E", "SSB"},          {"USB", "SSB"},           {"LSB", "SSB"},
    {"PHONE", "SSB"},      {"VOICE", "SSB"},        {"A1", "CW"},             {"ASCII", "ASCI"},
    {"Clover", "CLO"},     {"CLOVER", "CLO"},       {"FeldHELL", "HELL"},     {"FM-HELL", "HELL"},
    {"Hellschreiber", "HELL"}, {"PSK-HELL", "HELL"}, {"Pactor", "PAC"},        {"Pactor II", "PAC2"},
    {"Pactor III", "PAC3"}, {"Packet", "PKT"},      {"PSK", "PSK31"},         {"BPSK", "PSK31"},
    {"BPSK31", "PSK31"},   {"QPSK", "PSK31"},       {"PSK63F", "PSK63"},      {"BPSK63", "PSK63"},
    {"PSK125F", "PSK125"}, {"Q15X25", "Q15"},       {"Throb", "THRB"},        {"THROB", "THRB"},
    {"Amtor", "TOR"},      {"AMTOR", "TOR"},
}};

// Entries that are equal when upper-cased name the same mode, so that looking
// a text up by its upper-cased form finds what an exact match would.
constexpr bool aliasesAgreeIgnoringCase()
{
    for (std::size_t i = 0; i < Aliases.size(); ++i) {
        for (std::size_t j = i + 1; j < Aliases.size(); ++j) {
            if (textrules::equalsIgnoringCase(Aliases[i].from, Aliases[j].from) && Aliases[i].to != Aliases[j].to)
                return false;
        }
    }
    return true;
}
static_assert(aliasesAgreeIgnoringCase());

constexpr std::size_t longestAlias()
{
    std::size_t longest = 0;
    for (const ModeAlias &alias : Aliases)
        longest = std::max(longest, alias.from.size());
    return longest;
}
constexpr std::size_t LongestAlias = longestAlias();

// FNV-1a of the upper-cased bytes.
constexpr std::uint64_t hashIgnoringCase(std::string_view s)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(textrules::toUpperAscii(c));
        h *= 1099511628211ull;
    }
    return h;
}

/// The alias table by upper-cased name: open addressing, each slot an entry's
/// index + 1 (0 is free). The first of entries equal ignoring case is kept.
class AliasIndex {
public:
    constexpr AliasIndex()
    {
        for (std::size_t i = 0; i < Aliases.size(); ++i) {
            std::size_t at = slotOf(Aliases[i].from);
            while (m_slots[at] != 0 && !textrules::equalsIgnoringCase(Aliases[m_slots[at] - 1].from, Aliases[i].from))
                at = (at + 1) % Slots;
            if (m_slots[at] == 0)
                m_slots[at] = static_cast<std::uint8_t>(i + 1);
        }
    }

    /// The entry whose name, upper-cased, is `upper`; null when none is.
    constexpr const ModeAlias *find(std::string_view upper) const
    {
        for (std::size_t at = slotOf(upper);; at = (at + 1) % Slots) {
            if (m_slots[at] == 0)
                return nullptr;
            const ModeAlias &alias = Aliases[m_slots[at] - 1];
            if (textrules::equalsIgnoringCase(alias.from, upper))
                return &alias;
        }
    }

private:
    static constexpr std::size_t Slots = 64;
    static_assert(Aliases.size() < Slots / 2);
    static constexpr std::size_t slotOf(std::string_view s) { return hashIgnoringCase(s) >> 58; }
    std::array<std::uint8_t, Slots> m_slots{};
};
constexpr AliasIndex AliasesByName;

/// A word of at most 7 bytes and its length packed into one number; the key
/// of NameSet. 0 is no word's key.
constexpr std::size_t PackedWordMax = 7;

template <bool UpperCase>
constexpr std::uint64_t packedWord(std::string_view word)
{
    std::uint64_t key = static_cast<std::uint64_t>(word.size()) << 56;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = UpperCase ? textrules::toUpperAscii(word[i]) : word[i];
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * i);
    }
    return key;
}

/// The names of a single-word list (one space before, between and after the
/// names), for membership tests without a scan of the list.
class NameSet {
public:
    constexpr explicit NameSet(std::string_view list)
    {
        std::size_t start = 1;
        while (start < list.size()) {
            const std::size_t end = list.find(' ', start);
            insert(packedWord<false>(list.substr(start, end - start)));
            start = end + 1;
        }
    }

    /// Whether `key` (a packedWord) is one of the names.
    constexpr bool contains(std::uint64_t key) const
    {
        for (std::size_t at = slotOf(key);; at = (at + 1) % Slots) {
            if (m_keys[at] == key)
                return true;
            if (m_keys[at] == 0)
                return false;
        }
    }

    /// The names fit a packed word and leave most slots free.
    static constexpr bool fits(std::string_view list)
    {
        if (list.size() < 2 || list.front() != ' ' || list.back() != ' ')
            return false;
        std::size_t names = 0;
        std::size_t start = 1;
        while (start < list.size()) {
            const std::size_t end = list.find(' ', start);
            if (end == start || end - start > PackedWordMax)
                return false;
            ++names;
            start = end + 1;
        }
        return names < Slots / 2;
    }

private:
    static constexpr std::size_t Slots = 128;
    static constexpr std::size_t slotOf(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 57; }
    constexpr void insert(std::uint64_t key)
    {
        std::size_t at = slotOf(key);
        while (m_keys[at] != 0 && m_keys[at] != key)
            at = (at + 1) % Slots;
        m_keys[at] = key;
    }
    std::array<std::uint64_t, Slots> m_keys{};
};

static_assert(NameSet::fits(telvane::BandList) && NameSet::fits(telvane::ModeList));
constexpr NameSet Bands(telvane::BandList);
constexpr NameSet Modes(telvane::ModeList);

/// Membership of a list by the list's own rule (" " + word + " " occurs in
/// it). A text without a space is a member exactly when it is one of the
/// names; one with a space (a run of names, "20M 17M") is looked for in the list.
template <bool UpperCase>
bool isListWord(const NameSet &names, std::string_view list, std::string_view text)
{
    if (text.find(' ') != std::string_view::npos)
        return telvane::isListMember(list, UpperCase ? std::string_view(telvane::upperCased(text)) : text);
    return !text.empty() && text.size() <= PackedWordMax && names.contains(packedWord<UpperCase>(text));
}

// 23CM is 1240.0 to 1300.0 MHz, the band amateurs use (1296.2 is its calling
// frequency); 1.25M starts at 222.0.
constexpr std::array<BandRange, 28> BandRanges{{
    {0.136, true, 0.137, "2190M"},      {1.8, true, 2.0, "160M"},          {3.5, true, 4.0, "80M"},
    {5.2, true, 5.5, "60M"},            {7.0, true, 7.3, "40M"},           {10.0, true, 10.15, "30M"},
    {14.0, true, 14.35, "20M"},         {18.0, true, 18.168, "17M"},       {21.0, true, 21.45, "15M"},
    {24.0, true, 24.99, "12M"},         {28.0, true, 29.7, "10M"},         {50.0, true, 54.0, "6M"},
    {70.0, true, 71.0, "4M"},           {144.0, true, 148.0, "2M"},        {222.0, true, 225.0, "1.25M"},
    {420.0, true, 450.0, "70CM"},       {902.0, false, 928.0, "33CM"},     {1240.0, true, 1300.0, "23CM"},
    {2300.0, true, 2450.0, "13CM"},     {3300.0, true, 3500.0, "9CM"},     {5650.0, true, 5925.0, "6CM"},
    {10000.0, true, 10500.0, "3CM"},    {24000.0, true, 24250.0, "1.25CM"}, {47000.0, true, 47200.0, "6MM"},
    {75500.0, true, 81000.0, "4MM"},    {119980.0, true, 120020.0, "2.5MM"}, {142000.0, true, 149000.0, "2MM"},
    {241000.0, true, 250000.0, "1MM"},
}};

constexpr bool rangesAscend()
{
    for (std::size_t i = 0; i < BandRanges.size(); ++i) {
        if (BandRanges[i].from > BandRanges[i].to || (i > 0 && BandRanges[i - 1].to >= BandRanges[i].from))
            return false;
    }
    return true;
}
static_assert(rangesAscend(), "bandOfFrequency searches the ranges by halves");

} // namespace

bool isValidCall(std::string_view call)
{
    return call.size() >= 3;
}

bool hasValidDatePrefix(std::string_view date)
{
    return date.size() >= 8 && allDigits(date.substr(0, 8)) && digitIn(date[0], '0', '2') && digitIn(date[6], '0', '3');
}

bool hasValidTimePrefix(std::string_view time)
{
    return time.size() >= 4 && allDigits(time.substr(0, 4)) && digitIn(time[0], '0', '2') && digitIn(time[2], '0', '5');
}

bool isValidReport(std::string_view report)
{
    return (report.size() == 2 || report.size() == 3) && textrules::leadingInteger(report) >= 10;
}

bool isValidBand(std::string_view band)
{
    return isListWord<true>(Bands, telvane::BandList, band);
}

bool isValidMode(std::string_view mode)
{
    return isListWord<false>(Modes, telvane::ModeList, mode);
}

std::span<const ModeAlias> modeAliases()
{
    return Aliases;
}

std::string_view normalizedMode(std::string_view mode, std::string &scratch)
{
    if (mode.size() <= LongestAlias) {
        char upper[LongestAlias];
        bool changed = false;
        for (std::size_t i = 0; i < mode.size(); ++i) {
            upper[i] = textrules::toUpperAscii(mode[i]);
            changed |= upper[i] != mode[i];
        }
        const std::string_view upperMode(upper, mode.size());
        if (const ModeAlias *alias = AliasesByName.find(upperMode))
            return alias->to;
        if (!changed)
            return mode;
        scratch.assign(upperMode);
        return scratch;
    }
    for (char c : mode) {
        if (textrules::toUpperAscii(c) != c) {
            scratch = telvane::upperCased(mode);
            return scratch;
        }
    }
    return mode;
}

std::string normalizedMode(std::string_view mode)
{
    std::string scratch;
    return std::string(normalizedMode(mode, scratch));
}

std::span<const BandRange> bandPlan()
{
    return BandRanges;
}

std::string_view bandOfFrequency(double mhz)
{
    // The first range that does not end below mhz is the only one that can hold it.
    const auto range = std::partition_point(BandRanges.begin(), BandRanges.end(),
                                            [mhz](const BandRange &r) { return r.to < mhz; });
    if (range == BandRanges.end())
        return "??";
    const bool aboveFrom = range->fromIncluded ? mhz >= range->from : mhz > range->from;
    return aboveFrom && mhz <= range->to ? range->band : "??";
}

std::string_view bandOfFrequencyText(std::string_view freq)
{
    if (freq.empty())
        return {};
    const std::size_t comma = freq.find(',');
    if (comma == std::string_view::npos) {
        if (freq.find('.') == std::string_view::npos)
            return {};
        return bandOfFrequency(textrules::leadingNumber(freq));
    }
    std::string copy(freq);
    copy[comma] = '.';
    return bandOfFrequency(textrules::leadingNumber(copy));
}

std::string_view bandOfSatMode(std::string_view satMode)
{
    for (const telvane::SatModeRule &rule : telvane::SatModeRules) {
        if (rule.name == satMode)
            return rule.band;
    }
    return "??";
}

} // namespace cellrules
