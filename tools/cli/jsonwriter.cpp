// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonwriter.h"

#include "jsonescape.h"

#include <charconv>
#include <cstring>

namespace {

// Streams JSON through one fixed buffer, with two flags that decide where commas go. A value first
// calls separate(), then appends its text and sets the comma flag; opening a container clears that
// flag. The buffer goes out when it reaches the flush size, when room runs short, and at finish()
// or destruction. The first failed write is remembered and later ones are skipped.
constexpr std::size_t FlushSize = 1 << 20;
// A string is escaped a slice at a time, so that its output (up to six bytes
// for each of its own) always fits the buffer beside what is already there.
constexpr std::size_t Slice = FlushSize / 8;
// Fewer than FlushSize bytes stay buffered between calls, so a slice's worst case, 6 * 131072 + 16
// = 786448 bytes, fits behind them.
constexpr std::size_t Capacity = FlushSize + jsonescape::room(Slice);
// A text at least this long goes out in one write of its own, not copied
// through the buffer.
constexpr std::size_t DirectSize = 32 << 10;

} // namespace

JsonWriter::JsonWriter(std::FILE *out) : m_out(out), m_buffer(new char[Capacity]) {}

// The stream must still be open here. A failure cannot be reported from here, so a caller that
// needs to know calls finish() first.
JsonWriter::~JsonWriter()
{
    flushBuffer();
}

std::string JsonWriter::quoted(std::string_view bytes)
{
    std::string out(jsonescape::room(bytes.size()) + 2, '\0');
    out[0] = '"';
    char *end = jsonescape::escape(out.data() + 1, bytes);
    *end++ = '"';
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

void JsonWriter::separate()
{
    // In {"a": 1} the key, itself written as a string, has set the comma flag; this skips the
    // comma once, before the 1.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_needComma)
        raw(", ");
}

char *JsonWriter::room(std::size_t bytes)
{
    // A request must not exceed Capacity, as a flush can free no more than that.
    if (m_size + bytes > Capacity)
        flushBuffer();
    return m_buffer.get() + m_size;
}

void JsonWriter::raw(std::string_view text)
{
    if (text.size() >= DirectSize) {
        // What is buffered comes earlier in the output, so it has to go first.
        flushBuffer();
        writeOut(text.data(), text.size());
        return;
    }
    std::memcpy(room(text.size()), text.data(), text.size());
    m_size += text.size();
    if (m_size >= FlushSize)
        flushBuffer();
}

void JsonWriter::writeOut(const char *data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    if (std::fwrite(data, 1, size, m_out) != size)
        m_failed = true;
}

void JsonWriter::flushBuffer()
{
    writeOut(m_buffer.get(), m_size);
    // Emptied even after a failed write, so that later output still finds room.
    m_size = 0;
}

void JsonWriter::beginObject()
{
    separate();
    raw("{");
    m_needComma = false;
}

void JsonWriter::endObject()
{
    raw("}");
    m_needComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    raw("[");
    m_needComma = false;
}

void JsonWriter::endArray()
{
    raw("]");
    m_needComma = true;
}

void JsonWriter::key(std::string_view name)
{
    string(name);
    raw(": ");
    m_afterKey = true;
}

void JsonWriter::string(std::string_view bytes)
{
    separate();
    raw("\"");
    for (std::size_t at = 0; at < bytes.size(); at += Slice) {
        const std::string_view slice = bytes.substr(at, Slice);
        char *out = room(jsonescape::room(slice.size()));
        m_size = static_cast<std::size_t>(jsonescape::escape(out, slice) - m_buffer.get());
        if (m_size >= FlushSize)
            flushBuffer();
    }
    raw("\"");
    m_needComma = true;
}

void JsonWriter::boolean(bool value)
{
    separate();
    raw(value ? "true" : "false");
    m_needComma = true;
}

void JsonWriter::number(long long value)
{
    separate();
    char digits[24];
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of space.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    m_needComma = true;
}

void JsonWriter::elements(std::string_view json)
{
    // Without this, no elements would still leave a comma behind.
    if (json.empty())
        return;
    separate();
    raw(json);
    m_needComma = true;
}

bool JsonWriter::finish()
{
    raw("\n");
    flushBuffer();
    // The stream buffers too, so a full disk may show only now.
    if (!m_failed && std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}
