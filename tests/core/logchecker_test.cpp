// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "core/cellrules.h"
#include "core/checksummary.h"
#include "core/logchecker.h"

#include <gtest/gtest.h>

using namespace adiftest;
using Names = std::vector<std::string>;

namespace {

const Names Required{"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT"};
const std::vector<std::string> ValidRow{"AB1C", "20230514", "1230", "20M", "SSB", "59"};

// An open log of the given columns and rows.
void openTable(LogTable &table, const Names &header, const std::vector<std::vector<std::string>> &rows)
{
    fill(table, header, rows);
    table.setLogOpen(true);
}

struct Derived {
    std::string source; // FREQ or SAT_MODE text
    std::string band;
    CellState state;
};

void PrintTo(const Derived &d, std::ostream *os)
{
    *os << '"' << d.source << "\" -> \"" << d.band << '"';
}

void expectDerivedBand(const std::string &sourceColumn, const Derived &d)
{
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, {"CALL", "QSO_DATE", "TIME_ON", sourceColumn, "MODE", "RST_SENT"},
              {{"AB1C", "20230514", "1230", d.source, "SSB", "59"}});
    ASSERT_TRUE(checkLog(table, messages));
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_EQ(table.columnCount(), 7);
    EXPECT_EQ(table.text(0, 6), "BAND");
    EXPECT_EQ(table.text(1, 6), d.band);
    EXPECT_EQ(table.state(1, 6), d.state);
    EXPECT_EQ(table.text(1, 3), d.source) << "the source cell is never changed";
    EXPECT_EQ(table.state(1, 3), CellState::Normal) << "the source cell is not checked";
}

class BandFromFrequency : public testing::TestWithParam<Derived> {};
class BandFromSatMode : public testing::TestWithParam<Derived> {};

} // namespace

TEST_P(BandFromFrequency, fillsAnAddedBandColumn)
{
    expectDerivedBand("FREQ", GetParam());
}

constexpr CellState V = CellState::Valid;
constexpr CellState I = CellState::Invalid;

INSTANTIATE_TEST_SUITE_P(
    Frequencies, BandFromFrequency,
    testing::Values(Derived{"14.074", "20M", V}, Derived{"14,074", "20M", V}, Derived{"14", "", I},
                    Derived{"", "", I}, Derived{"7.3", "40M", V}, Derived{"7.31", "??", I},
                    Derived{"18.0", "17M", V}, Derived{"24.99", "12M", V}, Derived{"0.136", "2190M", V},
                    Derived{"902.0", "??", I}, Derived{"902.01", "33CM", V}, Derived{"928.0", "33CM", V},
                    Derived{"1235.0", "??", I}, Derived{"1240.0", "23CM", V}, Derived{"1296.0", "23CM", V},
                    Derived{"1300.0", "23CM", V}, Derived{"1300.01", "??", I}, Derived{"221.99", "??", I},
                    Derived{"222.0", "1.25M", V}, Derived{"225.0", "1.25M", V}, Derived{" +14.1 MHz", "20M", V},
                    Derived{"1.4074e1.", "20M", V}, Derived{"14.074,5", "20M", V}, Derived{"-14.074", "??", I},
                    Derived{"abc.", "??", I}, Derived{"inf.", "??", I}, Derived{"1e999.", "??", I}));

TEST_P(BandFromSatMode, fillsAnAddedBandColumn)
{
    expectDerivedBand("SAT_MODE", GetParam());
}

INSTANTIATE_TEST_SUITE_P(SatelliteModes, BandFromSatMode,
                         testing::Values(Derived{"SAT A", "2M", V}, Derived{"SAT JL", "2M", V},
                                         Derived{"SAT B", "70CM", V}, Derived{"SAT KT", "15M", V},
                                         Derived{"SAT L", "23CM", V}, Derived{"sat a", "??", I},
                                         Derived{"SAT A ", "??", I}, Derived{"SAT", "??", I},
                                         Derived{"", "??", I}));

TEST(LogChecker, derivesTheBandFromTheFrequencyOnlyWhenBothSourcesArePresent)
{
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, {"CALL", "QSO_DATE", "TIME_ON", "FREQ", "SAT_MODE", "MODE", "RST_SENT"},
              {{"AB1C", "20230514", "1230", "14.074", "SAT B", "SSB", "59"},
               {"AB1C", "20230514", "1230", "", "SAT B", "SSB", "59"}});
    ASSERT_TRUE(checkLog(table, messages));
    EXPECT_EQ(table.text(1, 7), "20M");
    EXPECT_EQ(table.text(2, 7), "");
}

struct Missing {
    Names header;
    std::string message;
};

void PrintTo(const Missing &m, std::ostream *os)
{
    *os << testing::PrintToString(m.header) << " says " << testing::PrintToString(m.message);
}

class RequiredColumns : public testing::TestWithParam<Missing> {};

TEST_P(RequiredColumns, nameTheFirstMissingOneAndLeaveTheTableUnchanged)
{
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, GetParam().header, {std::vector<std::string>(GetParam().header.size(), "x")});
    table.setSelection({1, 0, 1, 0});
    EXPECT_FALSE(checkLog(table, messages));
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{{GetParam().message, "Error", MessageIcon::Stop}}));
    EXPECT_EQ(columns(table), GetParam().header);
    for (int c = 0; c < table.columnCount(); ++c)
        EXPECT_EQ(table.state(1, c), CellState::Normal);
    EXPECT_TRUE(table.selection().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    InOrder, RequiredColumns,
    testing::Values(Missing{{"QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT"}, "\"CALL\" area is empty"},
                    Missing{{"call", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT"}, "\"CALL\" area is empty"},
                    Missing{{"CALL", "MODE"}, "\"QSO_DATE\" area is empty"},
                    Missing{{"CALL", "QSO_DATE", "MODE"}, "\"TIME_ON\" area is empty"},
                    Missing{{"CALL", "QSO_DATE", "TIME_ON", "MODE", "RST_SENT"}, "\"BAND\" area is empty"},
                    Missing{{"CALL", "QSO_DATE", "TIME_ON", "FREQ", "RST_SENT"}, "\"MODE\" area is empty"},
                    Missing{{"CALL", "QSO_DATE", "TIME_ON", "SAT_MODE", "MODE"}, "\"RST_SENT\" area is empty"}));

TEST(LogChecker, refusesWhileNoLogIsOpen)
{
    LogTable table;
    fill(table, Required, {ValidRow});
    RecordingMessageSink messages;
    EXPECT_FALSE(checkLog(table, messages));
    EXPECT_EQ(messages.messages,
              (std::vector<UserMessage>{{"Please open ADIF log first.", "Error", MessageIcon::Stop}}));
    EXPECT_EQ(table.state(1, 0), CellState::Normal);
}

struct CellCase {
    std::string column;
    std::string text;
    std::string after;
    CellState state;
};

void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << c.column << " \"" << c.text << '"';
}

class CellRules : public testing::TestWithParam<CellCase> {};

TEST_P(CellRules, setTheCellsStateAndRewriteOnlyWhatMayBeRewritten)
{
    Names header = Required;
    header.push_back("QSLMSG");
    std::vector<std::string> cells = ValidRow;
    cells.push_back("thanks");
    const auto at = std::find(header.begin(), header.end(), GetParam().column) - header.begin();
    cells[static_cast<std::size_t>(at)] = GetParam().text;
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, header, {cells});
    ASSERT_TRUE(checkLog(table, messages));
    EXPECT_EQ(table.text(1, static_cast<int>(at)), GetParam().after);
    EXPECT_EQ(table.state(1, static_cast<int>(at)), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CellRules,
    testing::Values(CellCase{"CALL", "AB1", "AB1", V}, CellCase{"CALL", "AB", "AB", I}, CellCase{"CALL", "", "", I}));
INSTANTIATE_TEST_SUITE_P(
    Dates, CellRules,
    testing::Values(CellCase{"QSO_DATE", "20230514", "20230514", V},
                    CellCase{"QSO_DATE", "20230514123000", "20230514", V},
                    CellCase{"QSO_DATE", "20231332", "20231332", V}, CellCase{"QSO_DATE", "20231340", "20231340", I},
                    CellCase{"QSO_DATE", "30230514", "30230514", I}, CellCase{"QSO_DATE", "2023051", "2023051", I},
                    CellCase{"QSO_DATE", "2023-05-14", "2023-05-14", I},
                    CellCase{"QSO_DATE", "2023051a9", "2023051a9", I}));
INSTANTIATE_TEST_SUITE_P(
    Times, CellRules,
    testing::Values(CellCase{"TIME_ON", "1230", "1230", V}, CellCase{"TIME_ON", "123000", "1230", V},
                    CellCase{"TIME_ON", "0959", "0959", V}, CellCase{"TIME_ON", "2460", "2460", I},
                    CellCase{"TIME_ON", "3000", "3000", I}, CellCase{"TIME_ON", "123", "123", I},
                    CellCase{"TIME_ON", "12:30", "12:30", I}));
INSTANTIATE_TEST_SUITE_P(
    Reports, CellRules,
    testing::Values(CellCase{"RST_SENT", "59", "59", V}, CellCase{"RST_SENT", "599", "599", V},
                    CellCase{"RST_SENT", "10", "10", V}, CellCase{"RST_SENT", " 59", " 59", V},
                    CellCase{"RST_SENT", "5", "5", I}, CellCase{"RST_SENT", "5NN", "5NN", I},
                    CellCase{"RST_SENT", "0599", "0599", I}, CellCase{"RST_SENT", "09", "09", I}));
INSTANTIATE_TEST_SUITE_P(
    BandsAndModes, CellRules,
    testing::Values(CellCase{"BAND", "20M", "20M", V}, CellCase{"BAND", "20m", "20m", V},
                    CellCase{"BAND", "1.25cm", "1.25cm", V}, CellCase{"BAND", "", "", I},
                    CellCase{"BAND", "24CM", "24CM", I}, CellCase{"BAND", "20 m", "20 m", I},
                    CellCase{"MODE", "USB", "SSB", V}, CellCase{"MODE", "usb", "SSB", V},
                    CellCase{"MODE", "QPSK", "PSK31", V}, CellCase{"MODE", "Pactor II", "PAC2", V},
                    CellCase{"MODE", "pactor", "PAC", V}, CellCase{"MODE", "PACTOR III", "PAC3", V},
                    CellCase{"MODE", "clover", "CLO", V}, CellCase{"MODE", "Hellschreiber", "HELL", V},
                    CellCase{"MODE", "CW", "CW", V}, CellCase{"MODE", "ssb", "SSB", V},
                    CellCase{"MODE", "rtty", "RTTY", V}, CellCase{"MODE", "FT8", "FT8", I},
                    CellCase{"MODE", "ft8", "FT8", I}, CellCase{"MODE", "", "", I}));
INSTANTIATE_TEST_SUITE_P(Comments, CellRules,
                         testing::Values(CellCase{"QSLMSG", "thanks", "thanks", V}, CellCase{"QSLMSG", "", "", I}));

TEST(LogChecker, checkingTwiceGivesTheSameResultAndAddsOneBandColumn)
{
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, {"CALL", "QSO_DATE", "TIME_ON", "FREQ", "MODE", "RST_SENT", "STATUS"},
              {{"AB1C", "20230514", "1230", "14.074", "USB", "59", "OK"},
               {"X", "2023-05-14", "12:30", "99.0", "usb", "5NN", ""}});
    table.setRowState(1, CellState::Succeeded);
    ASSERT_TRUE(checkLog(table, messages));
    std::vector<CellState> first;
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            first.push_back(table.state(r, c));
    const std::vector<std::string> firstTexts = row(table, 2);
    ASSERT_TRUE(checkLog(table, messages));
    std::vector<CellState> second;
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            second.push_back(table.state(r, c));
    EXPECT_EQ(columns(table), (Names{"CALL", "QSO_DATE", "TIME_ON", "FREQ", "MODE", "RST_SENT", "STATUS", "BAND"}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(row(table, 2), firstTexts);
    EXPECT_EQ(table.state(1, 6), CellState::Succeeded) << "the STATUS cell is not checked";
    EXPECT_EQ(table.state(1, 3), CellState::Succeeded) << "the FREQ cell is not checked";
    EXPECT_EQ(table.state(1, 0), CellState::Valid);
    EXPECT_EQ(table.state(2, 0), CellState::Invalid);
    EXPECT_TRUE(messages.messages.empty());
}

TEST(LogChecker, worksOnTheRightmostOfTwoModeColumns)
{
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", " MODE "},
              {{"AB1C", "20230514", "1230", "20M", "USB", "59", "LSB"}});
    ASSERT_TRUE(checkLog(table, messages));
    EXPECT_EQ(table.text(1, 4), "USB");
    EXPECT_EQ(table.state(1, 4), CellState::Normal);
    EXPECT_EQ(table.text(1, 6), "SSB");
    EXPECT_EQ(table.state(1, 6), CellState::Valid);
}

TEST(CheckSummary, countsRowsAndInvalidTextsOfTheCheckedColumnsOnly)
{
    LogTable table;
    RecordingMessageSink messages;
    // STATUS and FREQ are not checked: a Failed mark of an earlier batch is no verdict.
    openTable(table, {"CALL", "QSO_DATE", "TIME_ON", "BAND", " MODE ", "RST_SENT", "FREQ", "STATUS"},
              {{"AB1C", "20230514", "1230", "20m", "ft8", "59", "x", "ERROR"},
               {"AB1D", "20230514", "1230", "??", "FT8", "59", "", ""},
               {"AB1E", "20230514", "1230", "40M", "usb", "59", "", "OK"},
               {"AB", "20230514", "1230", "??", "ft8", "59", "", ""}});
    table.setRowState(1, CellState::Failed);
    table.setRowState(3, CellState::Succeeded);
    ASSERT_TRUE(checkLog(table, messages));
    const CheckSummary summary = summarizeCheck(table);
    EXPECT_EQ(summary.rowsChecked, 4);
    EXPECT_EQ(summary.validRows, 1);
    EXPECT_EQ(summary.invalidRows, 3);
    EXPECT_EQ(summary.invalidCells, (std::vector<InvalidValueCount>{
                                        {"MODE", "FT8", 3}, {"BAND", "??", 2}, {"CALL", "AB", 1}}));
    EXPECT_EQ(summary.text(), "Checked 4 rows: 1 valid, 3 invalid. MODE FT8: 3 rows; BAND ??: 2 rows; CALL AB: 1 row");
    EXPECT_EQ(summary.text(2), "Checked 4 rows: 1 valid, 3 invalid. MODE FT8: 3 rows; BAND ??: 2 rows; and 1 more");
}

struct SummaryText {
    CheckSummary summary;
    const char *text;
};
void PrintTo(const SummaryText &c, std::ostream *os) { *os << c.text; }

class CheckSummaryText : public testing::TestWithParam<SummaryText> {};

TEST_P(CheckSummaryText, readsAsASentence)
{
    EXPECT_EQ(GetParam().summary.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CheckSummaryText,
    testing::Values(SummaryText{{0, 0, 0, {}}, "Checked 0 rows: none to check."},
                    SummaryText{{1, 1, 0, {}}, "Checked 1 row: all valid."},
                    SummaryText{{1234567, 1234567, 0, {}}, "Checked 1,234,567 rows: all valid."},
                    SummaryText{{6132, 12, 6120, {{"MODE", "FT8", 6120}, {"BAND", "", 1000}}},
                                "Checked 6,132 rows: 12 valid, 6,120 invalid. MODE FT8: 6,120 rows; BAND (empty): 1,000 rows"}));

TEST(CheckSummary, writesThousandsSeparators)
{
    for (const auto &[number, text] : std::vector<std::pair<long long, std::string>>{
             {0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {-1234567, "-1,234,567"}})
        EXPECT_EQ(withThousandsSeparators(number), text);
}

namespace {

// The texts a checked cell of each column gets, cycled through the rows: some
// rewritten shorter, longer or to the same length, some left alone.
const std::vector<std::vector<std::string>> ColumnTexts{
    {"AB1C", "AB", "", "W1AW/P"},
    {"20230514", "20230514123000", "2023051", "30230514", "20231332xyz"},
    {"1230", "123000", "12", "2460", "0959 UTC"},
    {"20m", "20M", "??", "", "20M 17M", "1.25cm", "24CM"},
    {"SSB", "usb", "psk", "Pactor II", "ft8", "", "Hellschreiber", "a very long mode name in lower case"},
    {"59", "599", "5", "09", " 59"},
    {"thanks", ""},
};

// Keeps the ranges told of texts and of states.
class ChangeRecorder : public LogTableObserver {
public:
    std::vector<CellRange> texts;
    std::vector<CellRange> states;

    void textsChanged(const CellRange &r) override { texts.push_back(r); }
    void statesChanged(const CellRange &r) override { states.push_back(r); }
};

} // namespace

TEST(LogChecker, checksEveryRowOfALongLogAsTheRulesCellByCellDo)
{
    Names header = Required;
    header.push_back("COMMENT");
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < 3000; ++r) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < ColumnTexts.size(); ++c)
            cells.push_back(ColumnTexts[c][(r * (c + 1) + r / 7) % ColumnTexts[c].size()]);
        rows.push_back(cells);
    }
    LogTable table;
    RecordingMessageSink messages;
    openTable(table, header, rows);
    ASSERT_TRUE(checkLog(table, messages));

    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> &in = rows[r];
        const std::string mode = cellrules::normalizedMode(in[4]);
        const bool dateValid = cellrules::hasValidDatePrefix(in[1]);
        const bool timeValid = cellrules::hasValidTimePrefix(in[2]);
        const std::vector<std::string> texts{in[0], dateValid ? in[1].substr(0, 8) : in[1],
                                             timeValid ? in[2].substr(0, 4) : in[2], in[3], mode, in[5], in[6]};
        const std::vector<bool> valid{cellrules::isValidCall(in[0]), dateValid, timeValid,
                                      cellrules::isValidBand(in[3]), cellrules::isValidMode(mode),
                                      cellrules::isValidReport(in[5]), !in[6].empty()};
        const int tableRow = static_cast<int>(r) + 1;
        ASSERT_EQ(row(table, tableRow), texts) << "row " << tableRow;
        for (int c = 0; c < table.columnCount(); ++c)
            ASSERT_EQ(table.state(tableRow, c), valid[static_cast<std::size_t>(c)] ? V : I) << "row " << tableRow << " column " << c;
    }
}

TEST(LogChecker, tellsOneChangeThatCoversTheCellsItChangedAndNoneWhenNothingChanges)
{
    Names header = Required;
    header.push_back("COMMENT");
    LogTable table;
    RecordingMessageSink messages;
    std::vector<std::vector<std::string>> rows(6, ValidRow);
    for (auto &cells : rows)
        cells.push_back("thanks");
    openTable(table, header, rows);
    ASSERT_TRUE(checkLog(table, messages));

    table.setText(2, 4, "usb");  // rewritten, stays Valid
    table.setText(5, 3, "24CM"); // turns Invalid
    table.setText(4, 1, "20230514000000"); // cut, stays Valid
    ChangeRecorder recorder;
    table.addObserver(&recorder);
    ASSERT_TRUE(checkLog(table, messages));
    EXPECT_EQ(recorder.texts, (std::vector<CellRange>{{2, 1, 4, 4}}));
    EXPECT_EQ(recorder.states, (std::vector<CellRange>{{5, 3, 5, 3}}));

    recorder.texts.clear();
    recorder.states.clear();
    ASSERT_TRUE(checkLog(table, messages));
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_TRUE(recorder.states.empty());
    table.removeObserver(&recorder);
}
