// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestlog.h"

namespace kardosim {

std::string escape(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes would be negative, fall below
        // 0x20 and be escaped as control bytes.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            // Doubled, so that a received backslash followed by n cannot be mistaken for an
            // escaped line feed.
            result += "\\\\";
            break;
        case '"':
            result += "\\\"";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\n':
            result += "\\n";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                // Two digits each time, high half first: byte 0x1b becomes \x1b.
                result += "\\x";
                result += hex[byte >> 4];
                result += hex[byte & 0xf];
            } else {
                result += c;
            }
        }
    }
    return result;
}

std::string quote(std::string_view text)
{
    return '"' + escape(text) + '"';
}

std::string describeCall(const ServiceCall &call)
{
    std::string line = call.operation;
    // The asterisks are a fixed text, so not even the password's length shows.
    for (const auto &[name, value] : call.arguments)
        line += ' ' + escape(name) + '=' + (name == "KardoPswd" ? quote("********") : quote(value));
    return line;
}

LineWriter::LineWriter(std::ostream &out)
    : m_out(out)
{
}

void LineWriter::write(std::string_view line)
{
    // Held over the text, the line feed and the flush, so lines from threads sharing this writer
    // do not mix.
    std::lock_guard lock(m_mutex);
    m_out << line << '\n';
    m_out.flush();
}

} // namespace kardosim
