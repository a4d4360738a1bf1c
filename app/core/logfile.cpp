// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logfile.h"

#include "core/adiffield.h"
#include "core/textrules.h"

#include <vector>

namespace {

// Writes the table as ADIF text: a header closed by <EOH>, then one record per data row closed by
// <EOR>. writeLogFile collects output in a buffer and hands it on in pieces, and logFileText joins
// those pieces into one string.
void appendField(std::string &out, std::string_view name, std::string_view value)
{
    adif::appendField(out, name, value);
    out += ' ';
}

// An empty header is named by its position counted from 1, so index 2 gives "COLUMN_3". Otherwise
// each listed character becomes '_', as '<', ':' and '>' delimit an ADIF tag: "MY CALL" gives
// "MY_CALL".
std::string fieldName(std::string_view header, int column)
{
    std::string name(textrules::trimmed(header));
    if (name.empty())
        return "COLUMN_" + std::to_string(column + 1);
    for (char &c : name) {
        if (c == ' ' || c == ',' || c == ':' || c == '<' || c == '>' || c == '{' || c == '}' || c == '\t'
            || c == '\r' || c == '\n')
            c = '_';
    }
    return name;
}

} // namespace

bool writeLogFile(const LogTable &table, std::string_view programVersion, std::string_view createdTimestamp,
                  const std::function<bool(std::string_view piece)> &write)
{
    constexpr std::size_t PieceSize = 1 << 20;
    std::string out = "ADIF log written by Tarvik\r\n";
    appendField(out, "ADIF_VER", "3.1.4");
    appendField(out, "PROGRAMID", "Tarvik");
    appendField(out, "PROGRAMVERSION", programVersion);
    appendField(out, "CREATED_TIMESTAMP", createdTimestamp);
    out += "<EOH>\r\n";

    std::vector<std::string> names;
    for (int column = 0; column < table.columnCount(); ++column)
        names.push_back(fieldName(table.text(0, column), column));
    for (int row = 1; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column)
            appendField(out, names[static_cast<std::size_t>(column)], table.text(row, column));
        out += "<EOR>\r\n";
        // The size is tested only after a whole record, so a piece never splits one and may run
        // past PieceSize.
        if (out.size() >= PieceSize) {
            if (!write(out))
                return false;
            out.clear();
        }
    }
    // Sends what is left, possibly an empty piece; a table without data rows still gets its header
    // written.
    return write(out);
}

std::string logFileText(const LogTable &table, std::string_view programVersion, std::string_view createdTimestamp)
{
    std::string text;
    writeLogFile(table, programVersion, createdTimestamp, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}
