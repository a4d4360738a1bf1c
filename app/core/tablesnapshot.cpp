// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tablesnapshot.h"

#include <utility>

using logtable_detail::compactCopy;
using logtable_detail::sameCells;
using logtable_detail::storageBytes;

// Copies parts of a table and puts them back later, which is what undo and redo of an edit rest
// on. The caller takes a whole-table snapshot before the edit and hands it to since() afterwards,
// which narrows it to the columns that differ when the shape is unchanged. Each snapshot taken
// records the table's row and column counts, and restore() compares them before it writes cells or
// columns. Restoring leaves the snapshot intact, so either side of a change can be applied
// repeatedly.
TableSnapshot TableSnapshot::ofTable(const LogTable &table)
{
    TableSnapshot snapshot;
    snapshot.m_kind = Kind::Table;
    snapshot.m_rowCount = table.m_rowCount;
    snapshot.m_columnCount = table.columnCount();
    snapshot.m_columns.reserve(table.m_columns.size());
    for (const Column &column : table.m_columns)
        snapshot.m_columns.push_back(compactCopy(column));
    return snapshot;
}

// Indexes outside the table are skipped in both lists together, so m_columnIndexes[k] still names
// the place of m_columns[k].
TableSnapshot TableSnapshot::ofColumns(const LogTable &table, const std::vector<int> &columns)
{
    TableSnapshot snapshot;
    snapshot.m_kind = Kind::Columns;
    snapshot.m_rowCount = table.m_rowCount;
    snapshot.m_columnCount = table.columnCount();
    for (int column : columns) {
        if (column < 0 || column >= table.columnCount())
            continue;
        snapshot.m_columnIndexes.push_back(column);
        snapshot.m_columns.push_back(compactCopy(table.m_columns[static_cast<std::size_t>(column)]));
    }
    return snapshot;
}

// Does not read the cell or check its position. The text is copied, so the caller's view need only
// last for the call.
TableSnapshot TableSnapshot::ofCell(const LogTable &table, int row, int column, std::string_view text, CellState state)
{
    TableSnapshot snapshot;
    snapshot.m_kind = Kind::Cell;
    snapshot.m_rowCount = table.m_rowCount;
    snapshot.m_columnCount = table.columnCount();
    snapshot.m_row = row;
    snapshot.m_column = column;
    snapshot.m_text = text;
    snapshot.m_state = state;
    return snapshot;
}

void TableSnapshot::restore(LogTable &table) const
{
    if (m_kind == Kind::None)
        return;
    if (m_kind == Kind::Table) {
        // Works on a copy because replaceContents consumes the columns, while this snapshot must
        // stay usable for the next undo or redo.
        std::vector<Column> columns;
        columns.reserve(m_columns.size());
        for (const Column &column : m_columns)
            columns.push_back(compactCopy(column));
        table.replaceContents(std::move(columns), m_rowCount);
        return;
    }
    // The stored positions mean nothing in another shape, and the column writes below index
    // without a further check.
    if (table.m_rowCount != m_rowCount || table.columnCount() != m_columnCount)
        return;
    if (m_kind == Kind::Cell) {
        LogTable::UpdateScope scope(table);
        table.setText(m_row, m_column, m_text);
        table.setState(m_row, m_column, m_state);
        return;
    }
    LogTable::UpdateScope scope(table);
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        const int column = m_columnIndexes[k];
        table.m_columns[static_cast<std::size_t>(column)] = compactCopy(m_columns[k]);
        // With 5 rows, texts are noted at rows 0 and 4 and states from row 1 to row 4. Without
        // rows the last index would be -1, hence the guard.
        if (m_rowCount > 0) {
            table.noteTexts(0, column);
            table.noteTexts(m_rowCount - 1, column);
        }
        if (m_rowCount > 1)
            table.noteStates(1, column, m_rowCount - 1, column);
    }
}

std::size_t TableSnapshot::bytes() const
{
    std::size_t bytes = sizeof(TableSnapshot) + m_text.capacity() + m_columnIndexes.capacity() * sizeof(int);
    for (const Column &column : m_columns)
        bytes += storageBytes(column);
    return bytes;
}

TableChange TableChange::since(TableSnapshot whole, const LogTable &now)
{
    TableChange change;
    if (whole.m_kind != TableSnapshot::Kind::Table)
        return change;
    // Must come before the column comparison, which uses one index for both tables and would run
    // past the shorter one.
    if (whole.m_rowCount != now.rowCount() || whole.m_columnCount != now.columnCount()) {
        change.after = TableSnapshot::ofTable(now);
        change.before = std::move(whole);
        return change;
    }
    std::vector<int> changed;
    for (int column = 0; column < now.columnCount(); ++column) {
        if (!sameCells(whole.m_columns[static_cast<std::size_t>(column)], now.m_columns[static_cast<std::size_t>(column)]))
            changed.push_back(column);
    }
    if (changed.empty())
        return change;
    // Both sides use the same ascending list. If columns 2 and 5 differ, position 1 holds column 5
    // in before and in after, the pairing changesTexts() relies on.
    change.after = TableSnapshot::ofColumns(now, changed);
    change.before.m_kind = TableSnapshot::Kind::Columns;
    change.before.m_rowCount = whole.m_rowCount;
    change.before.m_columnCount = whole.m_columnCount;
    change.before.m_columnIndexes = changed;
    for (int column : changed)
        change.before.m_columns.push_back(std::move(whole.m_columns[static_cast<std::size_t>(column)]));
    return change;
}

bool TableChange::changesTexts() const
{
    using Kind = TableSnapshot::Kind;
    if (before.m_kind != after.m_kind)
        return true;
    switch (before.m_kind) {
    case Kind::None: return false;
    case Kind::Cell: return before.m_text != after.m_text;
    case Kind::Columns:
    case Kind::Table:
        // A different shape counts as a text change and also keeps the pairwise loop within both
        // lists.
        if (before.m_rowCount != after.m_rowCount || before.m_columns.size() != after.m_columns.size())
            return true;
        for (std::size_t k = 0; k < before.m_columns.size(); ++k)
            if (!logtable_detail::sameTexts(before.m_columns[k], after.m_columns[k]))
                return true;
        return false;
    }
    return true;
}
