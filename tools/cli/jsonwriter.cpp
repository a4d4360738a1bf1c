// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonwriter.h"

namespace {

constexpr std::size_t FlushSize = 1 << 20;

void appendEscaped(std::string &out, std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c >= 0x80) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

void appendQuoted(std::string &out, std::string_view bytes)
{
    out += '"';
    appendEscaped(out, bytes);
    out += '"';
}

} // namespace

JsonWriter::JsonWriter(std::FILE *out) : m_out(out)
{
    m_buffer.reserve(FlushSize + 4096);
}

JsonWriter::~JsonWriter()
{
    flushBuffer();
}

std::string JsonWriter::quoted(std::string_view bytes)
{
    std::string out;
    appendQuoted(out, bytes);
    return out;
}

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_needComma)
        m_buffer += ", ";
}

void JsonWriter::raw(std::string_view text)
{
    m_buffer += text;
    if (m_buffer.size() >= FlushSize)
        flushBuffer();
}

void JsonWriter::flushBuffer()
{
    if (m_buffer.empty())
        return;
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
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
    separate();
    appendQuoted(m_buffer, name);
    raw(": ");
    m_afterKey = true;
}

void JsonWriter::string(std::string_view bytes)
{
    separate();
    // Escaped a slice at a time, so that a huge text (up to six bytes of
    // output for each of its own) never sits whole in the buffer.
    constexpr std::size_t Slice = FlushSize / 8;
    m_buffer += '"';
    for (std::size_t at = 0; at < bytes.size(); at += Slice) {
        appendEscaped(m_buffer, bytes.substr(at, Slice));
        if (m_buffer.size() >= FlushSize)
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
    raw(std::to_string(value));
    m_needComma = true;
}

bool JsonWriter::finish()
{
    raw("\n");
    flushBuffer();
    if (std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}
