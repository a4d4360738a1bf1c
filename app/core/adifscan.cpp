// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adifscan.h"

#include <algorithm>

namespace adif {

namespace {

// Turns blocks of bytes into record views and finds where a tag's value ends. next() searches the
// buffer for '<' from m_scan; when the held text runs out, refill() slides the unfinished record
// to the front, grows the buffer if needed and appends a block without its line feeds. Since
// refill() can move or replace the buffer, positions are kept as offsets and a returned view lasts
// only until the next call. valueAt() shares none of that state.
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 character at s[i], or 0.
std::size_t utf8CharAt(std::string_view s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    const std::size_t left = s.size() - i;
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // Narrower second-byte bounds shut out overlong forms after E0 and F0, surrogates after ED
        // and code points above U+10FFFF after F4, so E0 80 80 gives 0.
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(at(i + k)))
            return 0;
    }
    return length;
}

bool endsValue(std::string_view record, std::size_t at)
{
    return at >= record.size() || textrules::isWhiteSpace(record[at]) || record[at] == '<';
}

// Drops the line feeds of [p, p + n) in place; returns the new length.
std::size_t dropLineFeeds(char *p, std::size_t n)
{
    char *end = p + n;
    char *out = static_cast<char *>(std::memchr(p, '\n', n));
    if (!out)
        return n;
    // Each run between line feeds slides down over the gap; source and target may overlap, hence
    // memmove. "a\nb\nc" becomes "abc" and 3 is returned.
    for (char *in = out + 1; in < end;) {
        char *lf = static_cast<char *>(std::memchr(in, '\n', static_cast<std::size_t>(end - in)));
        char *stop = lf ? lf : end;
        std::memmove(out, in, static_cast<std::size_t>(stop - in));
        out += stop - in;
        in = stop + 1;
    }
    return static_cast<std::size_t>(out - p);
}

} // namespace

std::string_view valueAt(std::string_view record, std::size_t start, std::int64_t length)
{
    if (length <= 0 || start >= record.size())
        return {};
    const std::size_t available = record.size() - start;
    if (static_cast<std::uint64_t>(length) >= available)
        return record.substr(start);
    const std::size_t bytes = static_cast<std::size_t>(length);
    if (endsValue(record, start + bytes))
        return record.substr(start, bytes);
    // The bytes end in mid-text, so the length is tried as a character count: 4 before "José<"
    // would cut the two-byte é, while four characters give 5 bytes. Ill-formed or short text falls
    // back to the byte count.
    std::size_t at = start;
    for (std::size_t k = 0; k < bytes; ++k) {
        if (at >= record.size())
            return record.substr(start, bytes);
        const std::size_t step = utf8CharAt(record, at);
        if (step == 0)
            return record.substr(start, bytes);
        at += step;
    }
    return endsValue(record, at) ? record.substr(start, at - start) : record.substr(start, bytes);
}

RecordStream::RecordStream(Read read, std::size_t blockSize)
    : m_read(std::move(read)), m_blockSize(std::max<std::size_t>(blockSize, 1))
{
    m_capacity = 2 * m_blockSize;
    m_buffer = std::make_unique_for_overwrite<char[]>(m_capacity);
}

bool RecordStream::refill()
{
    if (m_eof)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_base += m_begin;
        m_scan -= m_begin;
        m_end -= m_begin;
        m_begin = 0;
    }
    // After the slide m_end is the unfinished record's length; testing it before reading keeps the
    // overshoot to about one block.
    if (m_end > MaxRecordBytes)
        throw RecordTooLarge{m_records + 1};
    if (m_capacity - m_end < m_blockSize) {
        // Never more than a record of the largest size and one block.
        const std::size_t capacity = std::min(std::max(m_capacity * 2, m_end + m_blockSize), MaxRecordBytes + 2 * m_blockSize);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(grown.get(), m_buffer.get(), m_end);
        m_buffer = std::move(grown);
        m_capacity = capacity;
    }
    for (;;) {
        const std::size_t got = m_read(m_buffer.get() + m_end, m_blockSize);
        if (got == 0) {
            m_eof = true;
            return false;
        }
        // A block of nothing but line feeds adds no text, so another is read; false is kept for
        // the end of the stream.
        const std::size_t kept = dropLineFeeds(m_buffer.get() + m_end, got);
        m_end += kept;
        if (kept > 0)
            return true;
    }
}

bool RecordStream::take(std::string_view text, std::string_view &record)
{
    ++m_records;
    // A record completed by the latest block was not measured in full by refill(), so its size is
    // tested here too.
    if (text.size() > MaxRecordBytes)
        throw RecordTooLarge{m_records};
    record = text;
    return true;
}

bool RecordStream::next(std::string_view &record)
{
    if (m_done)
        return false;
    for (;;) {
        const char *base = m_buffer.get();
        const void *found = m_scan < m_end ? std::memchr(base + m_scan, '<', m_end - m_scan) : nullptr;
        if (!found) {
            m_scan = m_end;
            if (refill())
                continue;
            m_done = true;
            const std::string_view rest(m_buffer.get() + m_begin, m_end - m_begin);
            // Counts the trailing text in consumed(); the bytes stay put, so rest remains
            // readable.
            m_begin = m_end;
            if (textrules::trimmed(rest).empty())
                return false;
            return take(rest, record);
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char *>(found) - base);
        // A mark may be split between blocks, as in "<EO" and "R>". The search restarts from this
        // '<' because refill() may have moved the buffer, leaving base and at stale.
        if (m_end - at < 5 && !m_eof) {
            m_scan = at;
            refill();
            continue;
        }
        if (isMarkAt(base + at, m_end - at, "EOR")) {
            const std::string_view found(base + m_begin, at + 5 - m_begin);
            m_begin = m_scan = at + 5;
            m_headerPending = false;
            return take(found, record);
        }
        if (m_headerPending && isMarkAt(base + at, m_end - at, "EOH")) {
            if (at + 5 - m_begin > MaxRecordBytes)
                throw RecordTooLarge{m_records + 1};
            m_begin = m_scan = at + 5;
            m_headerPending = false;
            continue;
        }
        // Moves on by one byte only, so the mark in "<<EOR>" is still found.
        m_scan = at + 1;
    }
}

} // namespace adif
