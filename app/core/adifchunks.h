// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// The ADIF reader's bulk layer: a log cut into chunks of whole records that
/// are counted, and then read, side by side. Offsets are the file's own,
/// line feeds included.
namespace adif {

/// Fills the buffer with up to 'size' bytes of the text from 'offset' and
/// returns how many; 0 at the end. Called from several threads at once.
/// Reports a read error by throwing.
using ReadAt = std::function<std::size_t(char *buffer, std::size_t size, std::uint64_t offset)>;

/// The upper-cased field names that make the columns, in column order.
class ColumnNames {
public:
    /// The column of a name in any case, or -1.
    int find(std::string_view name) const;
    /// Adds the name unless it is there; returns its column.
    int add(std::string_view name);
    const std::vector<std::string> &names() const { return m_names; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> m_names;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_index;
};

/// What counting found in one range of the text.
struct RangeCount {
    std::uint64_t records = 0;   ///< "<EOR>" marks whose '<' lies in the range
    std::uint64_t firstEnd = 0;  ///< just past the first of them
    std::uint64_t lastEnd = 0;   ///< just past the last of them
    /// Pairs of mark ends further apart than MaxRecordBytes, by the number of
    /// the record they close within the range (1 for the second mark).
    struct Gap {
        std::uint64_t record;
        std::uint64_t from;
        std::uint64_t to;
    };
    std::vector<Gap> wideGaps;
};

/// Counts the "<EOR>" marks (any case, line feeds anywhere inside) whose '<'
/// lies in [from, to); a mark may end past 'to', up to 'size'. Reads blocks
/// into the buffer given, which holds blockSize bytes: counting takes no memory
/// of its own (but for marks far apart), so that threads that count need none.
RangeCount countRecordMarks(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::uint64_t size,
                            char *buffer, std::size_t blockSize);

/// Where the records start: past a header ending in "<EOH>" when that mark
/// comes before the first "<EOR>", else 0.
std::uint64_t firstRecordStart(const ReadAt &read, std::uint64_t size, std::size_t blockSize);

/// Bytes of text in [from, to), line feeds not counted.
std::uint64_t textLength(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::size_t blockSize);

/// True when [from, to) holds a byte other than white space.
bool holdsText(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::size_t blockSize);

/**
 * Reads the records of [from, to) into rows firstRow, firstRow + 1, ... of
 * packed columns whose bound vectors are already sized: each cell's text goes
 * into this chunk's own arena of its column, and the bound written is the end
 * of the text in that arena (the caller adds the arena's place once all
 * chunks are in). A row's cells are the values of its record's first tag of
 * each column name that carries a data length. The last chunk of a text also
 * takes the text after its last "<EOR>" as a record when it is not only
 * white space. Returns the records read.
 */
class ChunkReader {
public:
    ChunkReader(const ColumnNames &names, std::vector<logtable_detail::Column> &columns, std::size_t firstRow,
                std::size_t blockSize);

    /// Stops after 'limit' records.
    std::uint64_t read(const ReadAt &source, std::uint64_t from, std::uint64_t to, bool lastChunk,
                       std::uint64_t limit = UINT64_MAX);

    /// This chunk's texts, a string per column.
    std::vector<std::string> &arenas() { return m_arenas; }
    /// Room for this many more text bytes in one column.s arena.
    void reserve(std::size_t column, std::size_t bytes) { m_arenas[column].reserve(m_arenas[column].size() + bytes); }

private:
    enum class Step { Record, NeedMore, Slow };
    struct Value {
        const char *data = nullptr;
        std::uint32_t size = 0;
    };

    Step readFast(const char *p, const char *end, const char *&next);
    void readSlow(std::string_view text);
    void take(std::string_view name, const char *data, std::size_t size);
    void startRecord();
    void commitRecord();
    int columnOf(std::string_view name);

    const ColumnNames &m_names;
    std::vector<logtable_detail::Column> &m_columns;
    std::vector<std::string> m_arenas;
    std::size_t m_row;
    std::size_t m_blockSize;

    std::vector<Value> m_values;
    std::vector<std::uint32_t> m_stamps; // m_stamps[c] == m_stamp: column c has its value
    std::uint32_t m_stamp = 0;
    // The column that followed each column last time ([previous + 1]): the
    // records of a log list their fields in much the same order.
    std::vector<int> m_next;
    int m_previous = -1;
    std::vector<std::string> m_lowerNames; // the names in lower case, to match any case
    std::string m_scratch;
};

} // namespace adif
