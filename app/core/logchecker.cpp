// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logchecker.h"

#include "core/cellrules.h"
#include "core/logcolumns.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

CellState verdict(bool valid)
{
    return valid ? CellState::Valid : CellState::Invalid;
}

void deriveBand(LogTable &table, LogColumns &columns, int rows)
{
    columns.band = table.appendColumn("BAND");
    table.requestAutoSize();
    LogTable::UpdateScope batch(table);
    for (int row = 1; row < rows; ++row) {
        const std::string_view band = columns.freq >= 0 ? cellrules::bandOfFrequencyText(table.text(row, columns.freq))
                                                        : cellrules::bandOfSatMode(table.text(row, columns.satMode));
        table.setText(row, columns.band, band);
    }
}

/// The verdicts of one column's data rows, gathered before they are stored.
class ColumnVerdicts {
public:
    explicit ColumnVerdicts(int rows) : m_states(static_cast<std::size_t>(std::max(rows - 1, 0))) {}

    void set(int row, bool valid) { m_states[static_cast<std::size_t>(row - 1)] = verdict(valid); }

    /// Stores the verdicts as one run, from the first cell whose state they
    /// change to the last, so that the change told is the one a state set per
    /// cell would tell.
    void store(LogTable &table, int column) const
    {
        const LogTable::ColumnView view = table.column(column);
        const int rows = static_cast<int>(m_states.size()) + 1;
        int first = 1;
        while (first < rows && view.state(first) == m_states[static_cast<std::size_t>(first - 1)])
            ++first;
        if (first == rows)
            return;
        int last = rows - 1;
        while (view.state(last) == m_states[static_cast<std::size_t>(last - 1)])
            --last;
        table.setStates(column, first, std::span(m_states).subspan(static_cast<std::size_t>(first - 1),
                                                                   static_cast<std::size_t>(last - first + 1)));
    }

private:
    std::vector<CellState> m_states;
};

/// Sets each data cell of the column Valid or Invalid by the rule.
template <typename Rule>
void checkColumn(LogTable &table, int column, ColumnVerdicts &verdicts, Rule rule)
{
    const LogTable::ColumnView view = table.column(column);
    for (int row = 1; row < view.rowCount(); ++row)
        verdicts.set(row, rule(view.text(row)));
    verdicts.store(table, column);
}

// A date or time whose first 'length' characters pass is cut to them (a time
// of day or the seconds run on); anything else keeps its text and fails.
template <std::size_t Length>
void checkPrefixed(LogTable &table, int column, ColumnVerdicts &verdicts, bool (*rule)(std::string_view))
{
    LogTable::ColumnView view = table.column(column);
    for (int row = 1; row < view.rowCount(); ++row) {
        const std::string_view text = view.text(row);
        const bool valid = rule(text);
        verdicts.set(row, valid);
        if (valid && text.size() > Length) {
            char prefix[Length];
            std::copy_n(text.data(), Length, prefix);
            table.setText(row, column, std::string_view(prefix, Length));
            view = table.column(column); // a write may move the column's texts
        }
    }
    verdicts.store(table, column);
}

// Modes are rewritten into the service's names, then checked.
void checkModes(LogTable &table, int column, ColumnVerdicts &verdicts)
{
    LogTable::ColumnView view = table.column(column);
    std::string scratch;
    for (int row = 1; row < view.rowCount(); ++row) {
        const std::string_view text = view.text(row);
        const std::string_view mode = cellrules::normalizedMode(text, scratch);
        verdicts.set(row, cellrules::isValidMode(mode));
        if (mode.data() != text.data() || mode.size() != text.size()) {
            table.setText(row, column, mode);
            view = table.column(column);
        }
    }
    verdicts.store(table, column);
}

} // namespace

std::string_view invalidReason(const LogTable &table, int column)
{
    if (column < 0)
        return {};
    const LogColumns c = LogColumns::find(table);
    if (column == c.call)
        return "a callsign needs at least 3 characters";
    if (column == c.qsoDate)
        return "not a date of the form YYYYMMDD";
    if (column == c.timeOn)
        return "not a time of the form HHMM";
    if (column == c.rstSent)
        return "not a report of 2 or 3 characters from 10 up";
    if (column == c.band)
        return "not in the band list";
    if (column == c.mode)
        return "not in the mode list";
    if (column == c.comment)
        return "empty";
    if (column == c.status)
        return "the row has an invalid field and was not sent";
    return {};
}

bool checkLog(LogTable &table, MessageSink &messages)
{
    if (!table.isLogOpen()) {
        messages.show(coremessages::logNotOpen());
        return false;
    }
    const int rows = table.rowCount();
    table.clearSelection();
    LogColumns columns = LogColumns::find(table);
    if (const std::string_view missing = firstMissingColumn(columns, ColumnUse::Check); !missing.empty()) {
        messages.show(coremessages::areaEmpty(missing));
        return false;
    }
    if (columns.band < 0) {
        deriveBand(table, columns, rows);
        table.requestAutoSize();
    }
    // Column by column: each cell of a column is read and its verdict kept,
    // and the column's verdicts are stored as one run.
    LogTable::UpdateScope batch(table);
    ColumnVerdicts verdicts(rows);
    checkColumn(table, columns.call, verdicts, cellrules::isValidCall);
    checkPrefixed<8>(table, columns.qsoDate, verdicts, cellrules::hasValidDatePrefix);
    checkPrefixed<4>(table, columns.timeOn, verdicts, cellrules::hasValidTimePrefix);
    checkColumn(table, columns.rstSent, verdicts, cellrules::isValidReport);
    checkColumn(table, columns.band, verdicts, cellrules::isValidBand);
    checkModes(table, columns.mode, verdicts);
    if (columns.comment >= 0)
        checkColumn(table, columns.comment, verdicts, [](std::string_view text) { return !text.empty(); });
    return true;
}
