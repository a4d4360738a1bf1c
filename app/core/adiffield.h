// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace adif {

/// Appends one field as ADIF writes it, "<NAME:LENGTH>VALUE", the length the
/// value's count of bytes.
inline void appendField(std::string &out, std::string_view name, std::string_view value)
{
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(value.size());
    out += '>';
    out += value;
}

} // namespace adif
