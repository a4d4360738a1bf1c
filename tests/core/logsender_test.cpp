// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logsender.h"
#include "core/logtable.h"

#include "adiftesting.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A timer the test fires by hand.
class FakeTimer : public BatchTimer {
public:
    void start() override { running = true; ++starts; }
    void stop() override { running = false; }
    bool running = false;
    int starts = 0;
};

/// Records what the sender hands its window.
class RecordingHost : public LogSender::Host {
public:
    void sendPacket(const RequestPacket &packet) override
    {
        packets.push_back(packet);
        if (onPacket)
            onPacket();
    }
    void postAlreadySent(std::string_view notice) override { notices.emplace_back(notice); }
    void rowStarted(int row, int rowCount) override { started.emplace_back(row, rowCount); }
    void batchEnded(BatchEnd end) override { ends.push_back(end); }

    std::vector<RequestPacket> packets;
    std::vector<std::string> notices;
    std::vector<std::pair<int, int>> started;
    std::vector<BatchEnd> ends;
    std::function<void()> onPacket;
};

using adiftest::Field;

/// A contact with every required field valid; fields given override or add.
std::vector<Field> contact(const std::string &call, std::vector<Field> changes = {})
{
    return adiftest::withChanges({{"CALL", call}, {"QSO_DATE", "20240315"}, {"TIME_ON", "1230"}, {"BAND", "20M"},
                                  {"MODE", "SSB"}, {"RST_SENT", "59"}},
                                 changes);
}

/// Fills the table with one column per field name (in order of first use) and one row per record.
void fill(LogTable &table, const std::vector<std::vector<Field>> &records, std::vector<std::string> header = {})
{
    for (const auto &record : records)
        for (const Field &f : record)
            if (std::find(header.begin(), header.end(), f.first) == header.end())
                header.push_back(f.first);
    LogTable::Builder builder(header);
    for (const auto &record : records) {
        builder.addRow();
        for (const Field &f : record)
            builder.setCell(static_cast<int>(std::find(header.begin(), header.end(), f.first) - header.begin()),
                            f.second);
    }
    table.assign(std::move(builder));
    table.setLogOpen(true);
}

/// Removes the named field from a record.
std::vector<Field> without(std::vector<Field> record, const std::string &name)
{
    std::erase_if(record, [&](const Field &f) { return f.first == name; });
    return record;
}

class LogSenderTest : public testing::Test {
protected:
    LogSenderTest() { sender.setLogin("W1AW", "secret"); }

    void sendLog()
    {
        sender.armBatchTimer(AnswerKind::Undelivered, true);
        fire();
    }
    void answer(AnswerKind kind)
    {
        sender.armBatchTimer(kind, false);
        fire();
    }
    void fire()
    {
        ASSERT_TRUE(timer.running) << "the timer is not armed";
        sender.onTimer();
    }
    std::string status(int row) const { return std::string(table.text(row, table.findColumn("STATUS"))); }
    CellState statusState(int row) const { return table.state(row, table.findColumn("STATUS")); }
    std::string field(int row, const char *name) const { return std::string(table.fieldText(row, name)); }

    LogTable table;
    FakeTimer timer;
    RecordingHost host;
    RecordingMessageSink messages;
    LogSender sender{table, timer, host, messages};
};

const UserMessage completion{"ADIF Log submition is complete.\r\nSee brief reports for details.", "Suceeded",
                             MessageIcon::Warning};

TEST_F(LogSenderTest, aRetriedRowIsSentAgainAndTheRowsAroundItKeepTheirMarks)
{
    fill(table, {contact("DL1ABC"), contact("F5XYZ"), contact("G4ABC")});
    sendLog();
    sender.retryRow();
    fire();
    ASSERT_EQ(host.packets.size(), 2u);
    EXPECT_EQ(host.packets[1].data, host.packets[0].data) << "the first row again";

    answer(AnswerKind::Ok);
    sender.retryRow();
    fire();
    ASSERT_EQ(host.packets.size(), 4u);
    EXPECT_EQ(host.packets[3].data, host.packets[2].data) << "the second row again";
    EXPECT_EQ(status(1), "OK");

    answer(AnswerKind::Error);
    ASSERT_EQ(host.packets.size(), 5u);
    EXPECT_NE(host.packets[4].data.find("G4ABC"), std::string::npos);
    EXPECT_EQ(status(1), "OK");
    EXPECT_EQ(status(2), "ERROR");
    EXPECT_EQ(sender.currentRow(), 3);
}

TEST_F(LogSenderTest, sendsEveryRowAfterTheAnswerToThePreviousOneAndEndsWithTheCompletionMessage)
{
    fill(table, {contact("DL1ABC"), contact("F5XYZ"), contact("G4AAA")});

    sendLog();
    ASSERT_EQ(host.packets.size(), 1u);
    EXPECT_EQ(host.packets[0].kind, static_cast<int>(RequestCode::SendLogRow));
    EXPECT_FALSE(timer.running) << "the next step waits for the answer";
    EXPECT_EQ(table.findColumn("STATUS"), 6) << "STATUS is added at the right end";
    EXPECT_EQ(status(1), "");

    answer(AnswerKind::Ok);
    EXPECT_EQ(status(1), "OK");
    for (int column = 0; column < table.columnCount(); ++column)
        EXPECT_EQ(table.state(1, column), CellState::Succeeded) << column;
    EXPECT_EQ(host.packets.size(), 2u);
    EXPECT_TRUE(messages.messages.empty());

    answer(AnswerKind::Ok);
    answer(AnswerKind::Ok);
    EXPECT_EQ(host.packets.size(), 3u) << "three answers, three requests, four steps";
    EXPECT_EQ(status(3), "OK");
    EXPECT_EQ(messages.messages, std::vector<UserMessage>{completion});
    EXPECT_EQ(host.ends, std::vector<BatchEnd>{BatchEnd::Complete});
    EXPECT_EQ(host.started, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_FALSE(timer.running);
}

TEST_F(LogSenderTest, buildsTheRowPacketFromTrimmedCellsWithTheModeRewrittenAndTheCommentCleaned)
{
    fill(table, {contact(" DL1ABC ", {Field{"QSO_DATE", "20240315093000"}, Field{"MODE", "USB"},
                                      Field{"RST_SENT", "599"}, Field{"TIME_ON", "1230 "},
                                      Field{"COMMENT", " tnx\r\nfor QSO, Grüße\t"}})});
    sendLog();

    ASSERT_EQ(host.packets.size(), 1u);
    EXPECT_EQ(host.packets[0].data, "W1AW\nsecret\nDL1ABC\n20240315093000\n1230\n20M\nSSB\n599\n"
                                    "tnx  for QSO, Gr  e\nTarvik v[1.1]");
    EXPECT_EQ(field(1, "MODE"), "SSB") << "the rewritten mode is written back";
    EXPECT_EQ(field(1, "COMMENT"), " tnx\r\nfor QSO, Grüße\t") << "the comment cell is not changed";
}

TEST_F(LogSenderTest, trimsTheReportAndTakesTheRightmostCommentColumn)
{
    fill(table, {contact("DL1ABC", {Field{"RST_SENT", "59 "}, Field{"COMMENT", "left"}, Field{"QSLMSG", "right"}})});
    sendLog();
    ASSERT_EQ(host.packets.size(), 1u);
    EXPECT_EQ(host.packets[0].data, "W1AW\nsecret\nDL1ABC\n20240315\n1230\n20M\nSSB\n59\nright\nTarvik v[1.1]");
}

TEST_F(LogSenderTest, sendsAnEmptyCommentWhenTheLogHasNoCommentColumn)
{
    fill(table, {contact("DL1ABC")});
    sendLog();
    ASSERT_EQ(host.packets.size(), 1u);
    EXPECT_EQ(host.packets[0].data, "W1AW\nsecret\nDL1ABC\n20240315\n1230\n20M\nSSB\n59\n\nTarvik v[1.1]");
}

struct AnswerCase {
    AnswerKind answer;
    const char *status;
    CellState rowState;    ///< of a cell other than STATUS
    CellState statusState;
};
void PrintTo(const AnswerCase &c, std::ostream *out) { *out << c.status; }


class LogSenderAnswers : public LogSenderTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(LogSenderAnswers, marksTheRowByItsAnswer)
{
    fill(table, {contact("DL1ABC"), contact("F5XYZ")});
    table.setState(1, table.findColumn("CALL"), CellState::Valid);
    sendLog();
    answer(GetParam().answer);

    EXPECT_EQ(status(1), GetParam().status);
    EXPECT_EQ(table.state(1, table.findColumn("CALL")), GetParam().rowState);
    EXPECT_EQ(statusState(1), GetParam().statusState);
    EXPECT_EQ(host.packets.size(), 2u) << "the batch goes on with the next row";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogSenderAnswers,
                         testing::Values(AnswerCase{AnswerKind::Ok, "OK", CellState::Succeeded, CellState::Succeeded},
                                         AnswerCase{AnswerKind::Error, "ERROR", CellState::Failed, CellState::Failed},
                                         AnswerCase{AnswerKind::Undelivered, "UNDELIVERED", CellState::Valid,
                                                    CellState::Normal}),
                         [](const testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.status); });

TEST_F(LogSenderTest, haltsOnAnInvalidRowWithoutSendingItOrTheRowsBelow)
{
    fill(table, {contact("DL1ABC"), contact("K"), contact("G4AAA")});
    sendLog();
    answer(AnswerKind::Ok);

    EXPECT_EQ(host.packets.size(), 1u);
    EXPECT_EQ(status(2), "INVALID");
    EXPECT_EQ(statusState(2), CellState::Invalid);
    EXPECT_EQ(table.state(2, table.findColumn("CALL")), CellState::Normal) << "checked cells keep their states";
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{
                                     {"Invalid Kardo card has detected.\nPlease check QSO with K and try again.", "Error",
                                      MessageIcon::Stop}}));
    EXPECT_EQ(host.ends, std::vector<BatchEnd>{BatchEnd::InvalidRow});
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(status(3), "");
}

struct RowCase {
    const char *name;
    Field change;
    bool valid;
};
void PrintTo(const RowCase &c, std::ostream *out) { *out << c.name; }


class LogSenderRowChecks : public LogSenderTest, public testing::WithParamInterface<RowCase> {};

TEST_P(LogSenderRowChecks, sendsARowOnlyWhenItPassesTheChecks)
{
    fill(table, {contact("DL1ABC", {GetParam().change})});
    sendLog();
    EXPECT_EQ(host.packets.size(), GetParam().valid ? 1u : 0u);
    EXPECT_EQ(status(1), GetParam().valid ? "" : "INVALID");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LogSenderRowChecks,
    testing::Values(RowCase{"callOfTwo", Field{"CALL", "K1"}, false}, RowCase{"callOfThree", Field{"CALL", "K1A"}, true},
                    RowCase{"dateFirstDigit3", Field{"QSO_DATE", "30240315"}, false},
                    RowCase{"dateSeventhDigit4", Field{"QSO_DATE", "20240340"}, false},
                    RowCase{"dateMonth99Day39", Field{"QSO_DATE", "20249939"}, true},
                    RowCase{"dateWithHyphens", Field{"QSO_DATE", "2024-03-15"}, false},
                    RowCase{"dateShort", Field{"QSO_DATE", "2024031"}, false},
                    RowCase{"timeThirdDigit6", Field{"TIME_ON", "1260"}, false},
                    RowCase{"timeWithSeconds", Field{"TIME_ON", "123059"}, true},
                    RowCase{"timeFirstDigit3", Field{"TIME_ON", "3000"}, false},
                    RowCase{"reportOfOne", Field{"RST_SENT", "5"}, false},
                    RowCase{"reportOfFour", Field{"RST_SENT", "0599"}, false},
                    RowCase{"reportBelowTen", Field{"RST_SENT", "09"}, false},
                    RowCase{"reportWithLetters", Field{"RST_SENT", "5NN"}, false},
                    RowCase{"reportOfThree", Field{"RST_SENT", "599"}, true},
                    RowCase{"bandLowerCase", Field{"BAND", "20m"}, true},
                    RowCase{"bandUnknown", Field{"BAND", "??"}, false},
                    RowCase{"modeAlias", Field{"MODE", "QPSK"}, true},
                    RowCase{"modeLowerCase", Field{"MODE", "usb"}, true},
                    RowCase{"modeLowerCaseNotInTheList", Field{"MODE", "ft8"}, false},
                    RowCase{"emptyCommentIsNotChecked", Field{"COMMENT", ""}, true}),
    [](const testing::TestParamInfo<RowCase> &info) { return std::string(info.param.name); });

struct ColumnCase {
    const char *missing;
    const char *message;
};
void PrintTo(const ColumnCase &c, std::ostream *out) { *out << c.missing; }


class LogSenderColumns : public LogSenderTest, public testing::WithParamInterface<ColumnCase> {};

TEST_P(LogSenderColumns, namesTheFirstMissingColumn)
{
    fill(table, {without(contact("DL1ABC", {Field{"FREQ", "14.074"}}), GetParam().missing)});
    sendLog();
    EXPECT_TRUE(host.packets.empty());
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{{GetParam().message, "Error", MessageIcon::Stop}}));
    EXPECT_EQ(host.ends, std::vector<BatchEnd>{BatchEnd::MissingColumn});
    EXPECT_FALSE(timer.running);
}

INSTANTIATE_TEST_SUITE_P(Required, LogSenderColumns,
                         testing::Values(ColumnCase{"CALL", "\"CALL\" area is empty"},
                                         ColumnCase{"QSO_DATE", "\"QSO_DATE\" area is empty"},
                                         ColumnCase{"TIME_ON", "\"TIME_ON\" area is empty"},
                                         ColumnCase{"BAND", "\"BAND\" area is empty"},
                                         ColumnCase{"MODE", "\"MODE\" area is empty"},
                                         ColumnCase{"RST_SENT", "\"RST_SENT\" area is empty"}),
                         [](const testing::TestParamInfo<ColumnCase> &info) {
                             std::string name = info.param.missing;
                             std::erase(name, '_');
                             return name;
                         });

TEST_F(LogSenderTest, asksForALogWhenNoneIsOpen)
{
    sendLog();
    EXPECT_EQ(messages.messages,
              (std::vector<UserMessage>{{"Please open ADIF log first.", "Error", MessageIcon::Stop}}));
    EXPECT_EQ(host.ends, std::vector<BatchEnd>{BatchEnd::NoLog});
}

TEST_F(LogSenderTest, asksForTheMissingLoginAfterAddingTheStatusColumn)
{
    fill(table, {contact("DL1ABC")});
    sender.setLogin("", "secret");
    sendLog();
    sender.setLogin("W1AW", "");
    sendLog();

    EXPECT_TRUE(host.packets.empty());
    EXPECT_NE(table.findColumn("STATUS"), -1);
    EXPECT_EQ(messages.messages,
              (std::vector<UserMessage>{
                  {"User Callsign is missing. Fill in the \"Kardo User\" field with \"Preferences\" dialog.", "Error",
                   MessageIcon::Stop},
                  {"User Password is missing. Fill in the \"Kardo Password\" field with \"Preferences\" dialog.",
                   "Error", MessageIcon::Stop}}));
}

TEST_F(LogSenderTest, completesAtOnceOnALogWithoutDataRows)
{
    fill(table, {}, {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT"});
    sendLog();
    EXPECT_TRUE(host.packets.empty());
    EXPECT_EQ(messages.messages, std::vector<UserMessage>{completion});
}

TEST_F(LogSenderTest, skipsRowsAlreadyOkThroughThePostedNoticeAndSendsTheOthersAgain)
{
    fill(table, {contact("DL1ABC"), contact("F5XYZ"), contact("G4AAA")});
    sendLog();
    answer(AnswerKind::Ok);
    answer(AnswerKind::Error);
    answer(AnswerKind::Undelivered);
    ASSERT_EQ(messages.messages.size(), 1u);
    host.packets.clear();

    sendLog();
    EXPECT_TRUE(host.packets.empty()) << "row 1 is already OK";
    EXPECT_EQ(host.notices, std::vector<std::string>{"OK: Kardo already sent"});
    EXPECT_FALSE(timer.running) << "the notice re-arms the timer, not the step";

    answer(AnswerKind::Ok); // the bridge's answer to the notice
    EXPECT_EQ(status(1), "OK");
    ASSERT_EQ(host.packets.size(), 1u) << "the ERROR row is sent again";
    EXPECT_EQ(status(2), "") << "a row being sent has an empty STATUS";
    answer(AnswerKind::Ok);
    ASSERT_EQ(host.packets.size(), 2u) << "the UNDELIVERED row is sent again";
    answer(AnswerKind::Ok);
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(status(2), "OK");
    EXPECT_EQ(status(3), "OK");
}

TEST_F(LogSenderTest, sendLogStartsAgainAtTheFirstRowAfterAnInvalidRowWasMended)
{
    fill(table, {contact("DL1ABC"), contact("K")});
    sendLog();
    answer(AnswerKind::Ok);
    ASSERT_EQ(status(2), "INVALID");

    table.setFieldText(2, "CALL", "K1ABC");
    sendLog();
    answer(AnswerKind::Ok);
    EXPECT_EQ(host.notices.size(), 1u);
    ASSERT_EQ(host.packets.size(), 2u);
    EXPECT_EQ(host.packets[1].data.substr(0, 18), "W1AW\nsecret\nK1ABC\n");
    EXPECT_EQ(status(2), "");
}

TEST_F(LogSenderTest, keepsAnArmingMadeWhileTheStepRuns)
{
    fill(table, {contact("DL1ABC"), contact("F5XYZ")});
    // A window that answers before the step has returned.
    host.onPacket = [&] {
        host.onPacket = nullptr;
        sender.armBatchTimer(AnswerKind::Ok, false);
    };
    sendLog();
    EXPECT_TRUE(timer.running);
    fire();
    EXPECT_EQ(status(1), "OK");
    EXPECT_EQ(host.packets.size(), 2u);
}

} // namespace

TEST_F(LogSenderTest, skippingInvalidRowsMarksThemAndSendsTheOthersWithoutAPauseForEach)
{
    fill(table, {contact("DL1ABC"), contact("DL2ABC", {Field{"MODE", "FT8"}}), contact("DL3ABC", {Field{"BAND", "21M"}}),
                 contact("DL4ABC"), contact("DL5ABC", {Field{"MODE", "ft8"}})});
    sender.setSkipInvalidRows(true);
    sendLog();
    ASSERT_EQ(host.packets.size(), 1u);
    answer(AnswerKind::Ok);
    ASSERT_EQ(host.packets.size(), 2u) << "rows 2 and 3 are passed in the step that sends row 4";
    EXPECT_NE(host.packets[1].data.find("DL4ABC"), std::string::npos);
    EXPECT_EQ(status(2), "INVALID");
    EXPECT_EQ(statusState(2), CellState::Invalid);
    EXPECT_EQ(status(3), "INVALID");
    EXPECT_EQ(status(4), "");
    answer(AnswerKind::Error);
    EXPECT_EQ(host.packets.size(), 2u);
    EXPECT_EQ(status(1), "OK");
    EXPECT_EQ(status(4), "ERROR") << "the answer goes to the row that was sent, not to a skipped one";
    EXPECT_EQ(status(5), "INVALID");
    EXPECT_EQ(field(5, "MODE"), "FT8");
    EXPECT_EQ(host.ends, std::vector<BatchEnd>{BatchEnd::Complete});
    EXPECT_EQ(messages.messages, std::vector<UserMessage>{completion});
}

TEST_F(LogSenderTest, anInvalidRowStopsTheBatchUnlessSkippingIsChosen)
{
    fill(table, {contact("DL1ABC", {Field{"MODE", "FT8"}}), contact("DL2ABC")});
    EXPECT_FALSE(sender.skipsInvalidRows());
    sendLog();
    EXPECT_TRUE(host.packets.empty());
    EXPECT_EQ(status(1), "INVALID");
    EXPECT_EQ(host.ends, std::vector<BatchEnd>{BatchEnd::InvalidRow});
}
