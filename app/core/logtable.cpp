// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logtable.h"

#include "core/textrules.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

using logtable_detail::Column;
using logtable_detail::Span;

namespace {

// Offsets and lengths in a column are 32-bit numbers, so its arena must not grow beyond what they
// can address.
constexpr std::size_t MaxArena = std::numeric_limits<std::uint32_t>::max();
// Below this much garbage a column is never compacted: small tables stay cheap.
constexpr std::size_t CompactThreshold = 64 * 1024;

// Empty cells, packed, with the text as row 0 when there is a row.
Column makeColumn(int rows, std::string_view header = {})
{
    Column c;
    if (rows > 0)
        c.arena.assign(header);
    // Row r runs from bounds[r] to bounds[r + 1], hence one more bound than rows. Three rows with
    // the header "CALL" give {0, 4, 4, 4}: the header, then two empty cells. With no rows, {0} is
    // left.
    c.bounds.assign(static_cast<std::size_t>(rows) + 1, static_cast<std::uint32_t>(c.arena.size()));
    c.bounds[0] = 0;
    return c;
}

// Lays the texts out in row order, back to back, and packs the column.
void pack(Column &c)
{
    const std::size_t rows = c.rows();
    std::string arena;
    logtable_detail::Bounds bounds(rows + 1, 0);
    std::size_t bytes = 0;
    // The texts are measured first, so that the new arena is allocated once. They are read from
    // the old arena, which therefore stays untouched until both new parts are complete.
    for (std::size_t row = 0; row < rows; ++row)
        bytes += c.text(row).size();
    arena.reserve(bytes);
    for (std::size_t row = 0; row < rows; ++row) {
        arena.append(c.text(row));
        bounds[row + 1] = static_cast<std::uint32_t>(arena.size());
    }
    c.arena = std::move(arena);
    c.bounds = std::move(bounds);
    c.spans = {};
    c.garbage = 0;
}

// Gives the column a span per cell, so that a text may change its length.
void spread(Column &c)
{
    if (!c.isPacked())
        return;
    const std::size_t rows = c.rows();
    c.spans.resize(rows);
    // The arena stays as it is; only the way cells are described changes. Bounds {0, 4, 4, 9}
    // become the spans {0, 4}, {4, 0} and {4, 5}. Views into the arena remain valid, which
    // writeCell() relies on when its text comes from the same column.
    for (std::size_t row = 0; row < rows; ++row)
        c.spans[row] = {c.bounds[row], c.bounds[row + 1] - c.bounds[row]};
    c.bounds = {};
}

// Drops the garbage of a spread column; it stays spread.
void compactSpans(Column &c)
{
    std::string arena;
    // The arena's size is the sum of all span lengths plus the garbage, so this is exactly the
    // number of bytes still in use. Code that shortens or drops a span must add the lost bytes to
    // the garbage to keep that true.
    arena.reserve(c.arena.size() - c.garbage);
    for (Span &s : c.spans) {
        const std::uint32_t offset = static_cast<std::uint32_t>(arena.size());
        arena.append(c.arena, s.offset, s.length);
        s.offset = offset;
    }
    c.arena = std::move(arena);
    c.garbage = 0;
}

// Appends text to a spread column's arena and returns its span. The text may
// lie inside the arena itself (a copy between cells of one column).
Span appendText(Column &c, std::string_view text)
{
    if (text.empty())
        return {};
    // Garbage counts towards the limit, so it is dropped before giving up. If the text still does
    // not fit, the exception leaves every cell with its old text.
    if (c.arena.size() + text.size() > MaxArena) {
        const std::string copy(text); // compaction moves the bytes a view into the arena sees
        compactSpans(c);
        if (c.arena.size() + copy.size() > MaxArena)
            throw std::length_error("column text exceeds 4 GiB");
        const std::uint32_t offset = static_cast<std::uint32_t>(c.arena.size());
        c.arena.append(copy);
        return {offset, static_cast<std::uint32_t>(copy.size())};
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(c.arena.size());
    const char *base = c.arena.data();
    // Growing the arena may move it and leave the view dangling. The position is therefore kept as
    // an offset, and the bytes are copied from the new place after the resize.
    if (text.data() >= base && text.data() < base + c.arena.size()) {
        const std::size_t from = static_cast<std::size_t>(text.data() - base);
        c.arena.resize(c.arena.size() + text.size());
        std::memmove(c.arena.data() + offset, c.arena.data() + from, text.size());
    } else {
        c.arena.append(text);
    }
    return {offset, static_cast<std::uint32_t>(text.size())};
}

// Writes in place where it can: a packed column takes a text of equal length, a spread one a text
// that is no longer than the old. Otherwise the text goes to the end of the arena and the old
// bytes become garbage. In a spread column, "OK" over "ERROR" leaves 3 bytes of garbage, and
// "ERROR" over "OK" appends 5 and leaves 2.
void writeCell(Column &c, std::size_t row, std::string_view text)
{
    if (c.isPacked()) {
        const std::uint32_t offset = c.bounds[row];
        if (text.size() == c.bounds[row + 1] - offset) {
            // The source may be part of this same arena, so the copy must allow for overlap.
            if (!text.empty())
                std::memmove(c.arena.data() + offset, text.data(), text.size());
            return;
        }
        spread(c);
    }
    Span &s = c.spans[row];
    if (text.size() <= s.length) {
        if (!text.empty())
            std::memmove(c.arena.data() + s.offset, text.data(), text.size());
        c.garbage += s.length - text.size();
        s.length = static_cast<std::uint32_t>(text.size());
        return;
    }
    // The old text still counts as in use during the append, which may compact the column. It
    // becomes garbage only once the new span is certain, so a failed append leaves the count
    // right.
    const std::uint32_t oldLength = s.length;
    const Span fresh = appendText(c, text);
    c.garbage += oldLength;
    c.spans[row] = fresh;
    // Packing rewrites the whole column, so it waits until more than half of the arena is garbage.
    // With 200,000 bytes, 90,000 of garbage stay and 110,000 are cleared. The text passed in may
    // dangle afterwards.
    if (c.garbage > CompactThreshold && c.garbage * 2 > c.arena.size())
        pack(c);
}

// States are held once one of them is not Normal.
std::vector<CellState> &heldStates(Column &c)
{
    // An empty vector stands for Normal in every row, so columns that were never coloured need no
    // memory for states. Call this only to write a state, as it fills the vector.
    if (c.states.empty())
        c.states.assign(c.rows(), CellState::Normal);
    return c.states;
}

void resizeRows(Column &c, std::size_t rows)
{
    const std::size_t old = c.rows();
    if (c.isPacked()) {
        // Cuts the texts of the removed rows, which lie at the end of a packed arena. When
        // growing, each new bound repeats the arena's size, which makes the new cells empty.
        if (rows < old)
            c.arena.resize(c.bounds[rows]);
        c.bounds.resize(rows + 1, static_cast<std::uint32_t>(c.arena.size()));
    } else {
        for (std::size_t r = rows; r < old; ++r)
            c.garbage += c.spans[r].length;
        c.spans.resize(rows);
    }
    if (!c.states.empty())
        c.states.resize(rows, CellState::Normal);
    // Without rows a spread column would have neither bounds nor spans; starting afresh gives it
    // the single bound 0 of a packed one and drops its garbage.
    if (rows == 0)
        c = makeColumn(0);
}

void extend(CellRange &range, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (range.isEmpty()) {
        range = {firstRow, firstColumn, lastRow, lastColumn};
        return;
    }
    // The result is the rectangle around both ranges and may include cells that did not change:
    // (2, 0) and (5, 3) give rows 2 to 5 in columns 0 to 3.
    range.firstRow = std::min(range.firstRow, firstRow);
    range.firstColumn = std::min(range.firstColumn, firstColumn);
    range.lastRow = std::max(range.lastRow, lastRow);
    range.lastColumn = std::max(range.lastColumn, lastColumn);
}

} // namespace

Column logtable_detail::compactCopy(const Column &column)
{
    Column copy;
    if (column.isPacked()) {
        copy.arena = column.arena;
        copy.bounds = column.bounds;
    } else {
        // The copy is packed rather than the source, which is const and keeps its garbage.
        copy.spans = column.spans;
        copy.arena = column.arena;
        copy.garbage = column.garbage;
        pack(copy);
    }
    copy.states = column.states;
    return copy;
}

bool logtable_detail::sameCells(const Column &a, const Column &b)
{
    if (!sameTexts(a, b))
        return false;
    // When just one side holds states, they may all have been set back to Normal, so the vectors
    // cannot be compared directly and the rows are compared one by one.
    if (a.states.empty() == b.states.empty())
        return a.states == b.states;
    for (std::size_t row = 0; row < a.rows(); ++row) {
        if (a.state(row) != b.state(row))
            return false;
    }
    return true;
}

bool logtable_detail::sameTexts(const Column &a, const Column &b)
{
    if (a.rows() != b.rows())
        return false;
    // Packed columns have one layout for given texts, so comparing the raw parts is enough. Spread
    // columns may hold equal texts at different offsets and need the comparison by cell.
    if (a.isPacked() && b.isPacked())
        return a.bounds == b.bounds && a.arena == b.arena;
    for (std::size_t row = 0; row < a.rows(); ++row) {
        if (a.text(row) != b.text(row))
            return false;
    }
    return true;
}

std::size_t logtable_detail::storageBytes(const Column &column)
{
    return sizeof(Column) + column.arena.capacity() + column.bounds.capacity() * sizeof(std::uint32_t)
           + column.spans.capacity() * sizeof(Span) + column.states.capacity() * sizeof(CellState);
}

LogTable::LogTable()
{
    resetToInitialShape();
}

LogTable::~LogTable() = default;

// Null and an observer already listed are ignored, so nobody is told twice. The table does not own
// its observers: each must be removed before it is destroyed.
void LogTable::addObserver(LogTableObserver *observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void LogTable::removeObserver(LogTableObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

template <typename F> void LogTable::notify(F &&f)
{
    // Copied, so that an observer may remove itself while being told.
    const std::vector<LogTableObserver *> observers = m_observers;
    for (LogTableObserver *o : observers)
        f(*o);
}

bool LogTable::isValidCell(int row, int column) const
{
    return row >= 0 && row < m_rowCount && column >= 0 && column < columnCount();
}

void LogTable::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_rowCount)
        return;
    // Pending ranges are told while the old row numbers still hold. The order after that matters
    // to observers: the first notice comes before any column changes, the second once the columns
    // and m_rowCount agree again. Going from 3 to 5 rows reports rows 3 to 4.
    endUpdate();
    const int old = m_rowCount;
    if (rows > old) {
        notify([&](LogTableObserver &o) { o.rowsAboutToBeInserted(old, rows - 1); });
        for (Column &c : m_columns)
            resizeRows(c, static_cast<std::size_t>(rows));
        m_rowCount = rows;
        notify([&](LogTableObserver &o) { o.rowsInserted(old, rows - 1); });
    } else {
        notify([&](LogTableObserver &o) { o.rowsAboutToBeRemoved(rows, old - 1); });
        for (Column &c : m_columns)
            resizeRows(c, static_cast<std::size_t>(rows));
        m_rowCount = rows;
        notify([&](LogTableObserver &o) { o.rowsRemoved(rows, old - 1); });
    }
}

void LogTable::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    const int old = columnCount();
    if (columns == old)
        return;
    endUpdate();
    if (columns > old) {
        notify([&](LogTableObserver &o) { o.columnsAboutToBeInserted(old, columns - 1); });
        m_columns.reserve(static_cast<std::size_t>(columns));
        while (columnCount() < columns)
            m_columns.push_back(makeColumn(m_rowCount));
        notify([&](LogTableObserver &o) { o.columnsInserted(old, columns - 1); });
    } else {
        notify([&](LogTableObserver &o) { o.columnsAboutToBeRemoved(columns, old - 1); });
        m_columns.resize(static_cast<std::size_t>(columns));
        notify([&](LogTableObserver &o) { o.columnsRemoved(columns, old - 1); });
    }
}

// Leaves no rows at all, not even the header row, and does not touch the log-open flag.
void LogTable::clear()
{
    endUpdate();
    notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    m_columns.clear();
    m_rowCount = 0;
    m_selection = {};
    notify([](LogTableObserver &o) { o.tableReset(); });
}

void LogTable::resetToInitialShape()
{
    endUpdate();
    notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    m_columns.clear();
    m_rowCount = InitialRowCount;
    for (int c = 0; c < InitialColumnCount; ++c)
        m_columns.push_back(makeColumn(m_rowCount));
    m_selection = {};
    notify([](LogTableObserver &o) { o.tableReset(); });
}

// The view points into the column's arena, so it must not be kept across a change to that column.
// A position outside the table gives an empty text, just like an empty cell.
std::string_view LogTable::text(int row, int column) const
{
    if (!isValidCell(row, column))
        return {};
    return m_columns[static_cast<std::size_t>(column)].text(static_cast<std::size_t>(row));
}

void LogTable::setText(int row, int column, std::string_view text)
{
    if (!isValidCell(row, column))
        return;
    Column &c = m_columns[static_cast<std::size_t>(column)];
    // Writing the same text again causes neither a copy nor a notice.
    if (c.text(static_cast<std::size_t>(row)) == text)
        return;
    writeCell(c, static_cast<std::size_t>(row), text);
    noteTexts(row, column);
}

CellState LogTable::state(int row, int column) const
{
    // Row 0 holds the headers and has no state of its own: it reads as Normal, and setState()
    // ignores it.
    if (row == 0 || !isValidCell(row, column))
        return CellState::Normal;
    return m_columns[static_cast<std::size_t>(column)].state(static_cast<std::size_t>(row));
}

void LogTable::setState(int row, int column, CellState state)
{
    if (row == 0 || !isValidCell(row, column))
        return;
    Column &c = m_columns[static_cast<std::size_t>(column)];
    if (c.state(static_cast<std::size_t>(row)) == state)
        return;
    heldStates(c)[static_cast<std::size_t>(row)] = state;
    noteStates(row, column, row, column);
}

void LogTable::setRowState(int row, CellState state)
{
    if (row <= 0 || row >= m_rowCount || m_columns.empty())
        return;
    for (Column &c : m_columns) {
        // Setting Normal on a column that holds no states would change nothing, so no vector is
        // created for it. The notice for the row goes out in either case.
        if (state != CellState::Normal || !c.states.empty())
            heldStates(c)[static_cast<std::size_t>(row)] = state;
    }
    noteStates(row, 0, row, columnCount() - 1);
}

void LogTable::setColumnState(int column, CellState state)
{
    if (column < 0 || column >= columnCount() || m_rowCount < 2)
        return;
    Column &c = m_columns[static_cast<std::size_t>(column)];
    // Dropping the vector is the same as Normal in every row.
    if (state == CellState::Normal)
        c.states = {};
    else
        std::fill(heldStates(c).begin() + 1, c.states.end(), state);
    noteStates(1, column, m_rowCount - 1, column);
}

void LogTable::setStates(int column, int firstRow, std::span<const CellState> states)
{
    if (column < 0 || column >= columnCount() || firstRow < 1 || firstRow >= m_rowCount || states.empty())
        return;
    // States beyond the last row are ignored: in a table of 10 rows, five states from row 8 on
    // fill only rows 8 and 9.
    const std::size_t count = std::min(states.size(), static_cast<std::size_t>(m_rowCount - firstRow));
    Column &c = m_columns[static_cast<std::size_t>(column)];
    const auto given = states.first(count);
    if (!c.states.empty() || std::any_of(given.begin(), given.end(), [](CellState s) { return s != CellState::Normal; }))
        std::copy(given.begin(), given.end(), heldStates(c).begin() + firstRow);
    noteStates(firstRow, column, firstRow + static_cast<int>(count) - 1, column);
}

// The view refers to the table's own column, so inserting or removing columns makes it unusable.
// An index out of range gives a shared empty column with 0 rows instead of a null pointer.
LogTable::ColumnView LogTable::column(int column) const
{
    static const Column none;
    if (column < 0 || column >= columnCount())
        return {&none, 0};
    return {&m_columns[static_cast<std::size_t>(column)], m_rowCount};
}

int LogTable::findColumn(std::string_view name) const
{
    // Searched from the right, so the last of several equal headers wins: CALL, BAND, CALL gives 2
    // for "CALL". The header is trimmed but the name is compared as given, with case.
    for (int c = columnCount() - 1; c >= 0; --c) {
        if (textrules::trimmed(text(0, c)) == name)
            return c;
    }
    return -1;
}

// Searches the headers on each call; a loop over many rows does better to call findColumn() once
// and use text().
std::string_view LogTable::fieldText(int row, std::string_view name) const
{
    const int column = findColumn(name);
    return column < 0 ? std::string_view{} : text(row, column);
}

void LogTable::setFieldText(int row, std::string_view name, std::string_view text)
{
    const int column = findColumn(name);
    if (column >= 0)
        setText(row, column, text);
}

void LogTable::setFieldState(int row, std::string_view name, CellState state)
{
    const int column = findColumn(name);
    if (column >= 0)
        setState(row, column, state);
}

int LogTable::insertColumn(int position, std::string_view header)
{
    // Positions outside the table are moved to the nearest end, so callers must use the returned
    // position rather than the one they passed.
    position = std::clamp(position, 0, columnCount());
    endUpdate();
    notify([&](LogTableObserver &o) { o.columnsAboutToBeInserted(position, position); });
    Column c = makeColumn(m_rowCount, header);
    m_columns.insert(m_columns.begin() + position, std::move(c));
    notify([&](LogTableObserver &o) { o.columnsInserted(position, position); });
    return position;
}

void LogTable::removeColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    endUpdate();
    notify([&](LogTableObserver &o) { o.columnsAboutToBeRemoved(column, column); });
    m_columns.erase(m_columns.begin() + column);
    notify([&](LogTableObserver &o) { o.columnsRemoved(column, column); });
}

void LogTable::duplicateColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    endUpdate();
    const int inserted = column + 1;
    notify([&](LogTableObserver &o) { o.columnsAboutToBeInserted(inserted, inserted); });
    Column copy = compactCopy(m_columns[static_cast<std::size_t>(column)]);
    m_columns.insert(m_columns.begin() + inserted, std::move(copy));
    // States stay at their positions: shift them back one place left of the
    // texts, and the freed last column starts Normal.
    const int last = columnCount() - 1;
    // With states a, b, c in three columns, copying column 0 first gives a, a, b, c. The swaps
    // turn this into a, b, c, a, and clearing the last leaves a, b, c, Normal.
    for (int k = inserted; k < last; ++k)
        std::swap(m_columns[static_cast<std::size_t>(k)].states, m_columns[static_cast<std::size_t>(k + 1)].states);
    m_columns[static_cast<std::size_t>(last)].states = {};
    notify([&](LogTableObserver &o) { o.columnsInserted(inserted, inserted); });
    // The inserted column is covered by its own notice; this one is for the columns to its right,
    // whose states now sit beside other texts.
    if (inserted < last && m_rowCount > 1)
        notify([&](LogTableObserver &o) { o.statesChanged({1, inserted, m_rowCount - 1, last}); });
}

int LogTable::insertRow(int position)
{
    position = std::clamp(position, 0, m_rowCount);
    endUpdate();
    notify([&](LogTableObserver &o) { o.rowsAboutToBeInserted(position, position); });
    const auto at = static_cast<std::size_t>(position);
    for (Column &c : m_columns) {
        // Repeating the bound makes a cell of length 0 without moving any text: {0, 4, 9} with a
        // row inserted at 1 becomes {0, 4, 4, 9}.
        if (c.isPacked())
            c.bounds.insert(c.bounds.begin() + static_cast<std::ptrdiff_t>(at), c.bounds[at]); // an empty text at the position
        else
            c.spans.insert(c.spans.begin() + position, Span{});
        if (!c.states.empty())
            c.states.insert(c.states.begin() + position, CellState::Normal);
    }
    ++m_rowCount;
    notify([&](LogTableObserver &o) { o.rowsInserted(position, position); });
    return position;
}

void LogTable::removeRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    endUpdate();
    notify([&](LogTableObserver &o) { o.rowsAboutToBeRemoved(row, row); });
    const auto at = static_cast<std::size_t>(row);
    for (Column &c : m_columns) {
        if (c.isPacked()) {
            // The bytes are taken out at once, so later bounds move down by the length. Removing
            // row 1 from {0, 4, 9, 12} gives {0, 4, 12} and then {0, 4, 7}. This shifts the rest
            // of the column each time; removeRowsWhere() does many rows in one pass.
            const std::uint32_t length = c.bounds[at + 1] - c.bounds[at];
            c.arena.erase(c.bounds[at], length);
            c.bounds.erase(c.bounds.begin() + static_cast<std::ptrdiff_t>(at) + 1);
            for (std::size_t k = at + 1; k < c.bounds.size(); ++k)
                c.bounds[k] -= length;
        } else {
            c.garbage += c.spans[at].length;
            c.spans.erase(c.spans.begin() + row);
        }
        if (!c.states.empty())
            c.states.erase(c.states.begin() + row);
    }
    --m_rowCount;
    notify([&](LogTableObserver &o) { o.rowsRemoved(row, row); });
}

int LogTable::removeRowsWhere(const std::function<bool(int row)> &doomed)
{
    std::vector<char> gone(static_cast<std::size_t>(m_rowCount), 0);
    int count = 0;
    // The predicate is asked about every data row before anything changes, so it sees the original
    // row numbers and must not add or remove rows. The header is never offered to it.
    for (int row = 1; row < m_rowCount; ++row) {
        if (doomed(row)) {
            gone[static_cast<std::size_t>(row)] = 1;
            ++count;
        }
    }
    if (count == 0)
        return 0;
    endUpdate();
    // Told as a reset rather than as single removals, because the rows dropped need not be
    // adjacent. This is also why the selection is cleared.
    notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    for (Column &c : m_columns) {
        // Rebuilt packed, from the rows kept.
        Column kept;
        kept.bounds.reserve(gone.size() - static_cast<std::size_t>(count) + 1);
        kept.bounds.push_back(0);
        for (std::size_t row = 0; row < gone.size(); ++row) {
            if (gone[row])
                continue;
            kept.arena.append(c.text(row));
            kept.bounds.push_back(static_cast<std::uint32_t>(kept.arena.size()));
            if (!c.states.empty())
                kept.states.push_back(c.states[row]);
        }
        c = std::move(kept);
    }
    m_rowCount -= count;
    m_selection = CellRange{};
    notify([](LogTableObserver &o) { o.tableReset(); });
    return count;
}

void LogTable::duplicateRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    endUpdate();
    const int inserted = row + 1;
    notify([&](LogTableObserver &o) { o.rowsAboutToBeInserted(inserted, inserted); });
    const auto at = static_cast<std::size_t>(row);
    for (Column &c : m_columns) {
        // A copy of its own: no two cells share bytes, so that a cell can be
        // rewritten in place.
        if (c.isPacked()) {
            const std::uint32_t end = c.bounds[at + 1];
            const std::uint32_t length = end - c.bounds[at];
            if (c.arena.size() + length > MaxArena)
                throw std::length_error("column text exceeds 4 GiB");
            // The text is copied to a string first, as it is a view into the arena being changed.
            // Duplicating row 1 of {0, 4, 9, 12} inserts 5 bytes at 9 and the bound 14, and the
            // last bound moves on: {0, 4, 9, 14, 17}.
            c.arena.insert(end, std::string(c.text(at)));
            c.bounds.insert(c.bounds.begin() + static_cast<std::ptrdiff_t>(at) + 2, end + length);
            for (std::size_t k = at + 3; k < c.bounds.size(); ++k)
                c.bounds[k] += length;
        } else {
            const Span copy = appendText(c, c.text(at));
            c.spans.insert(c.spans.begin() + inserted, copy);
        }
        if (!c.states.empty())
            c.states.insert(c.states.begin() + inserted, c.states[at]);
    }
    ++m_rowCount;
    notify([&](LogTableObserver &o) { o.rowsInserted(inserted, inserted); });
}

void LogTable::setLogOpen(bool open)
{
    if (open == m_logOpen)
        return;
    m_logOpen = open;
    notify([&](LogTableObserver &o) { o.logOpenChanged(open); });
}

void LogTable::setSelection(const CellRange &selection)
{
    // All empty ranges are turned into the same value, so replacing one empty selection with
    // another is not reported as a change.
    const CellRange next = selection.isEmpty() ? CellRange{} : selection;
    if (next == m_selection)
        return;
    m_selection = next;
    notify([&](LogTableObserver &o) { o.selectionChanged(m_selection); });
}

void LogTable::requestAutoSize(bool fitToWidth)
{
    // Observers learn of pending changes first, so that they measure the current texts.
    endUpdate();
    notify([&](LogTableObserver &o) { o.autoSizeRequested(fitToWidth); });
}

LogTable::UpdateScope::UpdateScope(LogTable &table) : m_table(table)
{
    ++m_table.m_updateDepth;
}

LogTable::UpdateScope::~UpdateScope()
{
    // Scopes may be nested; only the end of the outermost one sends the gathered notices.
    if (--m_table.m_updateDepth == 0)
        m_table.endUpdate();
}

void LogTable::noteTexts(int row, int column)
{
    if (m_updateDepth > 0) {
        extend(m_pendingTexts, row, column, row, column);
        return;
    }
    notify([&](LogTableObserver &o) { o.textsChanged({row, column, row, column}); });
}

void LogTable::noteStates(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (m_updateDepth > 0) {
        extend(m_pendingStates, firstRow, firstColumn, lastRow, lastColumn);
        return;
    }
    notify([&](LogTableObserver &o) { o.statesChanged({firstRow, firstColumn, lastRow, lastColumn}); });
}

// Tells what an update scope gathered. Structural changes call it first, so
// that no pending range refers to rows or columns that are about to move.
void LogTable::endUpdate()
{
    // The pending ranges are emptied before anyone is told, so an observer that writes to the
    // table in response does not cause the same ranges to be sent again.
    const CellRange texts = std::exchange(m_pendingTexts, CellRange{});
    const CellRange states = std::exchange(m_pendingStates, CellRange{});
    if (!texts.isEmpty())
        notify([&](LogTableObserver &o) { o.textsChanged(texts); });
    if (!states.isEmpty())
        notify([&](LogTableObserver &o) { o.statesChanged(states); });
}

void LogTable::assign(Builder &&builder)
{
    endUpdate();
    notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    m_columns = std::move(builder.m_columns);
    // The builder counts data rows only, so the header row is added here. The builder gives up its
    // columns and is left empty.
    m_rowCount = builder.m_dataRows + 1;
    builder.m_columns.clear();
    builder.m_dataRows = 0;
    m_selection = {};
    notify([](LogTableObserver &o) { o.tableReset(); });
}

// Takes the columns as they are: each must have exactly rowCount rows, since the other methods
// check indexes against that number alone.
void LogTable::replaceContents(std::vector<Column> columns, int rowCount)
{
    endUpdate();
    notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    m_columns = std::move(columns);
    m_rowCount = rowCount;
    m_selection = {};
    notify([](LogTableObserver &o) { o.tableReset(); });
}

void LogTable::swapContents(LogTable &other)
{
    if (&other == this)
        return;
    endUpdate();
    other.endUpdate();
    // Both tables announce the reset before either changes. Observers stay with their table and
    // see the other's contents; selections are cleared, not exchanged.
    notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    other.notify([](LogTableObserver &o) { o.tableAboutToBeReset(); });
    std::swap(m_columns, other.m_columns);
    std::swap(m_rowCount, other.m_rowCount);
    m_selection = {};
    other.m_selection = {};
    notify([](LogTableObserver &o) { o.tableReset(); });
    other.notify([](LogTableObserver &o) { o.tableReset(); });
    // Saved first because the next call overwrites it. The flags go through setLogOpen() so that
    // observers hear of a change.
    const bool open = other.m_logOpen;
    other.setLogOpen(m_logOpen);
    setLogOpen(open);
}

// Counts whole arenas, including garbage not yet compacted, so it can exceed the sum of the cell
// texts.
std::size_t LogTable::textBytes() const
{
    std::size_t bytes = 0;
    for (const Column &c : m_columns)
        bytes += c.arena.size();
    return bytes;
}

std::size_t LogTable::storageBytes() const
{
    std::size_t bytes = sizeof(LogTable) + m_columns.capacity() * sizeof(Column);
    // The capacity of m_columns already accounts for each Column object, so its size is taken off
    // here to avoid counting it twice.
    for (const Column &c : m_columns)
        bytes += logtable_detail::storageBytes(c) - sizeof(Column);
    return bytes;
}

LogTable::Builder::Builder(const std::vector<std::string> &header)
{
    m_columns.reserve(header.size());
    for (const std::string &name : header)
        m_columns.push_back(makeColumn(1, name));
}

LogTable::Builder::Builder(Builder &&) noexcept = default;
LogTable::Builder &LogTable::Builder::operator=(Builder &&) noexcept = default;
LogTable::Builder::~Builder() = default;

int LogTable::Builder::columnCount() const
{
    return static_cast<int>(m_columns.size());
}

void LogTable::Builder::addRow()
{
    // Repeating the arena's size as a bound gives every column an empty cell, so cells that are
    // never set stay empty and all columns keep the same number of rows.
    for (Column &c : m_columns)
        c.bounds.push_back(static_cast<std::uint32_t>(c.arena.size()));
    ++m_dataRows;
}

void LogTable::Builder::setCell(int column, std::string_view text)
{
    // Before the first addRow() the last row is the header, which must not be overwritten.
    if (column < 0 || column >= columnCount() || m_dataRows == 0)
        return;
    // The last row's text is the arena's tail: replaced, the column stays packed.
    Column &c = m_columns[static_cast<std::size_t>(column)];
    // The text may be a view into the very bytes that the next line cuts off.
    const std::string copy(text);
    // The bound before the last is where the last row begins, so setting a cell twice replaces its
    // text. With bounds {0, 4, 9}, the arena is cut to 4, and an 8-byte text ends it at 12.
    c.arena.resize(c.bounds[c.bounds.size() - 2]);
    if (c.arena.size() + copy.size() > MaxArena)
        throw std::length_error("column text exceeds 4 GiB");
    c.arena.append(copy);
    c.bounds.back() = static_cast<std::uint32_t>(c.arena.size());
}

void LogTable::Builder::reserve(std::size_t rows)
{
    // Besides the data rows, there is one bound for the header and one to close the last row: 100
    // rows need 102.
    for (Column &c : m_columns)
        c.bounds.reserve(rows + 2);
}

void LogTable::Builder::reserveText(int column, std::size_t bytes)
{
    if (column >= 0 && column < columnCount())
        m_columns[static_cast<std::size_t>(column)].arena.reserve(std::min(bytes, MaxArena));
}
