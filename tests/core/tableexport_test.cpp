// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adifreader.h"
#include "adiftesting.h"
#include "core/tableexport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace adiftest;
using Names = std::vector<std::string>;

namespace {

// contactRow() gives its values in this order, so both have to change together. STATUS selects
// rows for a group and is not written to the record.
const Names Header{"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT", "STATUS"};

// The status is the second argument but the last cell, to match its place in Header.
std::vector<std::string> contactRow(const std::string &call, const std::string &status, const std::string &comment = "")
{
    return {call, "20230514", "1230", "20M", "SSB", "59", comment, status};
}

// Filling alone leaves the log closed, and an export from a closed log ends with the "Nothing to
// save" message. Tests that expect records therefore need this second step.
void openTable(LogTable &table, const Names &header, const std::vector<std::vector<std::string>> &rows)
{
    fill(table, header, rows);
    table.setLogOpen(true);
}

// Builds the record expected for a contactRow() with the same call and comment. The COMMENT field
// is present even when empty, because Header has that column.
std::string line(const std::string &call, const std::string &comment = "")
{
    return field("CALL", call) + " " + field("QSO_DATE", "20230514") + " " + field("TIME_ON", "1230") + " "
        + field("BAND", "20M") + " " + field("MODE", "SSB") + " " + field("RST_SENT", "59") + " " + field("COMMENT", comment)
        + " <EOR>\r\n";
}

const UserMessage NothingToSave{"Nothing to save", "Error", MessageIcon::Stop};

} // namespace

// The expected text is spelled out instead of built with line(), so a mistake in that helper
// cannot hide here. Cells are trimmed before they are counted: " N0CALL " is written with length
// 6.
TEST(TableExport, writesTheRecordFormatByteForByte)
{
    LogTable table;
    openTable(table, Header, {{" N0CALL ", "20230514", "1230", "20M", "SSB", " 59 ", "", ""}});
    EXPECT_EQ(exportRecord(table, 1), "<CALL:6>N0CALL <QSO_DATE:8>20230514 <TIME_ON:4>1230 <BAND:3>20M <MODE:3>SSB "
                                      "<RST_SENT:2>59 <COMMENT:0> <EOR>\r\n");
}

TEST(TableExport, endsTheRecordAfterTheReportWithoutACommentColumnAndCountsBytes)
{
    LogTable table;
    // QSLMSG supplies the COMMENT field, and of the two CALL columns the right one wins, giving
    // NEW. The message has 5 letters but 7 bytes in UTF-8, and the length counts bytes. The
    // literal is split before "e" because that letter would otherwise be read as part of the hex
    // escape.
    openTable(table, {"QSLMSG", "CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "STATUS", "CALL"},
              {{"Gr\xC3\xBC\xC3\x9F" "e", "OLD", "20230514", "1230", "20M", "CW", "599", "", "NEW"}});
    EXPECT_EQ(exportRecord(table, 1), "<CALL:3>NEW <QSO_DATE:8>20230514 <TIME_ON:4>1230 <BAND:3>20M <MODE:2>CW "
                                      "<RST_SENT:3>599 <COMMENT:7>Gr\xC3\xBC\xC3\x9F" "e <EOR>\r\n");
    // With no comment column left the field disappears entirely, unlike an empty comment cell,
    // which is written as <COMMENT:0>.
    table.removeColumn(0);
    EXPECT_EQ(exportRecord(table, 1), "<CALL:3>NEW <QSO_DATE:8>20230514 <TIME_ON:4>1230 <BAND:3>20M <MODE:2>CW "
                                      "<RST_SENT:3>599 <EOR>\r\n");
}

struct GroupCase {
    ExportGroup group;
    std::vector<std::string> calls; // exported, in order
};

// GoogleTest calls this to describe a failing case; the list of calls is enough to tell the groups
// apart.
void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << testing::PrintToString(c.calls);
}

class ExportGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(ExportGroups, takeOnlyTheRowsOfTheirStatus)
{
    LogTable table;
    // The status must match exactly: "OK " with a blank and "ok" in lower case end up in none of
    // the three groups. An empty status, UNDELIVERED and INVALID all count as undelivered.
    openTable(table, Header,
              {contactRow("A1A", "OK"), contactRow("B2B", "ERROR"), contactRow("C3C", ""),
               contactRow("D4D", "UNDELIVERED"), contactRow("E5E", "INVALID"), contactRow("F6F", "OK "),
               contactRow("G7G", "ok"), contactRow("H8H", "OK")});
    RecordingMessageSink messages;
    const std::optional<std::string> text = exportText(table, GetParam().group, messages);
    std::string expected;
    for (const std::string &call : GetParam().calls)
        expected += line(call);
    // Stops the test before the optional is dereferenced without a value.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected);
    EXPECT_TRUE(messages.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(ByStatus, ExportGroups,
                         testing::Values(GroupCase{ExportGroup::Succeeded, {"A1A", "H8H"}},
                                         GroupCase{ExportGroup::Failed, {"B2B"}},
                                         GroupCase{ExportGroup::Undelivered, {"C3C", "D4D", "E5E"}}));

TEST(TableExport, saysNothingToSaveForAnEmptyGroupATableWithoutRowsOrNoLog)
{
    RecordingMessageSink messages;
    LogTable neverSent;
    openTable(neverSent, Header, {contactRow("A1A", ""), contactRow("B2B", "")});
    EXPECT_FALSE(exportText(neverSent, ExportGroup::Succeeded, messages));
    EXPECT_FALSE(exportText(neverSent, ExportGroup::Failed, messages));
    // This is the one call of the five that finds rows. It adds no message, which is why four are
    // expected at the end.
    EXPECT_TRUE(exportText(neverSent, ExportGroup::Undelivered, messages));
    LogTable headerOnly;
    openTable(headerOnly, Header, {});
    EXPECT_FALSE(exportText(headerOnly, ExportGroup::Undelivered, messages));
    // The row would qualify as undelivered, so only the log not being open can cause the refusal.
    LogTable closed;
    fill(closed, Header, {contactRow("A1A", "")});
    EXPECT_FALSE(exportText(closed, ExportGroup::Undelivered, messages));
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>(4, NothingToSave)));
}

class ExportColumns : public testing::TestWithParam<std::string> {};

TEST_P(ExportColumns, nameTheFirstMissingRequiredOne)
{
    Names header = Header;
    // Renaming the header, for example to "xCALL", removes one required name and keeps the
    // position of every other column.
    std::replace(header.begin(), header.end(), GetParam(), std::string("x") + GetParam());
    LogTable table;
    openTable(table, header, {contactRow("A1A", "")});
    // A selection is set first so that the last check can show that a refused export clears it.
    table.setSelection({1, 1, 1, 1});
    RecordingMessageSink messages;
    EXPECT_FALSE(exportText(table, ExportGroup::Undelivered, messages));
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{{"\"" + GetParam() + "\" area is empty", "Error",
                                                            MessageIcon::Stop}}));
    EXPECT_TRUE(table.selection().isEmpty());
}

// COMMENT is not in this list because a record can be written without it.
INSTANTIATE_TEST_SUITE_P(Required, ExportColumns,
                         testing::Values("CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "STATUS"));

TEST(TableExport, aLowerCaseHeaderIsNoColumn)
{
    Names header = Header;
    header[0] = "call";
    LogTable table;
    openTable(table, header, {contactRow("A1A", "")});
    RecordingMessageSink messages;
    EXPECT_FALSE(exportText(table, ExportGroup::Undelivered, messages));
    EXPECT_EQ(messages.messages.at(0).text, "\"CALL\" area is empty");
}

TEST(TableExport, appendsToTheFileAndNeverTruncatesIt)
{
    TemporaryFolder folder;
    const std::string path = folder.write("sent.adi", "existing line\r\n");
    LogTable table;
    openTable(table, Header, {contactRow("A1A", "OK", "tnx")});
    RecordingMessageSink messages;
    // The path comes from a callback, which stands in for the save dialog. Saving twice shows that
    // the second call adds its record after the first and keeps the line that was there before.
    saveGroup(table, ExportGroup::Succeeded, [&] { return path; }, messages);
    saveGroup(table, ExportGroup::Succeeded, [&] { return path; }, messages);
    EXPECT_EQ(TemporaryFolder::read(path), "existing line\r\n" + line("A1A", "tnx") + line("A1A", "tnx"));
    const UserMessage saved{"All succeeded Kardos Saved to: " + path, "SAVE LOG", MessageIcon::Information};
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{saved, saved}));
}

TEST(TableExport, namesEachGroupInItsSuccessMessage)
{
    TemporaryFolder folder;
    RecordingMessageSink messages;
    // Neither file has been written before, so appending must also be able to create one.
    appendExport(folder.path("a.adi"), "x", ExportGroup::Failed, messages);
    appendExport(folder.path("b.adi"), "x", ExportGroup::Undelivered, messages);
    EXPECT_EQ(messages.messages.at(0).text, "All failed Kardos Saved to: " + folder.path("a.adi"));
    EXPECT_EQ(messages.messages.at(1).text, "All undelivered Kardos Saved to: " + folder.path("b.adi"));
}

TEST(TableExport, writesNothingWhenTheDialogIsCancelled)
{
    TemporaryFolder folder;
    LogTable table;
    openTable(table, Header, {contactRow("A1A", "")});
    RecordingMessageSink messages;
    bool asked = false;
    // An empty path means the dialog was cancelled, which ends without any message. The flag
    // proves that the dialog was reached and that the silence has no other cause.
    saveGroup(table, ExportGroup::Undelivered, [&] { asked = true; return std::string(); }, messages);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(messages.messages.empty());
    // No row has the status OK, so the group must be found empty before a path is asked for.
    // Calling the callback at all fails the test.
    saveGroup(table, ExportGroup::Succeeded, [&] { ADD_FAILURE() << "no dialog without rows"; return std::string(); },
              messages);
    EXPECT_EQ(messages.messages, (std::vector<UserMessage>{NothingToSave}));
}

TEST(TableExport, reportsAFileThatCannotBeWritten)
{
    TemporaryFolder folder;
    RecordingMessageSink messages;
    // The parent folder does not exist, and appending does not create it.
    EXPECT_FALSE(appendExport(folder.path("missing/folder/x.adi"), "x", ExportGroup::Failed, messages));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, "Error");
    // Only the system's reason is searched for, so the wording around it may change.
    EXPECT_NE(messages.messages[0].text.find("No such file or directory"), std::string::npos);
}

TEST(TableExport, readsBackThroughTheReaderAsTheExportedFields)
{
    LogTable table;
    // The columns are out of record order on purpose, and FREQ is one the export does not write.
    // Reading back must give the record's order, with QSLMSG returned as COMMENT at the end and
    // FREQ and STATUS gone. The comment "a <b:3> c" looks like it holds a field, but its written
    // length of 9 makes the reader take it as plain text.
    openTable(table, {"QSLMSG", "CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "FREQ", "STATUS"},
              {{"a <b:3> c", "A1A", "20230514", "1230", "20M", "SSB", " 59", "14.2", "OK"},
               {"Jos\xC3\xA9", "B2B", "20230515", "0815", "40M", "CW", "599", "7.0", "OK"},
               {"", "C3C", "20230516", "2359", "2M", "FM", "59", "145.5", "ERROR"}});
    TemporaryFolder folder;
    RecordingMessageSink messages;
    saveGroup(table, ExportGroup::Succeeded, [&] { return folder.path("ok.adi"); }, messages);
    LogTable back;
    // The checks below read the loaded table, so they make sense only after a successful load.
    ASSERT_EQ(openLog(back, folder.path("ok.adi"), messages), OpenLogOutcome::Loaded);
    EXPECT_EQ(columns(back), (Names{"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT"}));
    // The header and the two OK rows make three; C3C has the status ERROR and was not exported.
    ASSERT_EQ(back.rowCount(), 3);
    EXPECT_EQ(row(back, 1), (std::vector<std::string>{"A1A", "20230514", "1230", "20M", "SSB", "59", "a <b:3> c"}));
    EXPECT_EQ(row(back, 2), (std::vector<std::string>{"B2B", "20230515", "0815", "40M", "CW", "599", "Jos\xC3\xA9"}));
}
