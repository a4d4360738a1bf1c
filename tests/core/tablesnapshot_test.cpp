// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "core/editcommands.h"
#include "core/logchecker.h"
#include "core/tablesnapshot.h"

#include <gtest/gtest.h>

#include <functional>

using namespace adiftest;

namespace {

// Every cell as "text/state", row by row, so that a comparison sees the shape too.
std::vector<std::vector<std::string>> dump(const LogTable &table)
{
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        // A row contributes one vector of its own, so two tables with the same cells split
        // differently into rows and columns still compare unequal.
        std::vector<std::string> cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells.push_back(std::string(table.text(r, c)) + "/" + std::to_string(int(table.state(r, c))));
        rows.push_back(std::move(cells));
    }
    return rows;
}

// An open log with some states set, a long text rewritten so that the arena
// holds garbage, and a row with an invalid cell.
void fixture(LogTable &table)
{
    // Row 0 holds the column names, so AB1C is row 1 and EF3G# is row 3.
    fill(table, {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT", "STATUS"},
         {{"AB1C", "20240131", "123045", "20m", "usb", "59", "Tnx", ""},
          {"CD2E", "2024013", "1230", "40M", "FT8", "5x9", "", "OK"},
          {"EF3G#", "20240201", "0815", "80M", "CW", "599", "Hi", "ERROR"}});
    table.setText(1, 6, "a rather long comment that moves to the end of the arena");
    table.setText(1, 6, "Tnx QSO");
    table.setRowState(2, CellState::Succeeded);
    table.setState(3, 0, CellState::Invalid);
    table.setState(3, 7, CellState::Failed);
    table.setLogOpen(true);
    table.setSelection({1, 1, 2, 1});
}

struct ChangeCase {
    std::string what;
    // Runs on a table prepared by fixture() and must alter a text, a state or the shape, since the
    // test asserts a different dump afterwards.
    std::function<void(LogTable &)> change;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChangeCase. Failures then show the case's text.
void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.what;
}

std::vector<ChangeCase> changeCases()
{
    std::vector<ChangeCase> cases;
    // The numbers beside a command are the row and column handed to runEditCommand(). The cell
    // must give the command something to do: RemoveSymbols gets column 0, where EF3G# has a symbol
    // to lose.
    const std::pair<EditCommand, std::pair<int, int>> commands[] = {
        {EditCommand::ReplaceInColumn, {1, 3}},     {EditCommand::ReplaceInSelection, {3, 1}},
        {EditCommand::RemoveAlpha, {1, 0}},         {EditCommand::RemoveNumeric, {1, 1}},
        {EditCommand::RemoveSymbols, {3, 0}},       {EditCommand::RenameComment, {0, 7}},
        {EditCommand::CombineColumns, {1, 4}},      {EditCommand::DuplicateColumn, {1, 2}},
        {EditCommand::DeleteColumn, {2, 3}},        {EditCommand::DeleteRow, {2, 0}},
        {EditCommand::DeleteInvalidRows, {1, 0}},
    };
    for (const auto &[command, cell] : commands) {
        // Command and cell are captured by value because the closure runs long after this loop and
        // its array are gone.
        cases.push_back({std::string(commandText(command)), [command, cell](LogTable &t) {
                             runEditCommand(t, command, cell.first, cell.second);
                         }});
    }
    cases.push_back({"Check Log", [](LogTable &t) {
                         RecordingMessageSink messages;
                         checkLog(t, messages);
                     }});
    cases.push_back({"Check Log deriving BAND", [](LogTable &t) {
                         // Column 3 is BAND. With it removed and FREQ appended the table again has
                         // eight columns, and only row 1 gets a frequency.
                         t.removeColumn(3);
                         t.appendColumn("FREQ");
                         t.setText(1, t.columnCount() - 1, "14.2");
                         RecordingMessageSink messages;
                         checkLog(t, messages);
                     }});
    // Writes STATUS (column 7) together with the row's state, so one change mixes texts and states
    // in rows 1 and 3.
    cases.push_back({"batch marks", [](LogTable &t) {
                         t.setText(1, 7, "OK");
                         t.setRowState(1, CellState::Succeeded);
                         t.setText(3, 7, "INVALID");
                         t.setRowState(3, CellState::Failed);
                     }});
    return cases;
}

class TableChangeOf : public testing::TestWithParam<ChangeCase> {};

TEST_P(TableChangeOf, restoresTheTableBeforeAndAfterExactly)
{
    LogTable table;
    fixture(table);
    const auto original = dump(table);
    // Has to be taken before the change runs: since() compares this earlier copy with the table as
    // it is afterwards.
    TableSnapshot whole = TableSnapshot::ofTable(table);
    GetParam().change(table);
    const auto changed = dump(table);
    // A case that did nothing would let the comparisons below pass without testing anything.
    ASSERT_NE(changed, original);

    const TableChange change = TableChange::since(std::move(whole), table);
    ASSERT_FALSE(change.isEmpty());
    change.before.restore(table);
    EXPECT_EQ(dump(table), original);
    change.after.restore(table);
    EXPECT_EQ(dump(table), changed);
    // The second trip back shows that restoring does not use up either side, so undo and redo can
    // alternate.
    change.before.restore(table);
    EXPECT_EQ(dump(table), original);
    EXPECT_TRUE(table.isLogOpen());
}

INSTANTIATE_TEST_SUITE_P(EveryChange, TableChangeOf, testing::ValuesIn(changeCases()),
                         [](const testing::TestParamInfo<ChangeCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique in the suite. "Check Log deriving BAND"
                             // becomes "CheckLogderivingBAND".
                             std::string name;
                             for (char c : info.param.what)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(TableChange, keepsOnlyTheColumnsThatChangedWhenTheShapeStays)
{
    LogTable table;
    fill(table, {"CALL", "COMMENT"}, {});
    for (int r = 0; r < 2000; ++r) {
        table.appendRow();
        table.setText(table.rowCount() - 1, 0, "CALL" + std::to_string(r));
        table.setText(table.rowCount() - 1, 1, std::string(100, 'x'));
    }
    TableSnapshot whole = TableSnapshot::ofTable(table);
    // Read now because the snapshot is moved away below.
    const std::size_t wholeBytes = whole.bytes();
    runEditCommand(table, EditCommand::RemoveNumeric, 1, 0);
    const TableChange change = TableChange::since(std::move(whole), table);
    // The comments (most of the bytes) are kept by neither side.
    EXPECT_LT(change.bytes(), wholeBytes);
    // The comments alone are 2000 rows of 100 characters, 200,000 bytes. The CALL texts have at
    // most 8 characters ("CALL1999"), so two copies of that column stay near 32,000, which is why
    // the bound above tells the two designs apart.
    EXPECT_GT(wholeBytes, 2000u * 100u);
}

TEST(TableChange, tellsAChangeOfStatesAloneFromOneOfTexts)
{
    LogTable table;
    fixture(table);
    TableSnapshot whole = TableSnapshot::ofTable(table);
    table.setRowState(1, CellState::Valid);
    EXPECT_FALSE(TableChange::since(std::move(whole), table).changesTexts());

    // The earlier snapshot was moved from, so a fresh one is taken. It already contains the
    // previous step, which leaves just the new edit to be compared.
    whole = TableSnapshot::ofTable(table);
    table.setText(2, 4, "SSB");
    EXPECT_TRUE(TableChange::since(std::move(whole), table).changesTexts());

    whole = TableSnapshot::ofTable(table);
    table.appendColumn("");
    EXPECT_TRUE(TableChange::since(std::move(whole), table).changesTexts()) << "a new empty column is written too";
}

TEST(TableChange, isEmptyWhenNothingChanged)
{
    LogTable table;
    fixture(table);
    TableSnapshot whole = TableSnapshot::ofTable(table);
    // Neither step alters a text or a state: autosizing leaves the contents alone, and row 1
    // already reads "AB1C". What counts is the content, not whether a setter was called.
    runEditCommand(table, EditCommand::AutosizeColumns, 1, 0);
    table.setText(1, 0, "AB1C");
    EXPECT_TRUE(TableChange::since(std::move(whole), table).isEmpty());
}

TEST(TableSnapshot, ofACellPutsBackItsTextAndStateAndNothingIntoAnotherShape)
{
    LogTable table;
    fixture(table);
    // The snapshot holds the text and state passed in, not those in the table, where this cell
    // still reads "2024013".
    const TableSnapshot cell = TableSnapshot::ofCell(table, 2, 1, "20240130", CellState::Valid);
    cell.restore(table);
    EXPECT_EQ(table.text(2, 1), "20240130");
    EXPECT_EQ(table.state(2, 1), CellState::Valid);

    table.setText(2, 1, "x");
    // The extra row changes the shape, so the restore below must leave "x" in place.
    table.appendRow();
    cell.restore(table);
    EXPECT_EQ(table.text(2, 1), "x");
}

} // namespace
