// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logchecker.h"

#include "core/cellrules.h"
#include "core/logcolumns.h"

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

// A date or time whose first 'length' characters pass is cut to them (a time
// of day or the seconds run on); anything else keeps its text and fails.
void checkPrefixed(LogTable &table, int row, int column, std::size_t length, bool (*rule)(std::string_view))
{
    const std::string_view text = table.text(row, column);
    const bool valid = rule(text);
    if (valid && text.size() > length)
        table.setText(row, column, text.substr(0, length));
    table.setState(row, column, verdict(valid));
}

void checkRow(LogTable &table, const LogColumns &c, int row)
{
    table.setState(row, c.call, verdict(cellrules::isValidCall(table.text(row, c.call))));
    checkPrefixed(table, row, c.qsoDate, 8, cellrules::hasValidDatePrefix);
    checkPrefixed(table, row, c.timeOn, 4, cellrules::hasValidTimePrefix);
    table.setState(row, c.rstSent, verdict(cellrules::isValidReport(table.text(row, c.rstSent))));
    table.setState(row, c.band, verdict(cellrules::isValidBand(table.text(row, c.band))));
    const std::string mode = cellrules::normalizedMode(table.text(row, c.mode));
    table.setText(row, c.mode, mode);
    table.setState(row, c.mode, verdict(cellrules::isValidMode(mode)));
    if (c.comment >= 0)
        table.setState(row, c.comment, verdict(!table.text(row, c.comment).empty()));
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
    LogTable::UpdateScope batch(table);
    for (int row = 1; row < rows; ++row)
        checkRow(table, columns, row);
    return true;
}
