// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "core/logtable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using adiftest::columns;
using adiftest::fill;
using adiftest::row;

namespace {

// Writes both inclusive corners as row,column pairs, so "2,1-7,3" stands for rows 2 to 7 and
// columns 1 to 3. The expected event strings below depend on this exact form.
std::string describe(const CellRange &r)
{
    return std::to_string(r.firstRow) + "," + std::to_string(r.firstColumn) + "-" + std::to_string(r.lastRow) + ","
        + std::to_string(r.lastColumn);
}

// Keeps every notification as a line of text, in order.
class RecordingObserver : public LogTableObserver {
public:
    // The tests compare the whole list, so a missing, extra or swapped notification fails as
    // surely as a wrong range.
    std::vector<std::string> events;

    void textsChanged(const CellRange &r) override { events.push_back("texts " + describe(r)); }
    void statesChanged(const CellRange &r) override { events.push_back("states " + describe(r)); }
    // A trailing "?" marks the announcement made before a change, and the same word without it
    // marks the finished change. Inserting row 1 therefore reads "rows+? 1-1" and then "rows+
    // 1-1".
    void rowsAboutToBeInserted(int f, int l) override { add("rows+? ", f, l); }
    void rowsInserted(int f, int l) override { add("rows+ ", f, l); }
    void rowsAboutToBeRemoved(int f, int l) override { add("rows-? ", f, l); }
    void rowsRemoved(int f, int l) override { add("rows- ", f, l); }
    void columnsAboutToBeInserted(int f, int l) override { add("cols+? ", f, l); }
    void columnsInserted(int f, int l) override { add("cols+ ", f, l); }
    void columnsAboutToBeRemoved(int f, int l) override { add("cols-? ", f, l); }
    void columnsRemoved(int f, int l) override { add("cols- ", f, l); }
    void tableAboutToBeReset() override { events.push_back("reset?"); }
    void tableReset() override { events.push_back("reset"); }
    void logOpenChanged(bool open) override { events.push_back(open ? "open" : "closed"); }

private:
    // Both ends are inclusive: growing from 26 to 30 rows is recorded as 26-29.
    void add(const std::string &what, int f, int l) { events.push_back(what + std::to_string(f) + "-" + std::to_string(l)); }
};

} // namespace

// Row 0 is the header, so 26 rows give room for 25 records.
TEST(LogTable, startsWithFifteenEmptyColumnsAndTwentySixRowsAndNoLogOpen)
{
    LogTable table;
    EXPECT_EQ(table.columnCount(), 15);
    EXPECT_EQ(table.rowCount(), 26);
    EXPECT_FALSE(table.isLogOpen());
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            EXPECT_EQ(table.text(r, c), "");
            EXPECT_EQ(table.state(r, c), CellState::Normal);
        }
    }
}

TEST(LogTable, cellsOutOfRangeReadEmptyAndIgnoreWrites)
{
    LogTable table;
    RecordingObserver observer;
    table.addObserver(&observer);
    // Each pair steps just outside one edge of the default table, whose rows run from 0 to 25 and
    // columns from 0 to 14.
    for (auto [r, c] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {26, 0}, {0, 15}}) {
        table.setText(r, c, "X");
        table.setState(r, c, CellState::Valid);
        EXPECT_EQ(table.text(r, c), "");
        EXPECT_EQ(table.state(r, c), CellState::Normal);
    }
    // An ignored write must also be silent, or observers would be sent to cells that do not exist.
    EXPECT_TRUE(observer.events.empty());
}

// Both ways of setting a state, by cell and by row, leave row 0 Normal. The write to row 1 shows
// that the same call does take effect below the header.
TEST(LogTable, headerRowHasNoState)
{
    LogTable table;
    table.setState(0, 0, CellState::Invalid);
    table.setRowState(0, CellState::Failed);
    EXPECT_EQ(table.state(0, 0), CellState::Normal);
    table.setState(1, 0, CellState::Invalid);
    EXPECT_EQ(table.state(1, 0), CellState::Invalid);
}

// The header becomes row 0 of the table, and the expected value is a zero-based column index, or
// -1 when nothing matches.
struct ColumnCase {
    std::vector<std::string> header;
    std::string name;
    int expected;
};

// GoogleTest finds this function through the namespace of ColumnCase and uses it to describe a
// failing case. It has to stay in the same namespace as the struct.
void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << testing::PrintToString(c.header) << " finding " << testing::PrintToString(c.name);
}

class ColumnRule : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnRule, findsTheRightmostColumnWhoseTrimmedHeaderMatchesExactly)
{
    LogTable table;
    fill(table, GetParam().header, {});
    EXPECT_EQ(table.findColumn(GetParam().name), GetParam().expected);
}

// Blanks, tabs and carriage returns are trimmed at the ends only, so "C ALL" does not match
// "CALL". Case counts, and a part such as "CAL" is not enough. With MODE at 0 and 2 the answer is
// 2, and an empty name finds an empty header.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnRule,
                         testing::Values(ColumnCase{{" CALL "}, "CALL", 0}, ColumnCase{{"\tCALL\r"}, "CALL", 0},
                                         ColumnCase{{"Call"}, "CALL", -1}, ColumnCase{{"CALL"}, "CAL", -1},
                                         ColumnCase{{"MODE", "CALL", "MODE"}, "MODE", 2},
                                         ColumnCase{{"C ALL"}, "CALL", -1}, ColumnCase{{""}, "", 0},
                                         ColumnCase{{}, "CALL", -1}));

TEST(LogTable, missingColumnReadsEmptyAndIgnoresWrites)
{
    LogTable table;
    fill(table, {"CALL", "MODE"}, {{"N0CALL", "SSB"}});
    EXPECT_EQ(table.fieldText(1, "COMMENT"), "");
    table.setFieldText(1, "COMMENT", "hello");
    table.setFieldState(1, "COMMENT", CellState::Valid);
    // The whole row is compared to show that the write to the missing column did not land in a
    // neighbouring cell. The column count then shows that no column was created for it.
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"N0CALL", "SSB"}));
    EXPECT_EQ(table.columnCount(), 2);
    table.setFieldText(1, " MODE", "CW"); // the name itself is not trimmed
    EXPECT_EQ(table.fieldText(1, "MODE"), "SSB");
    table.setFieldText(1, "MODE", "CW");
    EXPECT_EQ(table.fieldText(1, "MODE"), "CW");
}

TEST(LogTable, countsGrowWithEmptyNormalCellsAndShrinkFromTheEnd)
{
    LogTable table;
    fill(table, {"A", "B"}, {{"a1", "b1"}, {"a2", "b2"}});
    // This state serves as a marker: it must survive the growth below together with the text "b2".
    table.setState(2, 1, CellState::Valid);
    table.setRowCount(5);
    table.setColumnCount(3);
    EXPECT_EQ(table.text(4, 2), "");
    EXPECT_EQ(table.state(4, 2), CellState::Normal);
    EXPECT_EQ(table.text(2, 1), "b2");
    EXPECT_EQ(table.state(2, 1), CellState::Valid);
    // Only the header and row 1 remain of the five rows, and only column A of the three columns,
    // because both counts cut from the end.
    table.setRowCount(2);
    table.setColumnCount(1);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(columns(table), (std::vector<std::string>{"A"}));
    EXPECT_EQ(table.text(1, 0), "a1");
    // Clearing removes the header as well and leaves 0 by 0, not the 26 by 15 of a new table.
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.columnCount(), 0);
}

TEST(LogTable, rewrittenTextsStayIntactAndGarbageIsReclaimed)
{
    LogTable table;
    table.setRowCount(101);
    // Grow and shrink every cell many times; all texts must stay right and the
    // arena must not keep every old version.
    for (int round = 0; round < 300; ++round) {
        // Lengths rise by 7 each round and wrap at 500: row 1 gets 498 characters in round 71 and
        // 5 in round 72. Cells thus both grow and shrink. The letter depends on the row, so bytes
        // taken from a neighbouring row would show.
        for (int r = 1; r <= 100; ++r)
            table.setText(r, 0, std::string(static_cast<std::size_t>((round * 7 + r) % 500), static_cast<char>('a' + r % 26)));
    }
    // Only the last round counts: 299 * 7 + r modulo 500 is 93 + r, so the lengths run from 94 to
    // 193.
    for (int r = 1; r <= 100; ++r)
        EXPECT_EQ(table.text(r, 0), std::string(static_cast<std::size_t>((299 * 7 + r) % 500), static_cast<char>('a' + r % 26)));
    // The live texts add up to 14,350 bytes, while the loop wrote about 7 million. The limit of
    // 204,800 leaves room for some garbage but fails if old versions pile up.
    EXPECT_LT(table.textBytes(), 200u * 1024u);
}

// The argument of setText here comes from the very column being written, so storing it must not
// spoil the source before it has been copied.
TEST(LogTable, copiesATextBetweenCellsOfOneColumn)
{
    LogTable table;
    table.setText(1, 0, "short");
    table.setText(2, 0, std::string(1000, 'x'));
    // The target rows run from 3 to 22 and are reused, which stays inside the 26 rows; a write
    // past the end would be ignored and test nothing.
    for (int k = 0; k < 50; ++k) // each copy appends to the arena the source lives in
        table.setText(3 + k % 20, 0, table.text(2, 0));
    table.setText(2, 0, table.text(1, 0));
    EXPECT_EQ(table.text(2, 0), "short");
    EXPECT_EQ(table.text(3, 0), std::string(1000, 'x'));
    // Here the source is a part of the cell being replaced, so the old bytes must stay readable
    // until the new text is stored.
    table.setText(1, 0, table.text(1, 0).substr(1));
    EXPECT_EQ(table.text(1, 0), "hort");
}

// States belong to the column position here, not to the text: after the copy is inserted, texts
// from column 1 on move right, but their states do not.
TEST(LogTable, duplicateColumnCopiesTextsRightOfItWhileStatesStayInPlace)
{
    LogTable table;
    fill(table, {"CALL", "MODE", "RST_SENT"}, {{"N0CALL", "SSB", "59"}});
    table.setState(1, 0, CellState::Valid);
    table.setState(1, 1, CellState::Invalid);
    table.setState(1, 2, CellState::Failed);
    table.duplicateColumn(0);
    EXPECT_EQ(columns(table), (std::vector<std::string>{"CALL", "CALL", "MODE", "RST_SENT"}));
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"N0CALL", "N0CALL", "SSB", "59"}));
    // Column 1 now shows the copied call yet keeps Invalid, which MODE had there before. Column 3
    // is new at the right end and starts as Normal.
    const std::vector<CellState> states{table.state(1, 0), table.state(1, 1), table.state(1, 2), table.state(1, 3)};
    EXPECT_EQ(states, (std::vector<CellState>{CellState::Valid, CellState::Invalid, CellState::Failed, CellState::Normal}));
    table.setText(1, 1, "CHANGED");
    EXPECT_EQ(table.text(1, 0), "N0CALL");
}

TEST(LogTable, removingAndDuplicatingRowsMovesTextsAndStatesTogether)
{
    LogTable table;
    fill(table, {"CALL", "MODE"}, {{"A1", "CW"}, {"B2", "SSB"}, {"C3", "FM"}});
    table.setRowState(2, CellState::Succeeded);
    // The copy goes directly below its source, so B2 fills rows 2 and 3 and C3 moves to row 4.
    table.duplicateRow(2);
    EXPECT_EQ(row(table, 3), (std::vector<std::string>{"B2", "SSB"}));
    EXPECT_EQ(table.state(3, 1), CellState::Succeeded);
    table.setText(2, 0, "B2/P"); // the copy has bytes of its own
    EXPECT_EQ(table.text(3, 0), "B2");
    // Without row 1, "B2/P" moves up to row 1, its copy to row 2 and C3 to row 3. Removing column
    // 0 then leaves MODE as the only column, which is why the checks below read column 0.
    table.removeRow(1);
    table.removeColumn(0);
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.text(1, 0), "SSB");
    EXPECT_EQ(table.state(1, 0), CellState::Succeeded);
    EXPECT_EQ(table.text(3, 0), "FM");
    EXPECT_EQ(table.state(3, 0), CellState::Normal);
}

TEST(LogTable, tellsObserversTheExactCellsThatChanged)
{
    LogTable table;
    RecordingObserver observer;
    table.addObserver(&observer);
    table.setText(3, 4, "X");
    table.setText(3, 4, "X"); // unchanged: nothing to tell
    table.setState(2, 1, CellState::Valid);
    // A whole row is told as one range over columns 0 to 14, not as fifteen single cells.
    table.setRowState(5, CellState::Failed);
    table.setLogOpen(true);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"texts 3,4-3,4", "states 2,1-2,1", "states 5,0-5,14", "open"}));
}

TEST(LogTable, setsARunOfStatesAsOneChangeAndLeavesOutRowsPastTheEnd)
{
    LogTable table;
    fill(table, {"CALL"}, {{"A1"}, {"B2"}, {"C3"}});
    RecordingObserver observer;
    table.addObserver(&observer);
    const std::vector<CellState> states{CellState::Valid, CellState::Invalid, CellState::Failed, CellState::Valid};
    // The arguments are column, first row and values. The table has rows 0 to 3, so rows 2 and 3
    // take Valid and Invalid, and the last two values are left out of both the table and the
    // reported range.
    table.setStates(0, 2, states);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"states 2,0-3,0"}));
    const LogTable::ColumnView column = table.column(0);
    // The reads below go up to row 3, so the test stops here if the view is shorter.
    ASSERT_EQ(column.rowCount(), 4);
    const std::vector<CellState> seen{column.state(0), column.state(1), column.state(2), column.state(3)};
    EXPECT_EQ(seen, (std::vector<CellState>{CellState::Normal, CellState::Normal, CellState::Valid, CellState::Invalid}));
    EXPECT_EQ(column.text(0), "CALL");
    EXPECT_EQ(column.text(3), "C3");
    table.setStates(0, 0, states); // the header row has no state
    table.setStates(1, 1, states); // no such column
    // A run that starts at the header is dropped whole. Skipping just row 0 would still have
    // turned row 1 Invalid and added a second event.
    EXPECT_EQ(observer.events.size(), 1u);
    EXPECT_EQ(table.column(7).rowCount(), 0);
}

TEST(LogTable, updateScopeTellsOneBoundingRangeAndFlushesBeforeStructuralChanges)
{
    LogTable table;
    RecordingObserver observer;
    table.addObserver(&observer);
    {
        // Scopes nest: the end of the inner one reports nothing, and changes stay pending while
        // the outer one is open.
        LogTable::UpdateScope outer(table);
        {
            LogTable::UpdateScope inner(table);
            // The two cells merge into the smallest rectangle holding both, 2,1-7,3. It also
            // covers cells that did not change, so observers may only read it as an upper bound.
            table.setText(2, 3, "a");
            table.setText(7, 1, "b");
        }
        table.setState(4, 4, CellState::Valid);
        EXPECT_TRUE(observer.events.empty());
        // A structural change sends the pending ranges first, because their row and column numbers
        // refer to the layout before it. Texts and states are kept as separate ranges.
        table.appendColumn("BAND");
        // This starts a new pending range in the column just added, and it is told when the outer
        // scope ends.
        table.setText(1, 15, "20M");
    }
    EXPECT_EQ(observer.events, (std::vector<std::string>{"texts 2,1-7,3", "states 4,4-4,4", "cols+? 15-15",
                                                         "cols+ 15-15", "texts 1,15-1,15"}));
}

TEST(LogTable, pairsEveryStructuralNotification)
{
    LogTable table;
    RecordingObserver observer;
    table.addObserver(&observer);
    table.setRowCount(30);
    table.setRowCount(10);
    table.insertRow(1);
    table.removeRow(1);
    table.setColumnCount(2);
    table.duplicateColumn(0);
    // Filling replaces the whole table under one reset pair instead of separate row and column
    // events.
    fill(table, {"CALL"}, {{"N0CALL"}});
    // The states event follows the duplicated column: texts moved right but states stayed, so rows
    // 1 to 9 of columns 1 and 2 are told again.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"rows+? 26-29", "rows+ 26-29", "rows-? 10-29", "rows- 10-29", "rows+? 1-1",
                                        "rows+ 1-1", "rows-? 1-1", "rows- 1-1", "cols-? 2-14", "cols- 2-14",
                                        "cols+? 1-1", "cols+ 1-1", "states 1,1-9,2", "reset?", "reset"}));
    EXPECT_EQ(table.rowCount(), 2);
}

TEST(LogTable, builderFillsHeaderAndRowsWithNormalCells)
{
    LogTable table;
    table.setState(1, 0, CellState::Invalid);
    // The first record is shorter than the header, so its missing MODE cell must read as empty.
    // The Invalid state set above must not survive the fill.
    fill(table, {"CALL", "MODE"}, {{"N0CALL"}, {"", "CW"}});
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(columns(table), (std::vector<std::string>{"CALL", "MODE"}));
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"N0CALL", ""}));
    EXPECT_EQ(row(table, 2), (std::vector<std::string>{"", "CW"}));
    EXPECT_EQ(table.state(1, 0), CellState::Normal);
}
