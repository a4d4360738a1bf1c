// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "core/adifreader.h"
#include "core/logfile.h"

#include <gtest/gtest.h>

using namespace adiftest;

TEST(LogFile, writesAHeaderAndEveryColumnOfEveryRowExactly)
{
    LogTable table;
    fill(table, {"CALL", " MODE ", "STATUS", "MY FIELD", ""}, {{"DL1ABC", "SSB", "OK", " x ", "é"}, {"F5XYZ", "", "", "", ""}});
    EXPECT_EQ(logFileText(table, "1.1.0.1", "20270104 151000"),
              "ADIF log written by Tarvik\r\n"
              "<ADIF_VER:5>3.1.4 <PROGRAMID:6>Tarvik <PROGRAMVERSION:7>1.1.0.1 "
              "<CREATED_TIMESTAMP:15>20270104 151000 <EOH>\r\n"
              "<CALL:6>DL1ABC <MODE:3>SSB <STATUS:2>OK <MY_FIELD:3> x  <COLUMN_5:2>é <EOR>\r\n"
              "<CALL:5>F5XYZ <MODE:0> <STATUS:0> <MY_FIELD:0> <COLUMN_5:0> <EOR>\r\n");
}

TEST(LogFile, readsBackAsTheSameTableSoThatAnUploadCanBeResumed)
{
    LogTable table;
    fill(table, {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "RST_SENT", "COMMENT", "STATUS"},
         {{"DL1ABC", "20240315", "1230", "20M", "SSB", "59", "tnx <3 fer QSO", "OK"},
          {"F5XYZ", "20240315", "1300", "40M", "CW", "599", "", "ERROR"},
          {"G4AAA", "20240316", "0800", "2M", "FM", "59", "", ""}});
    std::vector<std::string> pieces;
    ASSERT_TRUE(writeLogFile(table, "1.1.0.1", "20270104 151000", [&](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
    }));
    std::string text;
    for (const std::string &piece : pieces)
        text += piece;
    EXPECT_EQ(text, logFileText(table, "1.1.0.1", "20270104 151000"));

    LogTable back;
    RecordingMessageSink messages;
    ASSERT_EQ(adif::readText(back, text, messages), OpenLogOutcome::Loaded);
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_EQ(back.rowCount(), table.rowCount());
    ASSERT_EQ(back.columnCount(), table.columnCount());
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            EXPECT_EQ(back.text(r, c), table.text(r, c)) << r << "," << c;
}

TEST(LogFile, stopsWhenAPieceCannotBeWritten)
{
    LogTable table;
    std::vector<std::vector<std::string>> rows(20000, {"DL1ABC", std::string(100, 'x')});
    fill(table, {"CALL", "COMMENT"}, rows);
    int calls = 0;
    EXPECT_FALSE(writeLogFile(table, "1", "20270104 151000", [&](std::string_view piece) {
        EXPECT_GE(piece.size(), std::size_t(1) << 20);
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}
