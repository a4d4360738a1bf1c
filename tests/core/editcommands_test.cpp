// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "core/editcommands.h"
#include "core/tableexport.h"

#include <gtest/gtest.h>

using namespace adiftest;
using Names = std::vector<std::string>;

namespace {

// "text" or "text#icon" per item, "-" for a separator.
std::vector<std::string> describe(const std::vector<MenuItem> &menu)
{
    // Turns a menu into plain lines, so one vector comparison checks texts, icons, separators and
    // order together. An item without an icon gives its bare text, as the field names do.
    std::vector<std::string> lines;
    for (const MenuItem &item : menu) {
        if (item.separator)
            lines.emplace_back("-");
        else
            lines.push_back(std::string(item.text) + (item.icon.empty() ? "" : "#" + std::string(item.icon)));
    }
    return lines;
}

// One click in column 0. The row is both where cellText is written and where the menu is asked
// for; row 0 is the header.
struct MenuCase {
    std::string what;
    bool logOpen;
    int row;
    std::string cellText;
    std::vector<std::string> items;
};

void PrintTo(const MenuCase &c, std::ostream *os)
{
    *os << c.what;
}

class ContextMenu : public testing::TestWithParam<MenuCase> {};

// The names a header cell's menu offers. Their order counts, because the tests compare the whole
// menu line by line.
const std::vector<std::string> FieldNames{"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT"};

// Strings the parts together in the order given, so a case can place FieldNames between its fixed
// items.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A small open table: CALL, RST_SENT, QTH with two contacts.
void smallTable(LogTable &table)
{
    // The names become row 0, so the contacts are rows 1 and 2.
    fill(table, {"CALL", "RST_SENT", "QTH"}, {{"AB1C", "59A", "12"}, {"CD2E", "5-9", "30"}});
    table.setLogOpen(true);
}

// Keeps each autosize request in order of arrival, which lets a test check the number of requests
// as well as their flags.
class AutoSizeRecorder : public LogTableObserver {
public:
    std::vector<bool> requests;
    void autoSizeRequested(bool fitToWidth) override { requests.push_back(fitToWidth); }
};

} // namespace

TEST_P(ContextMenu, offersItsItemsInOrderUnderTheirConditions)
{
    LogTable table;
    fill(table, {"CALL", "MODE"}, {{"AB1C", "SSB"}});
    table.setLogOpen(GetParam().logOpen);
    // Has to come after fill, which has already put a text in this cell; the cases with an empty
    // cell rely on it being overwritten.
    table.setText(GetParam().row, 0, GetParam().cellText);
    EXPECT_EQ(describe(contextMenu(table, GetParam().row, 0)), GetParam().items);
}

// The header cases list the field names and leave out "Delete Row"; the contact cases do the
// reverse. With an empty cell and no open log, the replace, remove and combine items are gone
// along with their separators.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ContextMenu,
    testing::Values(
        MenuCase{"a header cell of an open log", true, 0, "CALL",
                 join({{"Replace In Column#replace-in-column", "Replace In Selection#replace-in-selection", "-",
                        "Remove Alpha#remove-alpha", "Remove Numeric#remove-characters",
                        "Remove Symbols#remove-characters", "-", "Autosize Columns#autosize-columns", "-"},
                       FieldNames,
                       {"-", "Combine Columns#combine-columns", "Duplicate Column#duplicate-column", "-",
                        "Delete Column#delete"}})},
        MenuCase{"a contact cell of an open log", true, 1, "AB1C",
                 {"Replace In Column#replace-in-column", "Replace In Selection#replace-in-selection", "-",
                  "Remove Alpha#remove-alpha", "Remove Numeric#remove-characters", "Remove Symbols#remove-characters",
                  "-", "Autosize Columns#autosize-columns", "-", "Combine Columns#combine-columns",
                  "Duplicate Column#duplicate-column", "-", "Delete Column#delete", "Delete Row#delete"}},
        MenuCase{"an empty contact cell before any log was read", false, 1, "",
                 {"Autosize Columns#autosize-columns", "-", "Duplicate Column#duplicate-column", "-",
                  "Delete Column#delete", "Delete Row#delete"}},
        MenuCase{"an empty header cell before any log was read", false, 0, "",
                 join({{"Autosize Columns#autosize-columns", "-"}, FieldNames,
                       {"-", "Duplicate Column#duplicate-column", "-", "Delete Column#delete"}})}));

// Row 26 and column 15 must lie just outside a newly made table, so a change to its starting size
// has to be matched here. The parameterized suite is registered as Clicks/ContextMenu and does not
// clash with this one.
TEST(ContextMenu, isNotShownOutsideTheCells)
{
    LogTable table;
    EXPECT_TRUE(contextMenu(table, -1, 0).empty());
    EXPECT_TRUE(contextMenu(table, 0, 15).empty());
    EXPECT_TRUE(contextMenu(table, 26, 0).empty());
}

TEST(EditCommands, replaceInColumnWritesTheClickedTextIntoEveryRowBelow)
{
    LogTable table;
    smallTable(table);
    // Adds an empty row 3, so the fill can be seen to reach past the clicked row 2. Row 1 lies
    // above the click and keeps its "12".
    table.appendRow();
    runEditCommand(table, EditCommand::ReplaceInColumn, 2, 2);
    EXPECT_EQ(table.text(1, 2), "12");
    EXPECT_EQ(table.text(3, 2), "30");
    // A click on the header copies the column's name into all three rows under it and leaves the
    // header as it was.
    runEditCommand(table, EditCommand::ReplaceInColumn, 0, 1);
    EXPECT_EQ(row(table, 0), (std::vector<std::string>{"CALL", "RST_SENT", "QTH"}));
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(table.text(r, 1), "RST_SENT");
}

TEST(EditCommands, replaceInSelectionWritesTheSelectedRowsOfTheClickedColumnOnly)
{
    LogTable table;
    // Twelve contacts make rows 1 to 12, which leaves unselected rows on both sides of the
    // selection used later.
    fill(table, {"CALL", "MODE"}, std::vector<std::vector<std::string>>(12, {"AB1C", "CW"}));
    table.setText(2, 1, "SSB");
    runEditCommand(table, EditCommand::ReplaceInSelection, 2, 1);
    for (int r = 1; r < table.rowCount(); ++r)
        EXPECT_EQ(table.text(r, 1), r == 2 ? "SSB" : "CW") << "nothing selected, nothing written";
    // Selects rows 5 to 9 in column 0 only. The selection supplies just the rows: the clicked
    // column 1 is written, and the text comes from row 2, outside the selection.
    table.setSelection({5, 0, 9, 0});
    runEditCommand(table, EditCommand::ReplaceInSelection, 2, 1);
    for (int r = 1; r < table.rowCount(); ++r) {
        EXPECT_EQ(table.text(r, 1), (r == 2 || (r >= 5 && r <= 9)) ? "SSB" : "CW") << "row " << r;
        EXPECT_EQ(table.text(r, 0), "AB1C");
    }
}

// Text holds a contact cell before the command and kept the same cell after it.
struct RemoveCase {
    EditCommand command;
    std::string text;
    std::string kept;
};

void PrintTo(const RemoveCase &c, std::ostream *os)
{
    *os << commandText(c.command) << " \"" << c.text << '"';
}

class RemoveCommands : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveCommands, keepTheOtherCharactersInOrderInContactRowsOnly)
{
    LogTable table;
    // The header has digits, a letter and a symbol, so each of the three commands would change it
    // if it touched row 0. Both contacts hold the same text, which shows that the whole column is
    // edited and not just the clicked row.
    fill(table, {"59A-x"}, {{GetParam().text}, {GetParam().text}});
    // Set beforehand to show that removing characters leaves the cell's state alone.
    table.setState(1, 0, CellState::Invalid);
    runEditCommand(table, GetParam().command, 1, 0);
    EXPECT_EQ(table.text(0, 0), "59A-x");
    EXPECT_EQ(table.text(1, 0), GetParam().kept);
    EXPECT_EQ(table.text(2, 0), GetParam().kept);
    EXPECT_EQ(table.state(1, 0), CellState::Invalid);
}

// The classes are ASCII only, so \xC4 is no letter and \xE9 no symbol. In the long symbol text, /
// : @ [ ` { are the direct neighbours of the digit and letter ranges, where a bound off by one
// would show. Spaces are kept, so "5 - 9" ends with two in a row.
INSTANTIATE_TEST_SUITE_P(
    Characters, RemoveCommands,
    testing::Values(RemoveCase{EditCommand::RemoveAlpha, "59A", "59"},
                    RemoveCase{EditCommand::RemoveNumeric, "59A", "A"},
                    RemoveCase{EditCommand::RemoveSymbols, "5-9", "59"},
                    RemoveCase{EditCommand::RemoveSymbols, "5 - 9", "5  9"},
                    RemoveCase{EditCommand::RemoveAlpha, "Jz\xC4\t1", "\xC4\t1"},
                    RemoveCase{EditCommand::RemoveSymbols, "!/:@[`{\x7F\xE9\x01 aZ0", "\xE9\x01 aZ0"},
                    RemoveCase{EditCommand::RemoveNumeric, "0123456789", ""}));

TEST(EditCommands, renameWritesTheFieldNameIntoTheClickedHeader)
{
    LogTable table;
    smallTable(table);
    // The clicked row makes no difference to a rename: this click is on the header and the next on
    // a contact, yet both change only row 0.
    runEditCommand(table, EditCommand::RenameTimeOn, 0, 2);
    runEditCommand(table, EditCommand::RenameComment, 1, 0); // the header of the clicked column
    EXPECT_EQ(columns(table), (Names{"COMMENT", "RST_SENT", "TIME_ON"}));
    EXPECT_EQ(table.text(1, 0), "AB1C");
}

TEST(EditCommands, combineColumnsAppendsTheRightNeighbourAndKeepsIt)
{
    LogTable table;
    smallTable(table);
    // Every contact row is combined, not just the clicked one: "59A" and "12" give "59A12", "5-9"
    // and "30" give "5-930". No separator is put between them, and the header keeps its name.
    runEditCommand(table, EditCommand::CombineColumns, 1, 1);
    EXPECT_EQ(columns(table), (Names{"CALL", "RST_SENT", "QTH"}));
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"AB1C", "59A12", "12"}));
    EXPECT_EQ(row(table, 2), (std::vector<std::string>{"CD2E", "5-930", "30"}));
    runEditCommand(table, EditCommand::CombineColumns, 1, 2); // the last column: nothing
    EXPECT_EQ(table.text(1, 2), "12");
}

TEST(EditCommands, duplicateColumnGivesTwoColumnsOfTheNameAndTheExportUsesTheRightOne)
{
    LogTable table;
    fill(table, {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "STATUS"},
         {{"AB1C", "20230514", "1230", "20M", "SSB", "59", ""}});
    table.setLogOpen(true);
    // The copy stands directly beside its source, so the two CALL columns are 0 and 1 and later
    // columns move right by one.
    runEditCommand(table, EditCommand::DuplicateColumn, 1, 0);
    EXPECT_EQ(columns(table), (Names{"CALL", "CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "STATUS"}));
    // Makes the two CALL columns differ, so the record shows which one was exported. The 15
    // characters compared are the 8 of "<CALL:6>", the 6 of the value and a space.
    table.setText(1, 1, "AB1C/P");
    EXPECT_EQ(exportRecord(table, 1).substr(0, 15), "<CALL:6>AB1C/P ");
}

TEST(EditCommands, deleteRemovesTheClickedColumnOrContactRowButNeverTheHeader)
{
    LogTable table;
    smallTable(table);
    runEditCommand(table, EditCommand::DeleteRow, 0, 0);
    EXPECT_EQ(table.rowCount(), 3);
    // The second contact moves up to row 1, so the next click at row 1 still hits a contact.
    runEditCommand(table, EditCommand::DeleteRow, 1, 0);
    runEditCommand(table, EditCommand::DeleteColumn, 1, 1);
    EXPECT_EQ(columns(table), (Names{"CALL", "QTH"}));
    // Stops the test here if the count is wrong, since the next check reads row 1.
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"CD2E", "30"}));
    EXPECT_TRUE(table.isLogOpen());
}

TEST(EditCommands, autosizeStretchesTablesOfTenColumnsOrFewerOnly)
{
    LogTable table;
    AutoSizeRecorder recorder;
    table.addObserver(&recorder);
    // Ten is the last count that asks for a fit to the width and eleven the first that does not,
    // which gives true and then false.
    table.setColumnCount(10);
    runEditCommand(table, EditCommand::AutosizeColumns, 0, 0);
    table.setColumnCount(11);
    runEditCommand(table, EditCommand::AutosizeColumns, 0, 0);
    EXPECT_EQ(recorder.requests, (std::vector<bool>{true, false}));
}

TEST(EditCommands, deleteInvalidRowsRemovesEveryRowWithAnInvalidCellAndIsOfferedOnlyThen)
{
    LogTable table;
    fill(table, {"CALL", "MODE", "STATUS"},
         {{"AB1C", "SSB", ""}, {"CD2E", "FT8", ""}, {"EF3G", "SSB", "INVALID"}, {"GH4I", "CW", "OK"}, {"IJ5K", "", ""}});
    table.setLogOpen(true);
    // Builds the menu afresh at each call, so it follows the states and the open flag as the test
    // changes them.
    const auto offered = [&] {
        const std::vector<std::string> items = describe(contextMenu(table, 1, 0));
        return std::find(items.begin(), items.end(), "Delete Invalid Rows#delete") != items.end();
    };
    // Row 3 already has the text "INVALID" in STATUS, yet the command is not offered: the cell
    // states count, not the texts.
    for (int r = 1; r <= 5; ++r)
        table.setRowState(r, CellState::Valid);
    EXPECT_FALSE(offered()) << "nothing to delete";
    // The invalid cells lie in different columns, so one anywhere in a row is enough. Rows 2 and 3
    // are adjacent, which would expose a loop that skips a row after deleting the one before it.
    table.setState(2, 1, CellState::Invalid);
    table.setState(3, 2, CellState::Invalid);
    table.setState(5, 1, CellState::Invalid);
    table.setRowState(4, CellState::Succeeded);
    ASSERT_TRUE(offered());
    // The invalid cells are still there, so only the closed log can hide the item now.
    table.setLogOpen(false);
    EXPECT_FALSE(offered()) << "only in an open log";
    table.setLogOpen(true);

    runEditCommand(table, EditCommand::DeleteInvalidRows, 1, 0);
    // Of five contacts, rows 2, 3 and 5 go, leaving the header and the former rows 1 and 4.
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(columns(table), (Names{"CALL", "MODE", "STATUS"}));
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"AB1C", "SSB", ""}));
    EXPECT_EQ(row(table, 2), (std::vector<std::string>{"GH4I", "CW", "OK"}));
    EXPECT_EQ(table.state(1, 1), CellState::Valid);
    EXPECT_EQ(table.state(2, 1), CellState::Succeeded) << "states move with their rows";
    EXPECT_FALSE(offered());
    // With no invalid cell left the command does nothing, even when run from the header.
    runEditCommand(table, EditCommand::DeleteInvalidRows, 0, 0);
    EXPECT_EQ(table.rowCount(), 3) << "nothing invalid is left";
}
