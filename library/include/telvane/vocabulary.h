// SPDX-License-Identifier: GPL-3.0-or-later
// The band, mode and satellite-mode names the Kardo service accepts, and the
// rules that test a value against them. Header-only so that the program's
// checker and panes share the library's definitions without linking it.
#ifndef TELVANE_VOCABULARY_H
#define TELVANE_VOCABULARY_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvane {

// Each list: upper-case names separated by single spaces, with one space before
// the first name and one after the last.
inline constexpr std::string_view BandList =
    " 2190M 160M 80M 60M 40M 30M 20M 17M 15M 12M 10M 6M 4M 2M 1.25M 70CM 33CM 23CM"
    " 13CM 9CM 6CM 3CM 1.25CM 6MM 4MM 2.5MM 2MM 1MM ";
inline constexpr std::string_view ModeList =
    " SSB CW FM AM ASCI ATV CLO FAX GTOR HELL HFSK JT44 MFSK8 MFSK16 MTTY MT63 PAC"
    " PAC2 PAC3 PCW PKT PSK31 PSK63 PSK125 Q15 RTTY SSTV THRB TOR ";
// Every name here is itself two words ("SAT A").
inline constexpr std::string_view SatModeList =
    " SAT A SAT B SAT J SAT JL SAT K SAT KT SAT L SAT R SAT RA SAT RK SAT RT SAT S SAT T ";

// True when " " + value + " " occurs in list: a whole-word, case-sensitive
// match without trimming. The empty value is never a member.
constexpr bool isListMember(std::string_view list, std::string_view value)
{
    if (list.size() < value.size() + 2)
        return false;
    for (std::size_t at = 0; at + value.size() + 2 <= list.size(); ++at) {
        if (list[at] == ' ' && list[at + value.size() + 1] == ' '
            && list.substr(at + 1, value.size()) == value)
            return true;
    }
    return false;
}

constexpr bool isBand(std::string_view value) { return isListMember(BandList, value); }
constexpr bool isMode(std::string_view value) { return isListMember(ModeList, value); }
constexpr bool isSatMode(std::string_view value) { return isListMember(SatModeList, value); }

// ASCII a-z become A-Z; every other byte stays.
inline std::string upperCased(std::string_view value)
{
    std::string result(value);
    for (char &c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Longest argument a request slot takes; a longer one is refused.
inline constexpr std::size_t SlotCapacity = 259;
inline constexpr std::size_t CommentCapacity = 260;

// The library's date check: at least 8 characters, digit 0 is 0-2, digits
// 1-5 any, digit 6 is 0-3, digit 7 any. Further characters are not tested.
constexpr bool isValidDate(std::string_view date)
{
    const auto digitIn = [](char c, char first, char last) { return c >= first && c <= last; };
    if (date.size() < 8 || !digitIn(date[0], '0', '2') || !digitIn(date[6], '0', '3') || !digitIn(date[7], '0', '9'))
        return false;
    for (std::size_t i = 1; i <= 5; ++i) {
        if (!digitIn(date[i], '0', '9'))
            return false;
    }
    return true;
}

struct SatModeRule {
    std::string_view name;
    std::string_view band;
};

// Tried in this order; the first name found anywhere in the value gives the
// band. "SAT L" is the 23 cm uplink.
inline constexpr std::array<SatModeRule, 13> SatModeRules{{
    {"SAT A", "2M"}, {"SAT J", "2M"}, {"SAT JL", "2M"}, {"SAT RA", "2M"},
    {"SAT B", "70CM"}, {"SAT S", "70CM"},
    {"SAT L", "23CM"},
    {"SAT K", "15M"}, {"SAT KT", "15M"}, {"SAT R", "15M"}, {"SAT RK", "15M"},
    {"SAT RT", "15M"}, {"SAT T", "15M"},
}};

// The band a member of SatModeList stands for; the value itself when it is no
// member or holds no rule's name.
constexpr std::string_view satModeBand(std::string_view value)
{
    if (!isSatMode(value))
        return value;
    for (const SatModeRule &rule : SatModeRules) {
        if (value.find(rule.name) != std::string_view::npos)
            return rule.band;
    }
    return value;
}

// The library's band check: upper-case, map a satellite mode to its band, and
// accept the result when it is a word of BandList. Returns the band to send.
inline std::optional<std::string> checkedBand(std::string_view band)
{
    const std::string upper = upperCased(band);
    const std::string_view mapped = satModeBand(upper);
    if (!isBand(mapped))
        return std::nullopt;
    return std::string(mapped);
}

// The names of a single-word list (BandList or ModeList), in list order.
inline std::vector<std::string_view> listNames(std::string_view list)
{
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t start = list.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = list.find(' ', start);
        names.push_back(list.substr(start, end - start));
        at = end;
    }
    return names;
}

} // namespace telvane

#endif
