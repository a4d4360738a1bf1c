// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace adiftest {

/// "<NAME:len>value", the length counted in bytes.
inline std::string field(std::string_view name, std::string_view value)
{
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value);
}

/// "<NAME:len:TYPE>value".
inline std::string typedField(std::string_view name, std::string_view type, std::string_view value)
{
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ":" + std::string(type) + ">"
        + std::string(value);
}

/// Fields joined by spaces, then " <EOR>".
inline std::string record(std::initializer_list<std::string> fields)
{
    std::string out;
    for (const std::string &f : fields)
        out += f + " ";
    return out + "<EOR>";
}

/// A record of the fields the checker needs, each value given.
inline std::string contact(std::string_view call, std::string_view date = "20230514", std::string_view time = "1230",
                           std::string_view band = "20M", std::string_view mode = "SSB", std::string_view rst = "59")
{
    return record({field("CALL", call), field("QSO_DATE", date), field("TIME_ON", time), field("BAND", band),
                   field("MODE", mode), field("RST_SENT", rst)});
}

/// A field as a name and its value, for records built by changing a few fields.
using Field = std::pair<std::string, std::string>;

/// The fields with each change applied: a change replaces the field of its
/// name, or is added after them.
inline std::vector<Field> withChanges(std::vector<Field> fields, const std::vector<Field> &changes)
{
    for (const Field &change : changes) {
        auto same = std::find_if(fields.begin(), fields.end(), [&](const Field &f) { return f.first == change.first; });
        if (same != fields.end())
            same->second = change.second;
        else
            fields.push_back(change);
    }
    return fields;
}

/// A contact on 20M with every required field valid, the band taken from
/// FREQ; changes as withChanges().
inline std::vector<Field> contactFields(const std::string &call, const std::vector<Field> &changes = {})
{
    return withChanges({{"CALL", call}, {"QSO_DATE", "20240315"}, {"TIME_ON", "1230"}, {"FREQ", "14.074"},
                        {"MODE", "SSB"}, {"RST_SENT", "59"}},
                       changes);
}

/// An ADIF file: a header, then one line per record.
inline std::string adifFile(const std::vector<std::vector<Field>> &records)
{
    std::string text = "Tarvik test log <EOH>\n";
    for (const auto &fields : records) {
        for (const auto &[name, value] : fields)
            text += field(name, value) + " ";
        text += "<EOR>\n";
    }
    return text;
}

/// Gives the table these header names and data rows, every cell Normal.
inline void fill(LogTable &table, const std::vector<std::string> &header,
                 const std::vector<std::vector<std::string>> &rows)
{
    LogTable::Builder builder(header);
    for (const auto &cells : rows) {
        builder.addRow();
        for (std::size_t c = 0; c < cells.size(); ++c)
            builder.setCell(static_cast<int>(c), cells[c]);
    }
    table.assign(std::move(builder));
}

/// The header row of a table.
inline std::vector<std::string> columns(const LogTable &table)
{
    std::vector<std::string> names;
    for (int c = 0; c < table.columnCount(); ++c)
        names.emplace_back(table.text(0, c));
    return names;
}

/// One data row's texts.
inline std::vector<std::string> row(const LogTable &table, int r)
{
    std::vector<std::string> cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells.emplace_back(table.text(r, c));
    return cells;
}

/// A folder of its own under the system's temporary folder, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    std::string path(std::string_view name) const { return (std::filesystem::path(m_path) / name).string(); }

    /// Writes the bytes to a file of that name; returns its path.
    std::string write(std::string_view name, std::string_view bytes) const
    {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    static std::string read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string m_path;
};

} // namespace adiftest
