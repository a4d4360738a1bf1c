// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

/// How the service answered one card. The values are the ones the bridge hands
/// the log sender.
enum class AnswerKind : int {
    Undelivered = 0, ///< neither "OK" nor "Error"
    Ok = 1,          ///< "OK" comes first
    Error = 2,       ///< "Error" comes first
};

/**
 * Classifies a service answer. "OK" and "Error" count only as whole words (the
 * bytes around a match are not ASCII letters or digits), case-sensitive, and the
 * one that comes first decides: "Result: OK, ..." and "OK: Kardo already sent"
 * are Ok, "Error: duplicate QSO with OK/DL1ABC" is Error, "BOOKED" or "Errors"
 * alone are Undelivered.
 */
AnswerKind classifyAnswer(std::string_view answer);
