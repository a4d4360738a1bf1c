// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editcommands.h"

#include <algorithm>
#include <string>

namespace {

// Builds the context menu for a table cell and carries out the command chosen from it. contextMenu
// picks the entries from the clicked cell, the log-open flag and the cell states. runEditCommand
// checks the position again but not the log-open flag, so that condition rests on the menu. Both
// use commandText, whose field names serve as menu texts and as the header texts the rename
// commands write.
MenuItem item(EditCommand command, std::string_view icon = {})
{
    return {false, command, commandText(command), icon};
}

MenuItem separator()
{
    // The command field holds the first enumerator here, ReplaceInColumn, so a reader of the menu
    // must test the separator flag before using it.
    return {true, EditCommand{}, {}, {}};
}

// The order is that of the rename entries in the menu. isRename searches the same list, so a new
// rename command belongs here as well as in commandText and in the switch of runEditCommand.
constexpr EditCommand Renames[] = {
    EditCommand::RenameCall, EditCommand::RenameQsoDate, EditCommand::RenameTimeOn, EditCommand::RenameBand,
    EditCommand::RenameMode, EditCommand::RenameRstSent, EditCommand::RenameComment,
};

// Both end rows are included; a first row beyond the last writes nothing.
void writeRows(LogTable &table, int column, int firstRow, int lastRow, std::string_view text)
{
    const std::string copy(text); // the source may be a cell of this column
    LogTable::UpdateScope batch(table);
    for (int row = firstRow; row <= lastRow; ++row)
        table.setText(row, column, copy);
}

// Rebuilds each data cell from the bytes that drop does not match. Rows start at 1, so the header
// keeps its text.
template <typename Drop> void removeCharacters(LogTable &table, int column, Drop drop)
{
    LogTable::UpdateScope batch(table);
    std::string kept;
    for (int row = 1; row < table.rowCount(); ++row) {
        kept.clear();
        for (char c : table.text(row, column)) {
            // Bytes from 128 up match none of the three filters, so UTF-8 characters outside ASCII
            // stay whole.
            if (!drop(static_cast<unsigned char>(c)))
                kept += c;
        }
        table.setText(row, column, kept);
    }
}

// Appends the right neighbour's text to each data cell with nothing in between: "59" and "9" give
// "599". The neighbour column and both headers stay as they are.
void combineColumns(LogTable &table, int column)
{
    if (column + 1 >= table.columnCount())
        return;
    LogTable::UpdateScope batch(table);
    std::string joined;
    for (int row = 1; row < table.rowCount(); ++row) {
        joined.assign(table.text(row, column));
        joined += table.text(row, column + 1);
        table.setText(row, column, joined);
    }
}

} // namespace

bool isAlpha(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNumeric(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isSymbol(unsigned char c)
{
    // The ranges are the gaps around the ASCII digits and letters: 33 to 47 before '0', 58 to 64
    // between '9' and 'A', 91 to 96 between 'Z' and 'a', 123 to 127 after 'z'. Space and the
    // control codes below it are kept.
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127);
}

std::string_view commandText(EditCommand command)
{
    // Without a default label, compilers that check enum switches can report a new command that
    // has no text yet.
    switch (command) {
    case EditCommand::ReplaceInColumn: return "Replace In Column";
    case EditCommand::ReplaceInSelection: return "Replace In Selection";
    case EditCommand::RemoveAlpha: return "Remove Alpha";
    case EditCommand::RemoveNumeric: return "Remove Numeric";
    case EditCommand::RemoveSymbols: return "Remove Symbols";
    case EditCommand::AutosizeColumns: return "Autosize Columns";
    case EditCommand::RenameCall: return "CALL";
    case EditCommand::RenameQsoDate: return "QSO_DATE";
    case EditCommand::RenameTimeOn: return "TIME_ON";
    case EditCommand::RenameBand: return "BAND";
    case EditCommand::RenameMode: return "MODE";
    case EditCommand::RenameRstSent: return "RST_SENT";
    case EditCommand::RenameComment: return "COMMENT";
    case EditCommand::CombineColumns: return "Combine Columns";
    case EditCommand::DuplicateColumn: return "Duplicate Column";
    case EditCommand::DeleteColumn: return "Delete Column";
    case EditCommand::DeleteRow: return "Delete Row";
    case EditCommand::DeleteInvalidRows: return "Delete Invalid Rows";
    }
    return {};
}

bool isRename(EditCommand command)
{
    return std::find(std::begin(Renames), std::end(Renames), command) != std::end(Renames);
}

std::vector<MenuItem> contextMenu(const LogTable &table, int row, int column)
{
    std::vector<MenuItem> menu;
    if (!table.isValidCell(row, column))
        return menu;
    const bool open = table.isLogOpen();
    const bool header = row == 0;
    // This depends on the clicked cell alone, so the replace entries also appear on a header cell
    // and while no log is open.
    if (!table.text(row, column).empty()) {
        menu.push_back(item(EditCommand::ReplaceInColumn, "replace-in-column"));
        menu.push_back(item(EditCommand::ReplaceInSelection, "replace-in-selection"));
    }
    if (open) {
        menu.push_back(separator());
        menu.push_back(item(EditCommand::RemoveAlpha, "remove-alpha"));
        menu.push_back(item(EditCommand::RemoveNumeric, "remove-characters"));
        menu.push_back(item(EditCommand::RemoveSymbols, "remove-characters"));
        menu.push_back(separator());
    }
    menu.push_back(item(EditCommand::AutosizeColumns, "autosize-columns"));
    menu.push_back(separator());
    if (header) {
        for (EditCommand rename : Renames)
            menu.push_back(item(rename));
        menu.push_back(separator());
    }
    if (open)
        menu.push_back(item(EditCommand::CombineColumns, "combine-columns"));
    menu.push_back(item(EditCommand::DuplicateColumn, "duplicate-column"));
    menu.push_back(separator());
    menu.push_back(item(EditCommand::DeleteColumn, "delete"));
    if (!header)
        menu.push_back(item(EditCommand::DeleteRow, "delete"));
    if (open) {
        // The scan ends at the first row with an invalid cell; when there is none, it reads the
        // state of every data cell each time the menu is built.
        for (int r = 1; r < table.rowCount(); ++r) {
            if (hasInvalidCell(table, r)) {
                menu.push_back(item(EditCommand::DeleteInvalidRows, "delete"));
                break;
            }
        }
    }
    return menu;
}

// Looks at all columns, not just those Check Log judges, so an Invalid STATUS cell counts too.
bool hasInvalidCell(const LogTable &table, int row)
{
    for (int column = 0; column < table.columnCount(); ++column) {
        if (table.state(row, column) == CellState::Invalid)
            return true;
    }
    return false;
}

void runEditCommand(LogTable &table, EditCommand command, int row, int column)
{
    if (!table.isValidCell(row, column))
        return;
    // Cases that end in break go on to the auto-size request after the switch; those that return
    // skip it.
    switch (command) {
    case EditCommand::ReplaceInColumn:
        // Fills from the clicked cell downwards: a click on row 3 of a table with 10 rows writes
        // rows 3 to 9. A click on the header row fills the whole column, header included.
        writeRows(table, column, row, table.rowCount() - 1, table.text(row, column));
        return;
    case EditCommand::ReplaceInSelection: {
        // Only the rows of the selection matter. The text goes into the clicked column, even when
        // the selection covers other columns.
        const CellRange selection = table.selection();
        if (!selection.isEmpty())
            writeRows(table, column, selection.firstRow, selection.lastRow, table.text(row, column));
        return;
    }
    case EditCommand::RemoveAlpha:
        removeCharacters(table, column, isAlpha);
        break;
    case EditCommand::RemoveNumeric:
        removeCharacters(table, column, isNumeric);
        break;
    case EditCommand::RemoveSymbols:
        removeCharacters(table, column, isSymbol);
        break;
    case EditCommand::AutosizeColumns:
        // Narrow tables are stretched to the view's width as well.
        table.requestAutoSize(table.columnCount() <= 10);
        return;
    case EditCommand::RenameCall:
    case EditCommand::RenameQsoDate:
    case EditCommand::RenameTimeOn:
    case EditCommand::RenameBand:
    case EditCommand::RenameMode:
    case EditCommand::RenameRstSent:
    case EditCommand::RenameComment:
        // The text written is exactly a name that LogColumns::find looks for, so the column takes
        // on that role at the next find.
        table.setText(0, column, commandText(command));
        return;
    case EditCommand::CombineColumns:
        combineColumns(table, column);
        return;
    case EditCommand::DuplicateColumn:
        table.duplicateColumn(column);
        break;
    case EditCommand::DeleteColumn:
        table.removeColumn(column);
        break;
    case EditCommand::DeleteRow:
        if (row == 0)
            return;
        table.removeRow(row);
        break;
    case EditCommand::DeleteInvalidRows:
        table.removeRowsWhere([&](int r) { return hasInvalidCell(table, r); });
        break;
    }
    table.requestAutoSize();
}
