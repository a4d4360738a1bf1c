// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

/// A name of BandList.
bool isValidBand(std::string_view band);

/// A name of ModeList (after modeAlias).
bool isValidMode(std::string_view mode);

/// The service's name for a mode written another way ("USB" -> "SSB"); any
/// other text as it is. Exact match, case distinct.
std::string_view modeAlias(std::string_view mode);

/**
 * The band of a FREQ cell (MHz): empty for an empty text or one with neither
 * ',' nor '.'; "??" when the number lies in no band. The first ',' reads as
 * the decimal point.
 */
std::string_view bandOfFrequencyText(std::string_view freq);

/// The band of a frequency in MHz, or "??".
std::string_view bandOfFrequency(double mhz);

/// The band a SAT_MODE cell stands for (exact match), or "??".
std::string_view bandOfSatMode(std::string_view satMode);

} // namespace cellrules
