// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/**
 * Part of a LogTable kept to put the table back exactly as it was: one cell,
 * some whole columns (header included), or the whole table with its shape.
 * Texts and states are kept; the log-open flag and the selection are not.
 *
 * A snapshot of cells or columns goes back only into a table of the shape it
 * was taken from; restore() does nothing to a table of another shape.
 */
class TableSnapshot {
public:
    TableSnapshot() = default;

    static TableSnapshot ofTable(const LogTable &table);
    static TableSnapshot ofColumns(const LogTable &table, const std::vector<int> &columns);
    /// One cell holding `text` and `state` (it need not hold them now).
    static TableSnapshot ofCell(const LogTable &table, int row, int column, std::string_view text, CellState state);

    bool isEmpty() const { return m_kind == Kind::None; }
    /// Puts what the snapshot holds back into the table, with the notifications
    /// of the change (a reset for a whole table).
    void restore(LogTable &table) const;
    /// The memory the snapshot holds.
    std::size_t bytes() const;

private:
    enum class Kind { None, Cell, Columns, Table };
    using Column = logtable_detail::Column;

    friend struct TableChange;

    Kind m_kind = Kind::None;
    int m_rowCount = 0;
    int m_columnCount = 0;
    std::vector<int> m_columnIndexes; ///< Columns: where each of m_columns goes
    std::vector<Column> m_columns;
    int m_row = -1;
    int m_column = -1;
    std::string m_text;
    CellState m_state = CellState::Normal;
};

/// One change of a table as the part it touched before and after: restoring
/// `before` undoes it, restoring `after` does it again.
struct TableChange {
    TableSnapshot before;
    TableSnapshot after;

    /**
     * What changed between `whole` (a snapshot ofTable taken before) and the
     * table now: the columns whose texts or states differ when the shape is
     * the same, else the whole table. Empty when nothing changed.
     */
    static TableChange since(TableSnapshot whole, const LogTable &now);

    bool isEmpty() const { return before.isEmpty(); }
    /// Whether a text differs between the two sides (else only states do).
    bool changesTexts() const;
    std::size_t bytes() const { return before.bytes() + after.bytes(); }
};
