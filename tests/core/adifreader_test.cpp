// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adifreader.h"
#include "core/adifscan.h"
#include "adifreference.h"
#include "adiftesting.h"
#include "core/logchecker.h"
#include "memorylimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fcntl.h>
#include <future>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace adiftest;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

namespace {

// Row 0 holds the column names, so the records start at row 1 and record n is row n.
Rows dataRows(const LogTable &table)
{
    Rows rows;
    for (int r = 1; r < table.rowCount(); ++r)
        rows.push_back(row(table, r));
    return rows;
}

// One text with the table it must give; `columns` also fixes the order, which is that of first
// appearance in the text.
struct ReadCase {
    std::string what;
    std::string text;
    Names columns;
    Rows rows;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.what;
}

class ReadsText : public testing::TestWithParam<ReadCase> {};

// Its two counts differ, so a length of 4 or 5 shows whether the reader took it as characters or
// as bytes.
const std::string Jose = "Jos\xC3\xA9"; // UTF-8: 4 characters, 5 bytes

} // namespace

// Each case must load without a message and leave the log open, so the odd input in the lists
// below is read by rule and not reported to the user.
TEST_P(ReadsText, intoTheExpectedColumnsAndRows)
{
    LogTable table;
    RecordingMessageSink messages;
    EXPECT_EQ(adif::readText(table, GetParam().text, messages), OpenLogOutcome::Loaded);
    EXPECT_EQ(columns(table), GetParam().columns);
    EXPECT_EQ(dataRows(table), GetParam().rows);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(table.isLogOpen());
}

// Some cases turn on exact counts. In <COMMENT:12>ab<eor>cdefgh the record ends at the first mark,
// so the cell gets the 7 bytes ab<eor> and the rest becomes a second record without a value. In
// <:8><CALL:1> the nameless tag skips 8 bytes, exactly the length of <CALL:1>, so the next CALL
// gives the cell. A tag without a length is no first value: <CALL> followed by <CALL:4>AB1C yields
// AB1C.
INSTANTIATE_TEST_SUITE_P(
    ValueRules, ReadsText,
    testing::Values(
        ReadCase{"tag names in any case name one upper-case column",
                 record({field("call", "AB1C")}) + record({field("Call", "CD2E")}) + record({field("CALL", "EF3G")}),
                 {"CALL"}, {{"AB1C"}, {"CD2E"}, {"EF3G"}}},
        ReadCase{"a type indicator is dropped", record({typedField("QSO_DATE", "D", "20230514")}), {"QSO_DATE"},
                 {{"20230514"}}},
        ReadCase{"outer spaces and case are kept", record({field("QTH", " Bonn ")}), {"QTH"}, {{" Bonn "}}},
        ReadCase{"a long length reads all its characters", record({field("COMMENT", std::string(123, 'c'))}),
                 {"COMMENT"}, {{std::string(123, 'c')}}},
        ReadCase{"a value holding < : > is no tag",
                 record({field("COMMENT", "a<b:1>c>"), field("MODE", "CW")}), {"COMMENT", "MODE"}, {{"a<b:1>c>", "CW"}}},
        ReadCase{"a repeated field keeps its first value", record({field("CALL", "AB1C"), field("CALL", "XX9X")}),
                 {"CALL"}, {{"AB1C"}}},
        ReadCase{"a tag without a length makes a column with empty cells",
                 record({"<CALL>", field("MODE", "CW")}) + record({"<CALL>", field("CALL", "AB1C")}), {"CALL", "MODE"},
                 {{"", "CW"}, {"AB1C", ""}}},
        ReadCase{"a zero or negative length or no number gives an empty value",
                 record({"<CALL:0>", field("MODE", "CW")}) + record({"<CALL:-3>ABC", "<MODE:x>SSB"}),
                 {"CALL", "MODE"}, {{"", "CW"}, {"", ""}}},
        ReadCase{"the length may have leading spaces and a sign", "<CALL: +4>AB1C<EOR>", {"CALL"}, {{"AB1C"}}},
        ReadCase{"a length past the record's end takes the rest, its <EOR> included",
                 "<CALL:40>AB1C <EOR>" + record({field("CALL", "CD2E")}), {"CALL"}, {{"AB1C <EOR>"}, {"CD2E"}}},
        ReadCase{"an <EOR> inside a value ends the record", "<COMMENT:12>ab<eor>cdefgh <EOR>", {"COMMENT"},
                 {{"ab<eor>"}, {""}}},
        ReadCase{"an empty tag name is no column and its value is skipped", "<:8><CALL:1> <CALL:4>AB1C <EOR>",
                 {"CALL"}, {{"AB1C"}}},
        ReadCase{"bytes of any value are kept, Latin-1 and NUL included",
                 record({field("NAME", "J\xF6rg"), field("X", std::string("a\0b", 3))}), {"NAME", "X"},
                 {{"J\xF6rg", std::string("a\0b", 3)}}},
        ReadCase{"EOR and EOH with a length are no fields", record({"<EOR:2>ab", "<eoh:1>c", field("CALL", "AB1C")}),
                 {"CALL"}, {{"AB1C"}}}));

// Line feeds go before lengths are counted: <CA LL:4> with a feed in the name is CALL, and its
// value AB, feed, 1C counts as 4 bytes. Carriage returns are not dropped that way; here they stand
// between fields, where they do no harm. White space after the last mark makes no record, but a
// tag there does.
INSTANTIATE_TEST_SUITE_P(
    StructureRules, ReadsText,
    testing::Values(
        ReadCase{"two records on one line give two rows",
                 record({field("CALL", "AB1C"), field("MODE", "CW")}) + record({field("CALL", "CD2E"), field("MODE", "FM")}),
                 {"CALL", "MODE"}, {{"AB1C", "CW"}, {"CD2E", "FM"}}},
        ReadCase{"two <EOR> with nothing between give an empty row",
                 record({field("CALL", "AB1C")}) + "<EOR>" + record({field("CALL", "CD2E")}), {"CALL"},
                 {{"AB1C"}, {""}, {"CD2E"}}},
        ReadCase{"text after the last <EOR> is one more record",
                 record({field("CALL", "AB1C")}) + "\r\n" + field("CALL", "CD2E") + "\r\n", {"CALL"},
                 {{"AB1C"}, {"CD2E"}}},
        ReadCase{"blank lines at the end make no row", record({field("CALL", "AB1C")}) + "\r\n\r\n  \t\r\n",
                 {"CALL"}, {{"AB1C"}}},
        ReadCase{"header tags are neither columns nor values",
                 "Exported log\r\n" + field("PROGRAMID", "Logger") + field("CALL", "HDR1") + "<eoh>\r\n"
                     + record({field("CALL", "AB1C")}),
                 {"CALL"}, {{"AB1C"}}},
        ReadCase{"an <EOH> after the first <EOR> is no header",
                 record({field("CALL", "AB1C")}) + field("CALL", "CD2E") + "<EOH>" + field("MODE", "CW") + "<EOR>",
                 {"CALL", "MODE"}, {{"AB1C", ""}, {"CD2E", "CW"}}},
        ReadCase{"line feeds are dropped, also inside a tag or a value",
                 "<CA\nLL:4>AB\n1C\r\n<MODE:2>CW\r\n<EOR>\r\n", {"CALL", "MODE"}, {{"AB1C", "CW"}}},
        ReadCase{"a file without <EOR> is one record", field("CALL", "AB1C") + " " + field("MODE", "CW"),
                 {"CALL", "MODE"}, {{"AB1C", "CW"}}}));

// The length is first taken as bytes and kept if a separator, a mark or the end follows. <NAME:4>
// before Jos\xC3\xA9 would stop inside the last letter; counted as 4 characters it covers 5 bytes
// and meets a space, so that reading wins. With \xC3\xA9\xC3\xA9x and a length of 2, neither the 2
// bytes nor the 4 bytes of two characters meet a separator, so the bytes stay.
INSTANTIATE_TEST_SUITE_P(
    CharacterLengths, ReadsText,
    testing::Values(
        ReadCase{"a UTF-8 value counted in characters is read whole", "<NAME:4>" + Jose + " <CALL:4>AB1C<EOR>",
                 {"NAME", "CALL"}, {{Jose, "AB1C"}}},
        ReadCase{"a UTF-8 value counted in bytes is read as bytes", "<NAME:5>" + Jose + " <CALL:4>AB1C<EOR>",
                 {"NAME", "CALL"}, {{Jose, "AB1C"}}},
        ReadCase{"characters counted up to the record's mark", "<NAME:3>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E<EOR>",
                 {"NAME"}, {{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}}},
        ReadCase{"characters counted up to the end of trailing text", "<NAME:4>" + Jose, {"NAME"}, {{Jose}}},
        ReadCase{"a Latin-1 value is read as bytes", "<NAME:4>Jos\xE9 <EOR>", {"NAME"}, {{"Jos\xE9"}}},
        ReadCase{"bytes stay when the characters are not followed by a separator either",
                 "<NAME:2>\xC3\xA9\xC3\xA9x <EOR>", {"NAME"}, {{"\xC3\xA9"}}},
        ReadCase{"bytes stay when the characters are no valid UTF-8", "<NAME:2>\xC3(x <EOR>", {"NAME"},
                 {{"\xC3("}}},
        ReadCase{"an ASCII value with a short length is cut, not stretched", "<CALL:3>AB1C <EOR>", {"CALL"},
                 {{"AB1"}}}));

TEST(AdifReader, takesColumnNamesFromTheFirstThreeHundredRecordsOnly)
{
    std::string text;
    // These fill records 1 to 299, so the next one is the last whose names can become columns.
    for (int i = 1; i <= 299; ++i)
        text += record({field("CALL", "AB1C")});
    text += record({field("CALL", "EARLY"), field("GRIDSQUARE", "JO62")}); // record 300
    text += record({field("CALL", "LATE"), field("COMMENT", "dropped")});  // record 301
    // GRIDSQUARE is filled here although the record is past the limit: the limit holds for new
    // names, not for the values of known columns.
    text += record({field("GRIDSQUARE", "JO40"), field("COMMENT", "dropped")});
    LogTable table;
    RecordingMessageSink messages;
    ASSERT_EQ(adif::readText(table, text, messages), OpenLogOutcome::Loaded);
    EXPECT_EQ(columns(table), (Names{"CALL", "GRIDSQUARE"}));
    // 302 records and the header row.
    EXPECT_EQ(table.rowCount(), 303);
    EXPECT_EQ(row(table, 300), (std::vector<std::string>{"EARLY", "JO62"}));
    EXPECT_EQ(row(table, 301), (std::vector<std::string>{"LATE", ""}));
    EXPECT_EQ(row(table, 302), (std::vector<std::string>{"", "JO40"}));
}

// The parameter is the whole text of a log in which the reader must find no record.
class FindsNoEntries : public testing::TestWithParam<std::string> {};

TEST_P(FindsNoEntries, andSaysSoAndClosesTheLog)
{
    LogTable table;
    RecordingMessageSink messages;
    // Loads a good log first, so that the closing of the log and the removal of its rows can be
    // seen. It adds no message, as the check for exactly one message below relies on.
    adif::readText(table, contact("AB1C"), messages);
    ASSERT_TRUE(table.isLogOpen());
    EXPECT_EQ(adif::readText(table, GetParam(), messages), OpenLogOutcome::NoEntries);
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{{"No valid entries found", "Tarvik", MessageIcon::None}}));
    EXPECT_FALSE(table.isLogOpen());
    // Just the header row remains, unlike after a file error, which restores the table's initial
    // size.
    EXPECT_EQ(table.rowCount(), 1);
    // A check on the closed log must be turned down with its own message, which shows that the
    // flag has an effect outside the reader.
    checkLog(table, messages);
    EXPECT_EQ(messages.messages.back().text, "Please open ADIF log first.");
}

// Marks alone are no entries, although an empty record next to a named column does give a row.
INSTANTIATE_TEST_SUITE_P(Texts, FindsNoEntries,
                         testing::Values("", "free text without any tag\r\n", "<ADIF_VER:5>3.1.0 <EOH>\r\n",
                                         "<EOR><eor>\r\n"));

TEST(AdifReader, readingAgainDropsAddedColumnsAndEveryState)
{
    LogTable table;
    RecordingMessageSink messages;
    // The record is complete enough to pass checkLog, which the test needs before it marks the row
    // as succeeded.
    const std::string log = record({field("CALL", "AB1C"), field("QSO_DATE", "20230514"), field("TIME_ON", "1230"),
                                    field("FREQ", "14.074"), field("MODE", "SSB"), field("RST_SENT", "59")});
    adif::readText(table, log, messages);
    ASSERT_TRUE(checkLog(table, messages));
    // The extra column and the row's state stand for what work on a log leaves behind; a second
    // read of the same text must clear both.
    table.appendColumn("STATUS");
    table.setRowState(1, CellState::Succeeded);
    adif::readText(table, log, messages);
    EXPECT_EQ(columns(table), (Names{"CALL", "QSO_DATE", "TIME_ON", "FREQ", "MODE", "RST_SENT"}));
    for (int c = 0; c < table.columnCount(); ++c)
        EXPECT_EQ(table.state(1, c), CellState::Normal);
}

TEST(AdifReader, readsAHandWrittenCrlfFileWithAHeader)
{
    TemporaryFolder folder;
    // The header's two tags must give no columns, the type in <qso_date:8:d> must be ignored, and
    // the comment's 15 bytes include a <Jo> that is no tag. The second record has no comment and
    // gets an empty cell.
    const std::string path = folder.write(
        "log.adi", "ADIF export\r\n<adif_ver:5>3.1.4\r\n<programid:6>Logger\r\n<EOH>\r\n"
                   "<call:5>DL1AB <qso_date:8:d>20230514 <time_on:6>123015 <band:3>20m <mode:3>USB <rst_sent:3>599 "
                   "<comment:15>73 <Jo>: thanks <eor>\r\n"
                   "<CALL:4>G4XY <QSO_DATE:8>20230515 <TIME_ON:4>0815 <BAND:3>40M <MODE:2>CW <RST_SENT:3>579 <EOR>\r\n");
    LogTable table;
    RecordingMessageSink messages;
    ASSERT_EQ(openLog(table, path, messages), OpenLogOutcome::Loaded);
    EXPECT_EQ(columns(table), (Names{"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT"}));
    EXPECT_EQ(dataRows(table), (Rows{{"DL1AB", "20230514", "123015", "20m", "USB", "599", "73 <Jo>: thanks"},
                                     {"G4XY", "20230515", "0815", "40M", "CW", "579", ""}}));
    EXPECT_TRUE(messages.messages.empty());
}

// The file is read in blocks: marks, tags and values that straddle a block's
// end must read as if the file came in one piece.
class ReadsAcrossBlocks : public testing::TestWithParam<int> {};

// The parameter k moves the second record so that a 1 MiB border falls k bytes into it. Openings
// and ends of marks, tags and values thus all meet the border in one run or another.
TEST_P(ReadsAcrossBlocks, asIfTheFileCameInOnePiece)
{
    constexpr std::size_t Block = 1 << 20;
    // More than three blocks long, so one value also spans several whole blocks.
    const std::string first = record({field("CALL", "AB1C"), field("COMMENT", std::string(3 * Block, 'c'))});
    // Brings the text to k bytes before a multiple of Block. If the first record left 40 bytes
    // over, k = 5 would give a filler of 1048576 - 40 - 5 = 1048531 bytes, and the second record's
    // sixth byte would open the next block.
    std::string filler(Block - first.size() % Block - static_cast<std::size_t>(GetParam()), 'x');
    for (std::size_t i = 0; i < filler.size(); i += 1000)
        filler[i] = '\n'; // dropped line feeds shift every later offset
    const std::string text = first + filler + record({field("CALL", "CD2E"), field("MODE", "CW")}) + record({field("CALL", "EF3G")});
    TemporaryFolder folder;
    LogTable table;
    RecordingMessageSink messages;
    ASSERT_EQ(openLog(table, folder.write("big.adi", text), messages), OpenLogOutcome::Loaded);
    EXPECT_EQ(columns(table), (Names{"CALL", "COMMENT", "MODE"}));
    // The header and three records: the filler has no tag and no mark, so it becomes part of the
    // second record and makes no row or column.
    ASSERT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.text(1, 1).size(), 3 * Block);
    EXPECT_EQ(row(table, 2), (std::vector<std::string>{"CD2E", "", "CW"}));
    EXPECT_EQ(row(table, 3), (std::vector<std::string>{"EF3G", "", ""}));
}

// The block ends k bytes into the second record, for every k across it.
INSTANTIATE_TEST_SUITE_P(Offsets, ReadsAcrossBlocks, testing::Range(0, 34));

// A blank path is treated like a missing file: the caller gets no path and has nothing to open.
TEST(AdifReader, findsNoLogFileForAMissingOrBlankPath)
{
    EXPECT_EQ(logFilePath("/nonexistent/folder/log.adi"), std::nullopt);
    EXPECT_EQ(logFilePath("   "), std::nullopt);
    EXPECT_EQ(logFilePath(""), std::nullopt);
}

TEST(AdifReader, trimsThePathOfALoadRequest)
{
    TemporaryFolder folder;
    const std::string path = folder.write("log.adi", contact("AB1C"));
    const std::optional<std::string> file = logFilePath("  " + path + "\t\r\n");
    // An empty optional never equals a string, so this also stops the test before *file is used
    // without a value.
    ASSERT_EQ(file, path);
    LogTable table;
    RecordingMessageSink messages;
    EXPECT_EQ(openLog(table, *file, messages), OpenLogOutcome::Loaded);
    EXPECT_EQ(table.text(1, 0), "AB1C");
}

namespace {

// The path is also part of the expected message, so a relative one is completed in the test before
// use.
struct NotRegularCase {
    std::string what;
    std::string path; ///< in the temporary folder when relative
    bool fifo = false;
};

void PrintTo(const NotRegularCase &c, std::ostream *os)
{
    *os << c.what;
}

class RefusesWhatIsNoRegularFile : public testing::TestWithParam<NotRegularCase> {};

} // namespace

TEST_P(RefusesWhatIsNoRegularFile, withTheTableEmptyAndTheFlagKeptWithoutBlocking)
{
    TemporaryFolder folder;
    // Absolute paths name devices of the system and are used as they are; the path must not be
    // empty, as front() needs a first character.
    const std::string path = GetParam().path.front() == '/' ? GetParam().path : folder.path(GetParam().path);
    if (GetParam().fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    LogTable table;
    RecordingMessageSink messages;
    // Fills the table and opens the log, so that the checks below can tell an emptied table and a
    // kept flag from a table that was never used.
    adif::readText(table, contact("AB1C"), messages);

    // A read that blocks on the FIFO is freed by a writer, so that it fails
    // instead of hanging; one that holds /dev/zero fails at the limit.
    const tarvik::test::ScopedMemoryLimit limit(std::size_t{1} << 30);
    // Reads on another thread, so that this one can give up waiting after 10 seconds. The
    // references it captures stay valid because read.get() below waits for it.
    auto read = std::async(std::launch::async, [&] { return openLog(table, path, messages); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready && GetParam().fifo) {
        // Opening the write end lets a reader stuck in open go on, and closing it gives the reader
        // an end of file. O_NONBLOCK keeps this thread from getting stuck in turn.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "the read blocked";
        ::close(writer);
    }
    EXPECT_EQ(read.get(), OpenLogOutcome::FileError);
    // Exactly one message also shows that loading the good log beforehand reported nothing.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Stop);
    EXPECT_EQ(messages.messages[0].text, "Cannot read the file " + path + ":\nNot a regular file.");
    EXPECT_EQ(table.columnCount(), LogTable::InitialColumnCount);
    EXPECT_EQ(table.rowCount(), LogTable::InitialRowCount);
    EXPECT_EQ(table.text(1, 0), "");
    // A file error empties the table but leaves the flag alone, whereas a text without entries
    // closes the log.
    EXPECT_TRUE(table.isLogOpen());

    // A load request takes it for a missing file.
    EXPECT_EQ(logFilePath(path), std::nullopt);
}

// The folder case uses the temporary folder itself. /dev/null would read as an empty file, so it
// shows that the kind of file decides and not its content.
INSTANTIATE_TEST_SUITE_P(Kinds, RefusesWhatIsNoRegularFile,
                         testing::Values(NotRegularCase{"aFolder", "."}, NotRegularCase{"aFifo", "log.adi", true},
                                         NotRegularCase{"endlessZeros", "/dev/zero"},
                                         NotRegularCase{"theNullDevice", "/dev/null"}),
                         [](const testing::TestParamInfo<NotRegularCase> &info) { return info.param.what; });

namespace {

// The message names the record that was refused, counted from 1.
struct TooLargeCase {
    std::string what;
    // A function and not a string, because the cases are built when the tests are registered, and
    // all the large texts would then be in memory together.
    std::function<std::string()> text; ///< made when the case runs: some are large
    std::string message;               ///< empty: the log is read
};

void PrintTo(const TooLargeCase &c, std::ostream *os)
{
    *os << c.what;
}

class BoundsTheLog : public testing::TestWithParam<TooLargeCase> {};

/// A record of exactly `bytes` bytes, its <EOR> included.
std::string recordOfSize(std::size_t bytes)
{
    std::string text = "<CALL:4>AB1C <COMMENT:";
    const std::string tail = "> <EOR>";
    // The length is written in a field of 8 characters, filled up with spaces, so that the number
    // of its digits does not change the total. The fixed parts are 22 + 8 + 7 = 37 bytes: for
    // 67108864 bytes the value has 67108827. `bytes` must be at least 37, and the value's length
    // must not need more than 8 digits.
    const std::size_t value = bytes - text.size() - tail.size() - 8;
    text += std::to_string(value) + std::string(8 - std::to_string(value).size(), ' ') + ">"
        + std::string(value, 'x') + " <EOR>";
    return text;
}

/// One record naming `columns` fields, then `records` empty records.
std::string manyColumns(int columns, int records)
{
    std::string text;
    for (int c = 0; c < columns; ++c)
        text += "<F" + std::to_string(c) + ":1>x";
    // Closes the record with the names, so the text has records + 1 marks in all.
    text += "<EOR>";
    for (int r = 0; r < records; ++r)
        text += "<EOR>";
    return text;
}

} // namespace

TEST_P(BoundsTheLog, refusingWhatWouldNotFitWithTheRecordNamed)
{
    // Built before the limit below is set, so that making a large text is not what fails.
    const std::string text = GetParam().text();
    LogTable table;
    RecordingMessageSink messages;
    const tarvik::test::ScopedMemoryLimit limit(std::size_t{1} << 30);
    const OpenLogOutcome outcome = adif::readText(table, text, messages);
    // The cases at the edge that must still load share this test with the refused ones, so a limit
    // that is off by one in either direction shows up.
    if (GetParam().message.empty()) {
        EXPECT_EQ(outcome, OpenLogOutcome::Loaded);
        EXPECT_TRUE(messages.messages.empty());
        return;
    }
    EXPECT_EQ(outcome, OpenLogOutcome::FileError);
    EXPECT_EQ(messages.messages,
              (std::vector<UserMessage>{{GetParam().message, std::string(ApplicationTitle), MessageIcon::Stop}}));
    // A refusal must not leave the records read before the large one: the table is back at its
    // initial size with an empty first cell.
    EXPECT_EQ(table.rowCount(), LogTable::InitialRowCount);
    EXPECT_EQ(table.text(1, 0), "");
}

// The size cases come in pairs around MaxRecordBytes: the exact size loads and one byte more is
// refused. Text before the first record's end counts towards record 1, a header included. In the
// last case 302 records and the header make 303 rows of 5000 cells, or 1515000, far below the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, BoundsTheLog,
    testing::Values(
        TooLargeCase{"aRecordOfTheLargestSize", [] { return contact("K1AA") + recordOfSize(adif::MaxRecordBytes); },
                     ""},
        TooLargeCase{"aRecordOneByteLonger", [] { return contact("K1AA") + recordOfSize(adif::MaxRecordBytes + 1); },
                     "Record 2 is too large to open: it is longer than 64 MiB."},
        // Line feeds do not count: longer in the file, of the largest size as text.
        TooLargeCase{"aRecordOfTheLargestSizeWithLineFeedsBesides",
                     [] { return contact("K1AA") + std::string(3 << 20, '\n') + recordOfSize(adif::MaxRecordBytes); }, ""},
        TooLargeCase{"aThirdRecordOneByteTooLongBetweenLineFeeds",
                     [] {
                         // The line feeds around the records must not shift the count: the message
                         // has to name record 3.
                         return contact("K1AA") + contact("K2AA") + "\n\n" + recordOfSize(adif::MaxRecordBytes + 1) + "\n"
                              + contact("K3AA");
                     },
                     "Record 3 is too large to open: it is longer than 64 MiB."},
        TooLargeCase{"endlessTextWithoutAMark", [] { return std::string(adif::MaxRecordBytes + (3 << 20), '\0'); },
                     "Record 1 is too large to open: it is longer than 64 MiB."},
        TooLargeCase{"aHeaderLongerThanThatBeforeTheFirstRecord",
                     [] { return std::string(adif::MaxRecordBytes + 1, ' ') + "<EOH>" + contact("K1AA"); },
                     "Record 1 is too large to open: it is longer than 64 MiB."},
        // 5000 columns: 53687 rows and the header pass 2^28 cells. Refused
        // before the rows take memory, or this test would need gigabytes.
        TooLargeCase{"fiveThousandColumnsAndOneHundredThousandEmptyRecords", [] { return manyColumns(5000, 100000); },
                     "Record 53687 is too many to open: with it the table would pass 268435456 cells."},
        // Large enough to be counted through, with few records.
        TooLargeCase{"fiveThousandColumnsAndALongRecord",
                     [] { return manyColumns(5000, 300) + recordOfSize(2 << 20); }, ""}),
    [](const testing::TestParamInfo<TooLargeCase> &info) { return info.param.what; });

namespace {

// No expected table is given here: it comes from the plain reader in adifreference, to which the
// fast one is compared.
struct TrickyText {
    std::string what;
    std::string text;
};

void PrintTo(const TrickyText &c, std::ostream *os)
{
    *os << c.what;
}

// LATE first appears in the record right after those searched for names, so it must not become a
// column, however the text is cut into pieces.
std::string manyRecordsThenANewName()
{
    std::string text;
    for (int r = 0; r < adif::ColumnPassRecords; ++r)
        text += "<CALL:4>AB" + std::to_string(r % 10) + "C <EOR>\n";
    return text + "<CALL:4>ZZ9Z <LATE:4>late <EOR>\n";
}

class ReadsLikeThePlainRules : public testing::TestWithParam<TrickyText> {};

// The remaining options keep their defaults, so the read size and the number of pieces are all
// that varies between readings.
adif::ReadOptions readInPieces(std::size_t blockSize, int chunks)
{
    adif::ReadOptions options;
    options.blockSize = blockSize;
    options.chunks = chunks;
    return options;
}

// Every way of reading the text: reads of a few bytes, where every mark, tag
// and value straddles a read's end, and pieces read side by side, whose
// borders fall anywhere.
void expectEveryReadingGives(const std::string &text, const adifreference::PlainTable &expected)
{
    // With five numbers of pieces this makes 30 readings of a text. In reads of one byte every
    // mark and tag of two or more bytes is split; in the largest the short texts arrive whole.
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                    std::size_t{1} << 20}) {
        for (const int chunks : {1, 2, 3, 5, 16}) {
            LogTable table;
            RecordingMessageSink messages;
            // The outcome is not checked, because texts made at random may hold no entry; the
            // table alone must agree.
            adif::readText(table, text, messages, readInPieces(block, chunks));
            // Names the combination, as one that fails alone points to a border between reads or
            // pieces.
            EXPECT_EQ(adifreference::tableOf(table), expected) << "reads of " << block << " bytes, " << chunks << " pieces";
        }
    }
}

} // namespace

TEST_P(ReadsLikeThePlainRules, whateverTheReadSizesAndPieces)
{
    const adifreference::PlainTable expected = adifreference::plainTable(GetParam().text);
    // Keeps a case from passing for nothing: if both readers found no rows, they would agree
    // without having tested the rule.
    ASSERT_FALSE(expected.rows.empty());
    expectEveryReadingGives(GetParam().text, expected);
}

// Many of the texts carry a second record, so that a value or mark taken too long or too short
// also spoils what follows. In <CALL:10>AB<EOR>CDEF the mark wins over the length, and CDEF must
// land in the next record without becoming a value.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadsLikeThePlainRules,
    testing::Values(
        TrickyText{"lineFeedsInsideTagsValuesAndMarks",
                   "<CA\nLL:4>AB\n1C <E\nO\nR>\n<CALL\n:\n3>X\nYZ <MODE:2>C\nW<e\nor><CALL:4>CD2E<\n\n\nEOR\n>"},
        TrickyText{"aLineFeedInsideAValueOnly", "<CALL:4>AB\n1C <MODE:2>CW <EOR><CALL:4>CD2E\n <EOR>"},
        TrickyText{"aValueFollowedByLineFeedsThenATag", "<CALL:4>AB1C\n\n<MODE:2>CW\n<EOR>\n<CALL:4>CD2E\r\n<EOR>\r\n"},
        TrickyText{"anEorInsideAValueEndsTheRecord", "<CALL:10>AB<EOR>CDEF <MODE:2>CW <EOR><CALL:3>XYZ<EOR>"},
        TrickyText{"aLessThanInsideAValue", "<COMMENT:9>a<b>c <d>e <CALL:4>AB1C <EOR><COMMENT:3><x><EOR>"},
        TrickyText{"lengthsWithTypesSignsBlanksAndNoDigits",
                   "<CALL:4:S>AB1C <FREQ: +5>14.07 <MODE:-3>CW <NAME:>x <QTH:0>y <GRID:0004>JO62 <RST:99999999999>59<EOR>"},
        TrickyText{"lengthsCountedInCharactersOfUtf8",
                   "<NAME:4>J\xC3\xB6rg <QTH:6>Z\xC3\xBCrich<CALL:4>AB1C <COMMENT:2>\xE2\x82\xAC\xE2\x82\xAC\n <EOR>"},
        TrickyText{"aHeaderThenAnEohAfterTheFirstRecord",
                   "Log\n<PROGRAMID:3>abc <EOH>\n<CALL:4>AB1C <EOR> <EOH> <CALL:4>CD2E <EOH:2>xy <EOR>"},
        TrickyText{"textBeforeTheFirstRecordWithoutAHeader", "Log by me <ADIF_VER:5>3.1.4 <CALL:4>AB1C <EOR>"},
        TrickyText{"aTrailingRecordWithoutItsEor", "<CALL:4>AB1C <EOR>\n<CALL:4>CD2E <MODE:2>CW\n"},
        TrickyText{"trailingWhiteSpaceIsNoRecord", "<CALL:4>AB1C <EOR>\r\n \t\n\f\v"},
        TrickyText{"theFirstTagOfANameInAnyCaseGivesTheCell",
                   "<call:4>AB1C <CALL:4>ZZ9Z <Mode:0> <MODE:2>CW <EOR><Call:4>CD2E<EOR>"},
        TrickyText{"aLengthPastTheRecordsEnd", "<CALL:99>AB1C <EOR><CALL:4>CD2E<MODE:200>CW"},
        TrickyText{"namesAfterTheFirstThreeHundredRecordsAreNoColumns", manyRecordsThenANewName()},
        TrickyText{"emptyNamesMarksAsNamesAndStrayBrackets",
                   "<:4>ABCD <EOR:3>xyz <CALL:4>AB1C <EOH> >< <> <:> <EOR><CALL:2>CD<EOR"},
        TrickyText{"aLessThanInsideANameOrALength", "<CA<LL:4>AB1C <MODE:<2>CW <EOR><CALL:4>CD2E<EOR>"},
        TrickyText{"anUnclosedTagAtTheEnd", "<CALL:4>AB1C <EOR><CALL:4"},
        TrickyText{"aLongValueAndNulBytes",
                   "<CALL:4>AB1C <COMMENT:300>" + std::string(300, 'c') + " <NOTES:3>a\0b<EOR>" + std::string("\0<CALL:1>\0<EOR>", 15)}),
    [](const testing::TestParamInfo<TrickyText> &info) { return info.param.what; });

// Texts made at random of the pieces that matter to the rules, each read in
// every way: what a fixed list of cases would not think of.
TEST(ReadsLikeThePlainRules, textsMadeOfMarksTagsLineFeedsAndBrackets)
{
    // Marks come whole, in lower case, split by a line feed and as the halves <E and OR>, which
    // form a mark when they happen to meet. The lengths often do not fit the text that follows, so
    // values run over tags and marks.
    const std::vector<std::string> pieces{"<CALL:4>", "AB1C", "<MODE:2>", "CW", "<EOR>", "<eor>", "<EOH>", "\n",
                                          "\n\n", " ", "\r\n", "<", ">", ":", "<E\nOR>", "<E", "OR>", "\xC3\xB6",
                                          "<NAME:3>", "<COMMENT:12>", "xyz", "<QSO_DATE:8:D>", "20230101", "<:0>", "<X:>",
                                          "<call:1>", "Z", "<CALL\n:3>"};
    // The fixed seed gives the same texts in every run. The generator's numbers are set by the
    // standard and are used through % here, since the results of the library's distributions may
    // differ between implementations.
    std::mt19937 random(20270104);
    for (int round = 0; round < 150; ++round) {
        std::string text;
        // From 5 to 64 pieces, long enough for several records.
        const int count = 5 + static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % pieces.size()];
        // Adds the text to the report of a failure in this round, which otherwise would name just
        // the read size and the pieces.
        SCOPED_TRACE(testing::PrintToString(text));
        expectEveryReadingGives(text, adifreference::plainTable(text));
        // Stops at the first text that fails; the other rounds would bury it under up to 30
        // reports each.
        if (HasFailure())
            return;
    }
}

TEST(ReadsLikeThePlainRules, aFileReadInPiecesSideBySide)
{
    // Over 2 MiB: read by more than one thread.
    std::string text = "header <EOH>\r\n";
    // The fields vary with different periods, so records differ in length and content and a piece
    // joined in the wrong order shows. Record 0 has mode SSB, an empty comment and a mark split by
    // a line feed; record 1 has CW, the comment b and a whole mark. The call is always 5 bytes, as
    // its number runs from 100 to 999.
    for (int r = 0; r < 40000; ++r)
        text += "<CALL:5>AB" + std::to_string(100 + r % 900) + " <MODE:" + (r % 7 ? "2>CW" : "3>SSB") + " <COMMENT:"
              + std::to_string(r % 40) + ">" + std::string(static_cast<std::size_t>(r % 40), static_cast<char>('a' + r % 26))
              + (r % 5 ? " <EOR>\r\n" : " <E\nOR>\n");
    TemporaryFolder folder;
    const std::string path = folder.write("pieces.adi", text);
    const adifreference::PlainTable expected = adifreference::plainTable(text);
    // Checks the plain reader too: a record lost by both readers would otherwise go unnoticed.
    ASSERT_EQ(expected.rows.size(), 40000u);
    // Guards the size that the test depends on, should the records above be made shorter.
    ASSERT_GT(text.size(), std::size_t{2} << 20);
    // Reads of 512 bytes place many read ends within each of the pieces as well.
    for (const int chunks : {1, 4, 33}) {
        LogTable table;
        RecordingMessageSink messages;
        ASSERT_EQ(adif::openLog(table, path, messages, readInPieces(512, chunks)), OpenLogOutcome::Loaded);
        EXPECT_EQ(adifreference::tableOf(table), expected) << chunks << " pieces";
    }
}

// A log longer than firstRecordCount hands its first records to a callback as a builder, and the
// full table follows when the read returns. What was handed over early must equal the start of the
// final table.
TEST(AdifReader, handsOverTheFirstRecordsOfALargerLogBeforeTheRest)
{
    std::string text = "header <EOH>\n";
    for (int r = 0; r < 50; ++r)
        text += contact("DL" + std::to_string(10 + r));
    for (const int chunks : {1, 3}) {
        adif::ReadOptions options;
        options.chunks = chunks;
        options.firstRecordCount = 20;
        std::vector<std::vector<std::string>> first;
        // The callback takes over the builder and makes a table of its own. That table ends with
        // the call, so its rows are copied out as strings for the comparison after the read.
        options.firstRecords = [&](LogTable::Builder &&builder) {
            LogTable early;
            early.assign(std::move(builder));
            first = adifreference::tableOf(early).rows;
            EXPECT_EQ(adifreference::tableOf(early).names, columns(early));
        };
        LogTable table;
        RecordingMessageSink messages;
        ASSERT_EQ(adif::readText(table, text, messages, options), OpenLogOutcome::Loaded);
        const std::vector<std::vector<std::string>> rows = adifreference::tableOf(table).rows;
        // Checked before the comparison, so that a callback that was never called is reported as
        // such.
        ASSERT_EQ(first.size(), 20u);
        EXPECT_EQ(first, std::vector<std::vector<std::string>>(rows.begin(), rows.begin() + 20));
    }
    // Not for a log no longer than that, nor for one that is refused.
    adif::ReadOptions options;
    // The log has exactly 50 records, so nothing would be left to come after the first ones and
    // the callback must not run.
    options.firstRecordCount = 50;
    int calls = 0;
    options.firstRecords = [&](LogTable::Builder &&) { ++calls; };
    LogTable table;
    RecordingMessageSink messages;
    adif::readText(table, text, messages, options);
    // Here the log is longer than the first part, but its second record is too large. The first
    // record must not be handed over, as the log is refused as a whole.
    options.firstRecordCount = 1;
    adif::readText(table, contact("K1AA") + std::string(adif::MaxRecordBytes + 1, 'x') + "<EOR>", messages, options);
    // One counter serves both reads, as neither may call.
    EXPECT_EQ(calls, 0);
}
