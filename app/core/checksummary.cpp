// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/checksummary.h"

#include "core/logcolumns.h"
#include "core/textrules.h"

#include <algorithm>
#include <map>
#include <utility>

// Turns the verdicts stored as cell states into counts, and the counts into a sentence for the
// user. summarizeCheck finds the columns afresh from the header row and gathers everything in one
// pass over the data rows. CheckSummary::text then works on those counts alone, without the table.
std::string withThousandsSeparators(long long number)
{
    const bool negative = number < 0;
    std::string digits = std::to_string(negative ? -number : number);
    // Going from the right keeps the positions still to come valid: 1234567 becomes 1234,567 and
    // then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return negative ? "-" + digits : digits;
}

CheckSummary summarizeCheck(const LogTable &table)
{
    const LogColumns c = LogColumns::find(table);
    std::vector<int> checked;
    // A missing column is -1 and drops out. STATUS is not in the list, so an Invalid mark there
    // does not count against a row.
    for (int column : {c.call, c.qsoDate, c.timeOn, c.rstSent, c.band, c.mode, c.comment}) {
        if (column >= 0)
            checked.push_back(column);
    }
    std::sort(checked.begin(), checked.end());

    CheckSummary summary;
    // (column, text) -> rows; the column index keeps ties in column order.
    std::map<std::pair<int, std::string>, int> counts;
    for (int row = 1; row < table.rowCount(); ++row) {
        bool valid = true;
        for (int column : checked) {
            if (table.state(row, column) != CellState::Invalid)
                continue;
            valid = false;
            // A row with two invalid cells adds to two entries here but only once to invalidRows,
            // so the entries can sum to more than that.
            ++counts[{column, std::string(table.text(row, column))}];
        }
        ++summary.rowsChecked;
        ++(valid ? summary.validRows : summary.invalidRows);
    }
    std::vector<std::pair<std::pair<int, std::string>, int>> sorted(counts.begin(), counts.end());
    // The map already yields column order, then text order; a stable sort keeps that order among
    // equal counts.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    for (auto &[key, rows] : sorted) {
        summary.invalidCells.push_back(
            {std::string(textrules::trimmed(table.text(0, key.first))), std::move(key.second), rows});
    }
    return summary;
}

std::string CheckSummary::text(std::size_t maxValues) const
{
    std::string text = "Checked " + withThousandsSeparators(rowsChecked) + (rowsChecked == 1 ? " row: " : " rows: ");
    if (invalidRows == 0)
        return text + (rowsChecked == 0 ? "none to check." : "all valid.");
    text += withThousandsSeparators(validRows) + " valid, " + withThousandsSeparators(invalidRows) + " invalid.";
    const std::size_t shown = std::min(maxValues, invalidCells.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const InvalidValueCount &cell = invalidCells[i];
        text += i == 0 ? " " : "; ";
        text += cell.column + " " + (cell.value.empty() ? "(empty)" : cell.value) + ": "
            + withThousandsSeparators(cell.rows) + (cell.rows == 1 ? " row" : " rows");
    }
    if (shown < invalidCells.size())
        text += "; and " + withThousandsSeparators(static_cast<long long>(invalidCells.size() - shown)) + " more";
    return text;
}
