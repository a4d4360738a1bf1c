// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

/// The rules by which a cell passes, shared by the checker and the sender.
/// Texts are taken as they stand: no trimming, lengths in bytes.
namespace cellrules {

/// At least 3 characters.
bool isValidCall(std::string_view call);

/// The first eight are digits, the first '0' to '2', the seventh '0' to '3'
/// (shorter texts fail). Month and day are not checked further.
bool hasValidDatePrefix(std::string_view date);

/// The first four are digits, the first '0' to '2', the third '0' to '5'.
bool hasValidTimePrefix(std::string_view time);

/// 2 or 3 characters, and the number at its start is at least 10.
bool isValidReport(std::string_view report);

/// A name of BandList, without regard to case ("20m" passes): ADIF
/// enumerations are case-insensitive and the library upper-cases the band it
/// sends.
bool isValidBand(std::string_view band);

/// A name of ModeList, exactly (after normalizedMode).
bool isValidMode(std::string_view mode);

/// An entry of the alias table: a name some loggers write for a mode, and
/// the service's name for it.
struct ModeAlias {
    std::string_view from;
    std::string_view to;
};

/// The alias table, in the order normalizedMode tries it.
std::span<const ModeAlias> modeAliases();

/**
 * The service's name for a mode: a text that is an entry of the alias table
 * gives that entry's mode ("USB" -> "SSB"); otherwise one that equals an entry
 * when both are upper-cased (ASCII letters only) gives that entry's mode
 * ("usb" -> "SSB", "pactor" -> "PAC"); any other text is upper-cased
 * ("ft8" -> "FT8").
 */
std::string normalizedMode(std::string_view mode);

/// The same without a copy where none is needed: the result is `mode` itself
/// when normalizing changes nothing, else an alias entry's mode or the
/// upper-cased text, written into `scratch`.
std::string_view normalizedMode(std::string_view mode, std::string &scratch);

/**
 * The band of a FREQ cell (MHz): empty for an empty text or one with neither
 * ',' nor '.'; "??" when the number lies in no band. The first ',' reads as
 * the decimal point.
 */
std::string_view bandOfFrequencyText(std::string_view freq);

/// A band's frequencies in MHz: from `from` (included or not) to `to` (included).
struct BandRange {
    double from;
    bool fromIncluded;
    double to;
    std::string_view band;
};

/// Every band bandOfFrequency knows, lowest first; no two overlap.
std::span<const BandRange> bandPlan();

/// The band of a frequency in MHz, or "??".
std::string_view bandOfFrequency(double mhz);

/// The band a SAT_MODE cell stands for (exact match), or "??".
std::string_view bandOfSatMode(std::string_view satMode);

} // namespace cellrules
