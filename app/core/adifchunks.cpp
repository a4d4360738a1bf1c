// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adifchunks.h"

#include "core/adifscan.h"
#include "core/textrules.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace adif {

namespace {

constexpr std::size_t MaxArena = std::numeric_limits<std::uint32_t>::max();
// A held record longer than this loses its line feeds before the buffer grows.
constexpr std::size_t LineFeedDropSize = std::size_t{4} << 20;

constexpr char upper(char c)
{
    return textrules::toUpperAscii(c);
}

// Finds "<EOR>" and "<EOH>" marks in text that comes in blocks, any case and
// with line feeds anywhere inside a mark.
class MarkScanner {
public:
    explicit MarkScanner(bool headerMarks) : m_headerMarks(headerMarks) {}

    bool pending() const { return m_pending; }

    // Calls onMark(kind, lessThan, end) with kind 'R' or 'H' for each mark in
    // the block at 'base'; a mark may start in one block and end in a later
    // one. No mark is started at or past 'stopAt'. Returns false once onMark
    // returned false.
    template <typename OnMark>
    bool scan(const char *b, std::size_t n, std::uint64_t base, std::uint64_t stopAt, OnMark &&onMark)
    {
        std::size_t i = 0;
        while (i < n) {
            if (m_pending) {
                const char c = b[i];
                if (c == '\n') {
                    ++i;
                    continue;
                }
                if (!advance(upper(c))) {
                    m_pending = false; // c is looked at again: it may start a mark
                    continue;
                }
                ++i;
                if (m_matched == 4) {
                    m_pending = false;
                    if (!onMark(m_kind, m_lessThan, base + i))
                        return false;
                }
                continue;
            }
            const void *lt = std::memchr(b + i, '<', n - i);
            if (!lt)
                return true;
            i = static_cast<std::size_t>(static_cast<const char *>(lt) - b);
            if (base + i >= stopAt)
                return true;
            if (i + 4 < n && b[i + 1] != '\n' && b[i + 2] != '\n' && b[i + 3] != '\n' && b[i + 4] != '\n') {
                // The whole mark is in the block, without line feeds: decided at once.
                const char kind = upper(b[i + 3]);
                if (upper(b[i + 1]) == 'E' && upper(b[i + 2]) == 'O' && b[i + 4] == '>'
                    && (kind == 'R' || (m_headerMarks && kind == 'H'))) {
                    if (!onMark(kind, base + i, base + i + 5))
                        return false;
                    i += 5;
                } else {
                    ++i;
                }
                continue;
            }
            m_pending = true;
            m_matched = 0;
            m_lessThan = base + i;
            ++i;
        }
        return true;
    }

private:
    bool advance(char c)
    {
        switch (m_matched) {
        case 0: return step(c == 'E');
        case 1: return step(c == 'O');
        case 2:
            if (c == 'R' || (m_headerMarks && c == 'H')) {
                m_kind = c;
                return step(true);
            }
            return false;
        default: return step(c == '>');
        }
    }
    bool step(bool matches)
    {
        if (matches)
            ++m_matched;
        return matches;
    }

    bool m_headerMarks;
    bool m_pending = false;
    int m_matched = 0;
    char m_kind = 'R';
    std::uint64_t m_lessThan = 0;
};

// Runs f(block, size, offset) over [from, to) in blocks read into the
// buffer; stops when f returns false.
template <typename F>
void forEachBlock(const ReadAt &read, std::uint64_t from, std::uint64_t to, char *buffer, std::size_t blockSize, F &&f)
{
    for (std::uint64_t at = from; at < to;) {
        const std::size_t got = read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, to - at)), at);
        if (got == 0 || !f(buffer, got, at))
            return;
        at += got;
    }
}

template <typename F>
void forEachBlock(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::size_t blockSize, F &&f)
{
    if (from >= to)
        return;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, to - from));
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    forEachBlock(read, from, to, buffer.get(), size, f);
}

// Just past the first "<EOR>" (any case, line feeds inside) in [p, end), or
// nullptr; 'resume' is where a search over more of the text may go on.
const char *recordEnd(const char *p, const char *end, const char *&resume)
{
    static constexpr char Mark[] = "EOR>";
    for (;;) {
        const char *lt = static_cast<const char *>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!lt) {
            resume = end;
            return nullptr;
        }
        const char *k = lt + 1;
        int matched = 0;
        for (; k < end && matched < 4; ++k) {
            if (*k == '\n')
                continue;
            if (upper(*k) != Mark[matched])
                break;
            ++matched;
        }
        if (matched == 4)
            return k;
        if (k >= end) {
            resume = lt;
            return nullptr;
        }
        p = lt + 1;
    }
}

// True when a '<' or a line feed lies in [p, p + n).
bool holdsBreak(const char *p, std::size_t n)
{
    if (n > 32)
        return std::memchr(p, '<', n) || std::memchr(p, '\n', n);
    for (const char *end = p + n; p < end; ++p) {
        if (*p == '<' || *p == '\n')
            return true;
    }
    return false;
}

// Equal to an upper-cased name when upper-cased: 'lower' is the same name in
// lower case (bytes other than letters alike in both).
bool matchesName(std::string_view name, const std::string &upperName, const std::string &lowerName)
{
    if (name.size() != upperName.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != upperName[i] && name[i] != lowerName[i])
            return false;
    }
    return true;
}

std::size_t dropLineFeeds(char *p, std::size_t n)
{
    return static_cast<std::size_t>(std::remove(p, p + n, '\n') - p);
}

} // namespace

int ColumnNames::find(std::string_view name) const
{
    char small[64];
    std::string large;
    char *upperName = small;
    if (name.size() > sizeof small) {
        large.resize(name.size());
        upperName = large.data();
    }
    for (std::size_t i = 0; i < name.size(); ++i)
        upperName[i] = upper(name[i]);
    const auto it = m_index.find(std::string_view(upperName, name.size()));
    return it == m_index.end() ? -1 : it->second;
}

int ColumnNames::add(std::string_view name)
{
    const int existing = find(name);
    if (existing >= 0)
        return existing;
    std::string upperName(name);
    for (char &c : upperName)
        c = upper(c);
    const int column = static_cast<int>(m_names.size());
    m_names.push_back(upperName);
    m_index.emplace(std::move(upperName), column);
    return column;
}

RangeCount countRecordMarks(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::uint64_t size,
                            char *buffer, std::size_t blockSize)
{
    RangeCount count;
    MarkScanner marks(false);
    forEachBlock(read, from, size, buffer, blockSize, [&](const char *b, std::size_t n, std::uint64_t at) {
        if (at >= to && !marks.pending())
            return false;
        marks.scan(b, n, at, to, [&](char, std::uint64_t, std::uint64_t end) {
            if (count.records == 0)
                count.firstEnd = end;
            else if (end - count.lastEnd > MaxRecordBytes)
                count.wideGaps.push_back({count.records + 1, count.lastEnd, end});
            count.lastEnd = end;
            ++count.records;
            return true;
        });
        return at + n < to || marks.pending();
    });
    return count;
}

std::uint64_t firstRecordStart(const ReadAt &read, std::uint64_t size, std::size_t blockSize)
{
    std::uint64_t start = 0;
    MarkScanner marks(true);
    forEachBlock(read, 0, size, blockSize, [&](const char *b, std::size_t n, std::uint64_t at) {
        return marks.scan(b, n, at, size, [&](char kind, std::uint64_t, std::uint64_t end) {
            if (kind == 'H')
                start = end;
            return false;
        });
    });
    return start;
}

std::uint64_t textLength(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::size_t blockSize)
{
    std::uint64_t length = 0;
    forEachBlock(read, from, to, blockSize, [&](const char *b, std::size_t n, std::uint64_t) {
        length += n - static_cast<std::size_t>(std::count(b, b + n, '\n'));
        return true;
    });
    return length;
}

bool holdsText(const ReadAt &read, std::uint64_t from, std::uint64_t to, std::size_t blockSize)
{
    bool found = false;
    forEachBlock(read, from, to, blockSize, [&](const char *b, std::size_t n, std::uint64_t) {
        found = std::any_of(b, b + n, [](char c) { return !textrules::isWhiteSpace(c); });
        return !found;
    });
    return found;
}

ChunkReader::ChunkReader(const ColumnNames &names, std::vector<logtable_detail::Column> &columns, std::size_t firstRow,
                         std::size_t blockSize)
    : m_names(names), m_columns(columns), m_arenas(columns.size()), m_row(firstRow), m_blockSize(blockSize),
      m_values(columns.size()), m_stamps(columns.size(), 0), m_next(columns.size() + 1, -1)
{
    for (std::string name : names.names()) {
        for (char &c : name)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        m_lowerNames.push_back(std::move(name));
    }
}

void ChunkReader::startRecord()
{
    ++m_stamp;
    m_previous = -1;
}

int ChunkReader::columnOf(std::string_view name)
{
    int &guess = m_next[static_cast<std::size_t>(m_previous + 1)];
    if (guess < 0
        || !matchesName(name, m_names.names()[static_cast<std::size_t>(guess)], m_lowerNames[static_cast<std::size_t>(guess)])) {
        const int found = m_names.find(name);
        if (found < 0)
            return -1; // not a column: the next tag is still guessed from the last column
        guess = found;
    }
    m_previous = guess;
    return guess;
}

void ChunkReader::take(std::string_view name, const char *data, std::size_t size)
{
    const int column = columnOf(name);
    if (column < 0)
        return;
    const auto c = static_cast<std::size_t>(column);
    if (m_stamps[c] == m_stamp)
        return; // the record's first tag of a name gives the cell
    m_stamps[c] = m_stamp;
    m_values[c] = {data, static_cast<std::uint32_t>(std::min<std::size_t>(size, MaxArena))};
    if (size > MaxArena)
        throw std::length_error("column text exceeds 4 GiB");
}

void ChunkReader::commitRecord()
{
    const std::size_t bound = m_row + 1;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        std::string &arena = m_arenas[c];
        if (m_stamps[c] == m_stamp && m_values[c].size > 0) {
            if (arena.size() + m_values[c].size > MaxArena)
                throw std::length_error("column text exceeds 4 GiB");
            arena.append(m_values[c].data, m_values[c].size);
        }
        logtable_detail::Bounds &bounds = m_columns[c].bounds;
        if (bound >= bounds.size())
            throw std::logic_error("a chunk holds more records than were counted");
        bounds[bound] = static_cast<std::uint32_t>(arena.size());
    }
    ++m_row;
}

// One record at p, tag by tag straight from the bytes read. Anything a plain
// reading would treat specially (a line feed or a '<' inside a tag or a
// value, a value not followed by white space or a tag) is left to readSlow().
ChunkReader::Step ChunkReader::readFast(const char *p, const char *end, const char *&next)
{
    startRecord();
    for (;;) {
        // The next tag mostly follows a blank or two away.
        const char *lt = p;
        for (const char *near = std::min(end, p + 8); lt < near && *lt != '<';)
            ++lt;
        if (lt < end && *lt != '<')
            lt = static_cast<const char *>(std::memchr(lt, '<', static_cast<std::size_t>(end - lt)));
        if (!lt || end - lt < 5)
            return Step::NeedMore;
        if (upper(lt[1]) == 'E' && upper(lt[2]) == 'O' && upper(lt[3]) == 'R' && lt[4] == '>') {
            next = lt + 5;
            return Step::Record;
        }
        const char *q = lt + 1;
        while (q < end && *q != ':' && *q != '>' && *q != '<' && *q != '\n')
            ++q;
        if (q >= end)
            return Step::NeedMore;
        if (*q == '<' || *q == '\n')
            return Step::Slow;
        const std::string_view name(lt + 1, static_cast<std::size_t>(q - lt - 1));
        if (*q == '>') { // no data length: no value
            p = q + 1;
            continue;
        }
        const char *close = q + 1;
        std::int64_t length = 0;
        bool plainDigits = true;
        for (; close < end && *close != '>'; ++close) {
            const char c = *close;
            if (c == '<' || c == '\n')
                return Step::Slow;
            if (plainDigits && textrules::isDigit(c) && close - q <= 9)
                length = length * 10 + (c - '0');
            else
                plainDigits = false;
        }
        if (close >= end)
            return Step::NeedMore;
        if (!plainDigits)
            length = textrules::leadingInteger(std::string_view(q + 1, static_cast<std::size_t>(close - q - 1)));
        const char *value = close + 1;
        if (length <= 0) {
            take(name, value, 0);
            p = value;
            continue;
        }
        if (end - value <= length)
            return Step::NeedMore;
        const auto size = static_cast<std::size_t>(length);
        if (holdsBreak(value, size))
            return Step::Slow;
        const char *after = value + size;
        while (*after == '\n') {
            if (++after >= end)
                return Step::NeedMore;
        }
        if (!textrules::isWhiteSpace(*after) && *after != '<')
            return Step::Slow; // perhaps a length counted in characters
        take(name, value, size);
        p = value + size;
    }
}

// One record's text, line feeds removed, by the plain rules of forEachTag.
void ChunkReader::readSlow(std::string_view text)
{
    startRecord();
    m_scratch.assign(text);
    m_scratch.resize(dropLineFeeds(m_scratch.data(), m_scratch.size()));
    forEachTag(std::string_view(m_scratch), [&](const Tag &tag) {
        if (tag.hasLength)
            take(tag.name, tag.value.data(), tag.value.size());
    });
    commitRecord();
}

std::uint64_t ChunkReader::read(const ReadAt &source, std::uint64_t from, std::uint64_t to, bool lastChunk,
                                std::uint64_t limit)
{
    if (limit == 0)
        return 0;
    std::uint64_t records = 0;
    std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(2 * m_blockSize, to - from + 1));
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t pos = 0, end = 0, searched = 0; // searched: how far past pos the record end was looked for
    std::uint64_t next = from;
    for (;;) {
        if (pos < end) {
            const char *after = nullptr;
            if (readFast(buffer.get() + pos, buffer.get() + end, after) == Step::Record) {
                commitRecord();
                if (++records == limit)
                    return records;
                pos = static_cast<std::size_t>(after - buffer.get());
                searched = 0;
                continue;
            }
            const char *resume = nullptr;
            if (const char *stop = recordEnd(buffer.get() + pos + searched, buffer.get() + end, resume)) {
                readSlow(std::string_view(buffer.get() + pos, static_cast<std::size_t>(stop - buffer.get()) - pos));
                if (++records == limit)
                    return records;
                pos = static_cast<std::size_t>(stop - buffer.get());
                searched = 0;
                continue;
            }
            searched = static_cast<std::size_t>(resume - buffer.get()) - pos;
        }
        if (next >= to) {
            // What is left holds no "<EOR>": the text after the last record.
            const std::string_view rest(buffer.get() + pos, end - pos);
            if (lastChunk && !textrules::trimmed(rest).empty()) {
                readSlow(rest);
                ++records;
            }
            return records;
        }
        if (pos > 0) {
            std::memmove(buffer.get(), buffer.get() + pos, end - pos);
            end -= pos;
            pos = 0;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_blockSize, to - next));
        if (capacity - end < want) {
            if (end > LineFeedDropSize) {
                end = dropLineFeeds(buffer.get(), end);
                searched = 0;
            }
            if (capacity - end < want) {
                // Doubling, but never past a record of the largest size and two reads.
                const std::size_t grown = std::max(std::min(capacity * 2, MaxRecordBytes + 2 * m_blockSize), end + want);
                auto larger = std::make_unique_for_overwrite<char[]>(grown);
                std::memcpy(larger.get(), buffer.get(), end);
                buffer = std::move(larger);
                capacity = grown;
            }
        }
        const std::size_t got = source(buffer.get() + end, want, next);
        if (got == 0) {
            next = to; // the text ended early: it shrank while being read
            continue;
        }
        end += got;
        next += got;
    }
}

} // namespace adif
