// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

/**
 * Writes JSON to a stream, buffered. Strings are byte strings: bytes 0x80 to
 * 0xFF become \u0080 to \u00FF (one code point per byte) and control bytes
 * their escapes, so the output is ASCII and maps back to the bytes exactly.
 *
 * The writer places commas itself: call the value functions in order inside
 * beginObject/endObject and beginArray/endArray, and key() before each value
 * of an object.
 */
class JsonWriter {
public:
    explicit JsonWriter(std::FILE *out);
    ~JsonWriter();
    JsonWriter(const JsonWriter &) = delete;
    JsonWriter &operator=(const JsonWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void string(std::string_view bytes);
    void boolean(bool value);
    void number(long long value);
    /// Writes a line feed and flushes; false when a write failed.
    bool finish();

    /// The escaped, quoted form of a byte string.
    static std::string quoted(std::string_view bytes);

private:
    void separate();
    void raw(std::string_view text);
    void flushBuffer();

    std::FILE *m_out;
    std::string m_buffer;
    bool m_needComma = false;
    bool m_afterKey = false;
    bool m_failed = false;
};
