/*
 * Pure functions that judge one cell text each, as it stands and without trimming, plus a table
 * lookup that rewrites mode names; the band and mode tests are passed on to telvane.
 */
#pragma once

#include "textrules.h"
#include "vocabulary.h"

#include <string>
#include <string_view>

// Placeholder for the checker's cell rules until the core publishes them.
namespace rowcheck {

inline bool isCallValid(std::string_view s) { return s.size() >= 3; }

inline bool isDateValid(std::string_view s)
{
    // The length test guards the indexing below; bytes after the eighth are not looked at.
    if (s.size() < 8)
        return false;
    for (int i = 0; i < 8; ++i)
        if (!textrules::isDigit(s[i]))
            return false;
    return s[0] <= '2' && s[6] <= '3';
}

inline bool isTimeValid(std::string_view s)
{
    if (s.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!textrules::isDigit(s[i]))
            return false;
    // "2359" passes with '2' and '5'; "2360" fails on its third byte.
    return s[0] <= '2' && s[2] <= '5';
}

inline bool isReportValid(std::string_view s)
{
    // "59" and "599" pass; "5NN" reads as 5 and fails.
    return (s.size() == 2 || s.size() == 3) && textrules::leadingInteger(s) >= 10;
}

inline bool isBandValid(std::string_view s) { return telvane::isBand(s); }
inline bool isModeValid(std::string_view s) { return telvane::isMode(s); }

inline std::string rewrittenMode(std::string_view s)
{
    struct Alias { std::string_view from, to; };
    static constexpr Alias aliases[] = {
        {"A3J", "SSB"}, {"J3E", "SSB"}, {"USB", "SSB"}, {"LSB", "SSB"}, {"PHONE", "SSB"}, {"VOICE", "SSB"},
        {"A1", "CW"}, {"ASCII", "ASCI"}, {"Clover", "CLO"}, {"CLOVER", "CLO"},
        {"FeldHELL", "HELL"}, {"FM-HELL", "HELL"}, {"Hellschreiber", "HELL"}, {"PSK-HELL", "HELL"},
        {"Pactor", "PAC"}, {"Pactor II", "PAC2"}, {"Pactor III", "PAC3"}, {"Packet", "PKT"},
        {"PSK", "PSK31"}, {"BPSK", "PSK31"}, {"BPSK31", "PSK31"}, {"QPSK", "PSK31"},
        {"PSK63F", "PSK63"}, {"BPSK63", "PSK63"}, {"PSK125F", "PSK125"}, {"Q15X25", "Q15"},
        {"Throb", "THRB"}, {"THROB", "THRB"}, {"Amtor", "TOR"}, {"AMTOR", "TOR"},
    };
    // The match is exact and case-sensitive, hence both "Clover" and "CLOVER" in the table; a mode
    // not listed comes back unchanged.
    for (const Alias &alias : aliases)
        if (s == alias.from)
            return std::string(alias.to);
    return std::string(s);
}

} // namespace rowcheck
