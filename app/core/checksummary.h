// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <cstddef>
#include <string>
#include <vector>

/// How many checked cells of one column held one invalid text.
struct InvalidValueCount {
    std::string column; ///< the column's header text, trimmed
    std::string value;  ///< the cell text as it stands
    int rows = 0;

    bool operator==(const InvalidValueCount &) const = default;
};

/**
 * What the last Check Log found, for a user to act on: the rows checked, the
 * rows whose every checked cell is valid, the rest, and the invalid cells
 * counted by column and text, most frequent first (ties in column order, then
 * by text).
 */
struct CheckSummary {
    int rowsChecked = 0;
    int validRows = 0;
    int invalidRows = 0;
    std::vector<InvalidValueCount> invalidCells;

    /// "Checked 6,200 rows: 80 valid, 6,120 invalid. MODE FT8: 6,120 rows;
    /// BAND ??: 12 rows", naming at most `maxValues` texts and counting the
    /// rest ("and 3 more").
    std::string text(std::size_t maxValues = 10) const;
};

/// Reads the verdicts Check Log left in the table's checked columns.
CheckSummary summarizeCheck(const LogTable &table);

/// 6120 as "6,120".
std::string withThousandsSeparators(long long number);
