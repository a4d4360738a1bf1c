// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

/// The verdict a cell carries, shown as its background colour.
enum class CellState : std::uint8_t { Normal, Valid, Invalid, Succeeded, Failed };

namespace logtable_detail {
/// Where one cell's text lies in its column's arena.
struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
/// Leaves the elements that resize() adds uninitialized, so that a reader can
/// size a column's bounds and write them from several threads, each touching
/// only its own pages.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U> &) {}
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using Bounds = std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>>;

/**
 * One column's storage, row 0 being the header. The texts lie in one arena.
 * As read from a file they lie in row order, back to back ("packed"): a
 * cell's text runs from bounds[row] to bounds[row + 1], 4 bytes a cell. A
 * write that changes a text's length spreads the column into a span per cell;
 * compaction packs it again. States are held only once a cell has one other
 * than Normal.
 */
struct Column {
    std::string arena;
    Bounds bounds;                     ///< rows + 1 entries when packed, else empty
    std::vector<Span> spans;           ///< one per row when spread, else empty
    std::vector<CellState> states;     ///< one per row, or empty while all are Normal
    std::size_t garbage = 0;           ///< arena bytes no cell uses (spread only)

    bool isPacked() const { return !bounds.empty(); }
    std::size_t rows() const { return isPacked() ? bounds.size() - 1 : spans.size(); }
    std::string_view text(std::size_t row) const
    {
        if (isPacked())
            return {arena.data() + bounds[row], bounds[row + 1] - bounds[row]};
        const Span s = spans[row];
        return {arena.data() + s.offset, s.length};
    }
    CellState state(std::size_t row) const { return states.empty() ? CellState::Normal : states[row]; }
};
/// A packed copy, its storage no larger than it needs.
Column compactCopy(const Column &column);
/// Same texts and states, cell by cell.
bool sameCells(const Column &a, const Column &b);
/// Same texts, cell by cell, whatever the states.
bool sameTexts(const Column &a, const Column &b);
/// Bytes the column's storage holds.
std::size_t storageBytes(const Column &column);
} // namespace logtable_detail

/// A rectangle of cells, bounds included. Rows count the header as row 0.
struct CellRange {
    int firstRow = -1;
    int firstColumn = -1;
    int lastRow = -1;
    int lastColumn = -1;

    bool isEmpty() const { return firstRow < 0 || lastRow < firstRow || firstColumn < 0 || lastColumn < firstColumn; }
    bool operator==(const CellRange &) const = default;
};

/// Told of every change to a LogTable, in the shape a Qt item model needs.
/// Row and column numbers are the table's own (row 0 is the header row).
/// Every "about to" call is followed by its matching done call, with the same
/// bounds, once the table has its new shape.
class LogTableObserver {
public:
    virtual ~LogTableObserver() = default;

    /// Texts in the range may have changed (states untouched).
    virtual void textsChanged(const CellRange &) {}
    /// States in the range may have changed (texts untouched).
    virtual void statesChanged(const CellRange &) {}

    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted(int /*first*/, int /*last*/) {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved(int /*first*/, int /*last*/) {}
    virtual void columnsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void columnsInserted(int /*first*/, int /*last*/) {}
    virtual void columnsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void columnsRemoved(int /*first*/, int /*last*/) {}

    /// The whole table is replaced (clear, reset, a bulk fill).
    virtual void tableAboutToBeReset() {}
    virtual void tableReset() {}

    virtual void logOpenChanged(bool /*open*/) {}
    /// The selection was set or cleared by the core.
    virtual void selectionChanged(const CellRange & /*selection*/) {}
    /// Core work asks the view to fit column widths to their texts; with
    /// fitToWidth the view then also stretches the columns to its width.
    virtual void autoSizeRequested(bool /*fitToWidth*/) {}
};

/**
 * The open ADIF log: a header row of field names (row 0) above one row per
 * record, every cell an 8-bit byte text with a CellState, plus the log-open flag.
 *
 * Storage is compact: each column keeps its texts in one byte arena, as read
 * in row order with a 4-byte bound per cell, and a state byte per cell only
 * once some cell has a state other than Normal. Texts are bytes, never
 * re-encoded.
 *
 * A string_view returned by text() stays valid until the next change to the
 * table; copy what you keep. Operations on a cell out of range do nothing and
 * reads out of range give the empty text and Normal.
 *
 * The header row has no state: state(0, c) is Normal and setState(0, c, ...)
 * does nothing.
 */
class LogTable {
public:
    static constexpr int InitialColumnCount = 15;
    static constexpr int InitialRowCount = 26; ///< header row included

    class Builder;
    class ColumnView;

    /// A table of the shape at creation: 15 empty columns, 26 rows.
    LogTable();
    LogTable(const LogTable &) = delete;
    LogTable &operator=(const LogTable &) = delete;
    ~LogTable();

    void addObserver(LogTableObserver *observer);
    void removeObserver(LogTableObserver *observer);

    // --- shape ---

    /// Row count, header row included.
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    bool isValidCell(int row, int column) const;

    /// New cells are empty and Normal; shrinking drops the last rows.
    void setRowCount(int rows);
    /// New cells are empty and Normal; shrinking drops the last columns.
    void setColumnCount(int columns);
    /// Deletes all items: no rows, no columns.
    void clear();
    /// Clears, then gives the table the shape at creation.
    void resetToInitialShape();

    // --- cells ---

    std::string_view text(int row, int column) const;
    void setText(int row, int column, std::string_view text);
    CellState state(int row, int column) const;
    void setState(int row, int column, CellState state);
    /// Every cell of a data row, in every column, gets the state.
    void setRowState(int row, CellState state);
    /// Every data cell of a column gets the state.
    void setColumnState(int column, CellState state);
    /**
     * Data rows firstRow, firstRow + 1, ... of a column get the states given,
     * told as one change. Rows past the table's end are left out.
     */
    void setStates(int column, int firstRow, std::span<const CellState> states);

    /// Reads one column without a range check per cell; see ColumnView.
    ColumnView column(int column) const;

    // --- columns by name ---

    /**
     * The column whose header text, with leading and trailing white space
     * removed, equals name exactly (case distinct); the rightmost when several
     * match; -1 when none does.
     */
    int findColumn(std::string_view name) const;
    /// The cell of the named column in a row; empty when there is no such column.
    std::string_view fieldText(int row, std::string_view name) const;
    /// Writes the cell of the named column; does nothing when there is no such column.
    void setFieldText(int row, std::string_view name, std::string_view text);
    void setFieldState(int row, std::string_view name, CellState state);

    // --- structure ---

    /// Inserts an empty, Normal column before position (columnCount() appends)
    /// with the given header text; returns its index.
    int insertColumn(int position, std::string_view header = {});
    int appendColumn(std::string_view header) { return insertColumn(columnCount(), header); }
    void removeColumn(int column);
    /**
     * Inserts a copy of the column's texts, header included, right of it.
     * Only texts move: every position keeps its states, and the new last
     * column starts Normal.
     */
    void duplicateColumn(int column);

    /// Inserts an empty, Normal row before position (rowCount() appends); returns its index.
    int insertRow(int position);
    int appendRow() { return insertRow(rowCount()); }
    void removeRow(int row);
    /**
     * Removes every data row for which `doomed(row)` is true, in one pass and
     * with one reset notification; the header row stays. Returns how many
     * rows went.
     */
    int removeRowsWhere(const std::function<bool(int row)> &doomed);
    /// Inserts a copy of the row (texts and states) right below it.
    void duplicateRow(int row);

    // --- flags, selection, view requests ---

    bool isLogOpen() const { return m_logOpen; }
    void setLogOpen(bool open);

    /// The selected cells as the view reports them; empty when nothing is selected.
    CellRange selection() const { return m_selection; }
    /// Set by the view when the user selects; the core calls it to clear.
    void setSelection(const CellRange &selection);
    void clearSelection() { setSelection(CellRange{}); }

    void requestAutoSize(bool fitToWidth = false);

    /**
     * Groups changes: inside the scope cell changes are not told one by one;
     * when the outermost scope ends, observers get one textsChanged and one
     * statesChanged with the bounding range of what changed.
     */
    class UpdateScope {
    public:
        explicit UpdateScope(LogTable &table);
        ~UpdateScope();
        UpdateScope(const UpdateScope &) = delete;
        UpdateScope &operator=(const UpdateScope &) = delete;

    private:
        LogTable &m_table;
    };

    /// Replaces the whole table with what the builder holds, with one reset
    /// notification. The log-open flag is left alone.
    void assign(Builder &&builder);

    /// Exchanges everything but the observers with another table: shape,
    /// texts, states and the log-open flag; both selections are cleared. Each
    /// table's observers are told of a reset. Lets a table filled on another
    /// thread take this one's place.
    void swapContents(LogTable &other);

    /// Bytes held for texts, garbage included (for tests and benchmarks).
    std::size_t textBytes() const;
    /// Bytes the whole storage holds: texts, bounds, states (for benchmarks).
    std::size_t storageBytes() const;

private:
    using Column = logtable_detail::Column;

    friend class UpdateScope;
    friend class TableSnapshot;
    friend struct TableChange;

    void noteTexts(int row, int column);
    void noteStates(int firstRow, int firstColumn, int lastRow, int lastColumn);
    void endUpdate();
    /// Takes these columns and row count in place of its own, told as a reset.
    void replaceContents(std::vector<Column> columns, int rowCount);
    template <typename F> void notify(F &&f);

    std::vector<Column> m_columns;
    int m_rowCount = 0;
    bool m_logOpen = false;
    CellRange m_selection;
    std::vector<LogTableObserver *> m_observers;

    int m_updateDepth = 0;
    CellRange m_pendingTexts;
    CellRange m_pendingStates;
};

/**
 * One column of a table, read cell by cell without range checks: for loops
 * over many rows. Rows count the header as row 0 and must lie below
 * rowCount(). Valid until the next change to the table.
 */
class LogTable::ColumnView {
public:
    int rowCount() const { return m_rows; }
    std::string_view text(int row) const { return m_column->text(static_cast<std::size_t>(row)); }
    /// Normal for the header row.
    CellState state(int row) const { return m_column->state(static_cast<std::size_t>(row)); }

private:
    friend class LogTable;
    ColumnView(const logtable_detail::Column *column, int rows) : m_column(column), m_rows(rows) {}
    const logtable_detail::Column *m_column;
    int m_rows;
};

/**
 * Fills a table without a notification per cell: the ADIF reader builds the
 * columns and rows here and hands the result to LogTable::assign().
 * Every cell starts empty and Normal.
 */
class LogTable::Builder {
public:
    /// The header row: one column per name.
    explicit Builder(const std::vector<std::string> &header);
    Builder(Builder &&) noexcept;
    Builder &operator=(Builder &&) noexcept;
    ~Builder();

    int columnCount() const;
    /// Data rows so far (header not counted).
    int dataRowCount() const { return m_dataRows; }

    /// Starts a new data row of empty cells.
    void addRow();
    /// Writes a cell of the last row added.
    void setCell(int column, std::string_view text);
    /// Room for this many data rows.
    void reserve(std::size_t rows);
    /// Room for this many text bytes in one column.
    void reserveText(int column, std::size_t bytes);

    /// For a reader that fills the storage itself: the columns, packed, each
    /// with the header as row 0; the reader keeps them packed and consistent
    /// with setDataRowCount().
    std::vector<logtable_detail::Column> &columns() { return m_columns; }
    void setDataRowCount(int rows) { m_dataRows = rows; }

private:
    friend class LogTable;
    std::vector<logtable_detail::Column> m_columns;
    int m_dataRows = 0;
};
