// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

/**
 * Writes JSON to a stream, buffered. Strings are byte strings: bytes 0x80 to
 * 0xFF become \u0080 to \u00FF (one code point per byte) and control bytes
 * their escapes, so the output is ASCII and maps back to the bytes exactly
 * (see jsonescape.h).
 *
 * The writer places commas itself: call the value functions in order inside
 * beginObject/endObject and beginArray/endArray, and key() before each value
 * of an object. Output goes out in bounded pieces, so a huge string is never
 * held whole.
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
    /**
     * Writes values encoded elsewhere, as they are, as the next elements of
     * the open array: `json` is one or more values with ", " between them.
     */
    void elements(std::string_view json);
    /// Writes a line feed and flushes; false when a write failed.
    bool finish();
    /// True once a write failed; what follows is dropped.
    bool failed() const { return m_failed; }

    /// The escaped, quoted form of a byte string.
    static std::string quoted(std::string_view bytes);

private:
    void separate();
    void raw(std::string_view text);
    /// Room for `bytes` more bytes in the buffer, flushing it first when needed.
    char *room(std::size_t bytes);
    void flushBuffer();
    void writeOut(const char *data, std::size_t size);

    std::FILE *m_out;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_size = 0;
    bool m_needComma = false;
    bool m_afterKey = false;
    bool m_failed = false;
};
