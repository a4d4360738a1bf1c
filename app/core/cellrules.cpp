// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cellrules.h"

#include "core/textrules.h"
#include <telvane/vocabulary.h>

#include <array>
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

struct Alias {
    std::string_view from;
    std::string_view to;
};

constexpr std::array<Alias, 30> Aliases{{
    {"A3J", "SSB"},        {"J3E", "SSB"},          {"USB", "SSB"},           {"LSB", "SSB"},
    {"PHONE", "SSB"},      {"VOICE", "SSB"},        {"A1", "CW"},             {"ASCII", "ASCI"},
    {"Clover", "CLO"},     {"CLOVER", "CLO"},       {"FeldHELL", "HELL"},     {"FM-HELL", "HELL"},
    {"Hellschreiber", "HELL"}, {"PSK-HELL", "HELL"}, {"Pactor", "PAC"},        {"Pactor II", "PAC2"},
    {"Pactor III", "PAC3"}, {"Packet", "PKT"},      {"PSK", "PSK31"},         {"BPSK", "PSK31"},
    {"BPSK31", "PSK31"},   {"QPSK", "PSK31"},       {"PSK63F", "PSK63"},      {"BPSK63", "PSK63"},
    {"PSK125F", "PSK125"}, {"Q15X25", "Q15"},       {"Throb", "THRB"},        {"THROB", "THRB"},
    {"Amtor", "TOR"},      {"AMTOR", "TOR"},
}};

struct BandRange {
    double from;
    bool fromIncluded;
    double to;
    std::string_view band;
};

// 23CM is 1240.0 to 1300.0 MHz, the band amateurs use (1296.2 is its calling
// frequency); 1.25M starts at 222.0.
constexpr std::array<BandRange, 28> Bands{{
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
    return telvane::isBand(telvane::upperCased(band));
}

bool isValidMode(std::string_view mode)
{
    return telvane::isMode(mode);
}

std::string normalizedMode(std::string_view mode)
{
    for (const Alias &alias : Aliases) {
        if (alias.from == mode)
            return std::string(alias.to);
    }
    std::string upper = telvane::upperCased(mode);
    for (const Alias &alias : Aliases) {
        if (telvane::upperCased(alias.from) == upper)
            return std::string(alias.to);
    }
    return upper;
}

std::string_view bandOfFrequency(double mhz)
{
    for (const BandRange &range : Bands) {
        const bool aboveFrom = range.fromIncluded ? mhz >= range.from : mhz > range.from;
        if (aboveFrom && mhz <= range.to)
            return range.band;
    }
    return "??";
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
