// SPDX-License-Identifier: GPL-3.0-or-later
// The one line kardo-sim prints for each request.
#pragma once

#include "kardoservice.h"

#include <ostream>
#include <mutex>
#include <string>
#include <string_view>

namespace kardosim {

// text in double quotes on one line: backslash, double quote, tab, CR, LF and
// the other control bytes are written as C escapes (\\ \" \t \r \n \xHH), so
// that every byte received can be read back from the line; other bytes,
// UTF-8 included, stand as they are.
std::string quote(std::string_view text);

// A request target or other protocol text, escaped as quote() does, without
// the quotes.
std::string escape(std::string_view text);

// "Operation Name="value" ..." with the password shown as eight asterisks.
std::string describeCall(const ServiceCall &call);

// Writes whole lines from any thread, each flushed at once, so that a reader
// of a pipe sees every line as soon as it is printed.
class LineWriter {
public:
    explicit LineWriter(std::ostream &out);
    void write(std::string_view line);

private:
    std::mutex m_mutex;
    std::ostream &m_out;
};

} // namespace kardosim
