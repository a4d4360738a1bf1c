// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/textrules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

/// The scanning layer of the ADIF reader: records out of a byte stream, tags
/// out of a record. Works on the text with its line feeds removed.
namespace adif {

/// One tag of a record.
struct Tag {
    std::string_view name;  ///< as written, not upper-cased
    bool hasLength = false; ///< a ':' followed the name
    std::string_view value; ///< empty without a length
};

/// True for "<EOR>" and "<EOH>" (mark is "EOR" or "EOH") in any case, at p.
inline bool isMarkAt(const char *p, std::size_t available, const char (&mark)[4])
{
    return available >= 5 && p[0] == '<' && textrules::toUpperAscii(p[1]) == mark[0]
        && textrules::toUpperAscii(p[2]) == mark[1] && textrules::toUpperAscii(p[3]) == mark[2] && p[4] == '>';
}

/// True when a tag name is one of the marks, which are never fields.
inline bool isMarkName(std::string_view name)
{
    return textrules::equalsIgnoringCase(name, "EOR") || textrules::equalsIgnoringCase(name, "EOH");
}

/**
 * The value that starts at 'start' of a record and announces 'length'.
 * Normally that many bytes, cut at the record's end. When those bytes are
 * followed by neither white space, '<' nor the record's end, while that many
 * UTF-8 characters are valid UTF-8 followed by one of them, the value is
 * those characters: loggers that count characters in UTF-8 files are read
 * without cutting a character in two.
 */
std::string_view valueAt(std::string_view record, std::size_t start, std::int64_t length);

/// Calls onTag(const Tag &) for each tag of one record's text, in order. The
/// bytes of a value are never read as a tag.
template <typename OnTag> void forEachTag(std::string_view record, OnTag &&onTag)
{
    const char *b = record.data();
    const std::size_t n = record.size();
    std::size_t i = 0;
    while (i < n) {
        const void *open = std::memchr(b + i, '<', n - i);
        if (!open)
            return;
        const std::size_t nameStart = static_cast<std::size_t>(static_cast<const char *>(open) - b) + 1;
        std::size_t q = nameStart;
        while (q < n && b[q] != ':' && b[q] != '>')
            ++q;
        if (q >= n)
            return;
        Tag tag;
        tag.name = record.substr(nameStart, q - nameStart);
        if (b[q] == '>') {
            onTag(tag);
            i = q + 1;
            continue;
        }
        const void *close = std::memchr(b + q + 1, '>', n - q - 1);
        if (!close)
            return;
        const std::size_t valueStart = static_cast<std::size_t>(static_cast<const char *>(close) - b) + 1;
        // The length stops at the first non-digit, so a type indicator drops out.
        const std::int64_t length = textrules::leadingInteger(record.substr(q + 1, valueStart - 1 - (q + 1)));
        tag.hasLength = true;
        tag.value = valueAt(record, valueStart, length);
        onTag(tag);
        i = valueStart + tag.value.size();
    }
}

/// The longest record the reader takes, in bytes of text without line feeds
/// (a header counts with the first record): a file of one endless record
/// (/dev/zero, a huge file of zeros) would otherwise be held whole.
inline constexpr std::size_t MaxRecordBytes = std::size_t{64} << 20;

/// Thrown by RecordStream::next() when a record is longer than MaxRecordBytes.
struct RecordTooLarge {
    std::size_t record; ///< its number, the first record being 1
};

/**
 * Cuts a byte stream into records. Line feeds are dropped as the bytes come
 * in; a header ending in "<EOH>" before the first "<EOR>" is skipped; every
 * "<EOR>" (any case, wherever it stands) ends a record; text after the last
 * one that is not only white space is one more record.
 */
class RecordStream {
public:
    /// Fills the buffer with up to 'size' bytes and returns how many; 0 at the
    /// end. Reports a read error by throwing.
    using Read = std::function<std::size_t(char *buffer, std::size_t size)>;

    /// Reads of blockSize bytes.
    explicit RecordStream(Read read, std::size_t blockSize = std::size_t{1} << 20);

    /// The next record, its "<EOR>" included; false at the end. The view is
    /// valid until the next call. Throws RecordTooLarge for a record longer
    /// than MaxRecordBytes, having held no more than about that much of it.
    bool next(std::string_view &record);

    /// Bytes of text (line feeds not counted) up to the end of the last record.
    std::size_t consumed() const { return m_base + m_begin; }
    /// True when the whole stream has been read.
    bool atEnd() const { return m_done; }

private:
    bool refill();
    bool take(std::string_view text, std::string_view &record);

    Read m_read;
    // Not zero-filled: every byte up to m_end is written before it is read.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_blockSize;
    std::size_t m_base = 0;  // stream offset of m_buffer[0]
    std::size_t m_begin = 0; // start of the current record
    std::size_t m_scan = 0;  // where the search for the next mark resumes
    std::size_t m_end = 0;   // end of the text held
    bool m_eof = false;
    bool m_done = false;
    bool m_headerPending = true;
    std::size_t m_records = 0; // records returned
};

} // namespace adif
