// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <string_view>
#include <vector>

/// The commands of the table's context menu.
enum class EditCommand {
    ReplaceInColumn,
    ReplaceInSelection,
    RemoveAlpha,
    RemoveNumeric,
    RemoveSymbols,
    AutosizeColumns,
    RenameCall,
    RenameQsoDate,
    RenameTimeOn,
    RenameBand,
    RenameMode,
    RenameRstSent,
    RenameComment,
    CombineColumns,
    DuplicateColumn,
    DeleteColumn,
    DeleteRow,
    DeleteInvalidRows,
};

/// One line of the context menu: a command or a separator.
struct MenuItem {
    bool separator = false;
    EditCommand command{};
    std::string_view text;
    std::string_view icon; ///< the name of the item's icon, empty for none

    bool operator==(const MenuItem &) const = default;
};

/// True for the commands that rename a header cell to a field name.
bool isRename(EditCommand command);

/// The menu text of a command ("Replace In Column", ..., "CALL").
std::string_view commandText(EditCommand command);

/**
 * The context menu for a right-click on a cell, in order; empty (no menu)
 * when the position is not a cell. Replace commands need a non-empty cell,
 * Remove commands and "Combine Columns" an open log, the field names the
 * header row, "Delete Row" a contact row, "Delete Invalid Rows" an open log
 * with at least one row holding an invalid cell.
 */
std::vector<MenuItem> contextMenu(const LogTable &table, int row, int column);

/**
 * Runs a command on the clicked cell. Commands change texts, columns and rows
 * only: states stay, the log-open flag stays. A position that is no cell does
 * nothing; so does "Delete Row" on the header row and "Combine Columns" on
 * the last column. Commands that reshape texts ask the view to auto-size.
 */
void runEditCommand(LogTable &table, EditCommand command, int row, int column);

/// True when a cell of the data row is marked Invalid (by Check Log or a batch).
bool hasInvalidCell(const LogTable &table, int row);

/// The byte filters of the Remove commands.
bool isAlpha(unsigned char c);
bool isNumeric(unsigned char c);
/// Printable ASCII that is neither letter, digit nor space, and code 127.
bool isSymbol(unsigned char c);
