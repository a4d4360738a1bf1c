// SPDX-License-Identifier: GPL-3.0-or-later
// The ADIF reader's rules written out plainly, one step after another over
// the whole text, for comparison with the reader: line feeds dropped first; a
// header up to an <EOH> before the first <EOR> skipped; every <EOR> ending a
// record and trailing text that is not only white space one more; the columns
// named by the first 300 records; a cell the value of its record's first tag
// of that name with a data length.
#ifndef TARVIK_TESTS_SUPPORT_ADIFREFERENCE_H
#define TARVIK_TESTS_SUPPORT_ADIFREFERENCE_H

#include "core/adifreader.h"
#include "core/adifscan.h"
#include "core/logtable.h"
#include "core/textrules.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace adifreference {

inline std::string withoutLineFeeds(std::string_view input)
{
    std::string text(input);
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

inline std::vector<std::string> plainRecords(const std::string &text)
{
    std::vector<std::string> records;
    std::size_t begin = 0;
    bool headerPending = true;
    for (std::size_t i = 0; i < text.size();) {
        if (adif::isMarkAt(text.data() + i, text.size() - i, "EOR")) {
            records.push_back(text.substr(begin, i + 5 - begin));
            begin = i = i + 5;
            headerPending = false;
        } else if (headerPending && adif::isMarkAt(text.data() + i, text.size() - i, "EOH")) {
            begin = i = i + 5;
            headerPending = false;
        } else {
            ++i;
        }
    }
    const std::string_view rest = std::string_view(text).substr(begin);
    if (!textrules::trimmed(rest).empty())
        records.emplace_back(rest);
    return records;
}

inline std::string upperCased(std::string_view name)
{
    std::string upper(name);
    for (char &c : upper)
        c = textrules::toUpperAscii(c);
    return upper;
}

/// Header row and data rows, as the table should hold them.
struct PlainTable {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    bool operator==(const PlainTable &) const = default;
};

inline PlainTable plainTable(std::string_view input)
{
    const std::vector<std::string> records = plainRecords(withoutLineFeeds(input));
    PlainTable table;
    std::map<std::string, std::size_t> index;
    for (std::size_t r = 0; r < records.size() && r < static_cast<std::size_t>(adif::ColumnPassRecords); ++r) {
        adif::forEachTag(records[r], [&](const adif::Tag &tag) {
            if (tag.name.empty() || adif::isMarkName(tag.name))
                return;
            if (index.emplace(upperCased(tag.name), table.names.size()).second)
                table.names.push_back(upperCased(tag.name));
        });
    }
    if (table.names.empty())
        return table;
    for (const std::string &record : records) {
        std::vector<std::string> row(table.names.size());
        std::vector<bool> taken(table.names.size());
        adif::forEachTag(record, [&](const adif::Tag &tag) {
            const auto it = index.find(upperCased(tag.name));
            if (!tag.hasLength || it == index.end() || taken[it->second])
                return;
            taken[it->second] = true;
            row[it->second] = std::string(tag.value);
        });
        table.rows.push_back(std::move(row));
    }
    return table;
}

/// What a LogTable holds, in the same form.
inline PlainTable tableOf(const LogTable &table)
{
    PlainTable plain;
    for (int c = 0; c < table.columnCount(); ++c)
        plain.names.emplace_back(table.text(0, c));
    for (int r = 1; r < table.rowCount() && table.columnCount() > 0; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < table.columnCount(); ++c)
            row.emplace_back(table.text(r, c));
        plain.rows.push_back(std::move(row));
    }
    return plain;
}

} // namespace adifreference

#endif
