// SPDX-License-Identifier: GPL-3.0-or-later
#include "adiftesting.h"
#include "commands.h"
#include "jsonwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace adiftest;

namespace {

// The -1 matches neither exit status the tests expect, 0 or 2.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tarvik-cli in-process with both streams captured.
ToolRun runTool(const std::vector<std::string> &args)
{
    char *outBuffer = nullptr;
    char *errBuffer = nullptr;
    std::size_t outSize = 0;
    std::size_t errSize = 0;
    CliStreams io{open_memstream(&outBuffer, &outSize), open_memstream(&errBuffer, &errSize)};
    ToolRun run;
    run.status = runCli(args, io);
    // The buffers and sizes are sure to be up to date only after a flush or close, so both streams
    // are closed before the text is copied. The buffers come from malloc and are freed below.
    std::fclose(io.out);
    std::fclose(io.err);
    run.out.assign(outBuffer, outSize);
    run.err.assign(errBuffer, errSize);
    std::free(outBuffer);
    std::free(errBuffer);
    return run;
}

// Reads back a JSON string written by JsonWriter: every \u00XX is one byte.
std::string unquote(const std::string &json)
{
    std::string bytes;
    // The bounds leave out the opening and closing quotes.
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        if (json[i] != '\\') {
            bytes += json[i];
            continue;
        }
        const char e = json[++i];
        switch (e) {
        case 'u':
            EXPECT_EQ(json.substr(i + 1, 2), "00");
            bytes += static_cast<char>(std::stoi(json.substr(i + 3, 2), nullptr, 16));
            i += 4;
            break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        // Covers the escapes that stand for themselves, such as the quote and the backslash.
        default: bytes += e; break;
        }
    }
    return bytes;
}

// The first newline must also be the last character: "a\n" passes, while "a\nb\n", "a" and an
// empty text do not.
bool isOneLine(const std::string &text)
{
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

} // namespace

// Sends all 256 byte values through the writer and back. The range test works whether char is
// signed or not: a raw byte from 0x80 up is either negative or above 0x7F.
TEST(JsonWriter, writesEveryByteAsAsciiThatMapsBackToIt)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string json = JsonWriter::quoted(all);
    for (const char c : json)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7F) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
    EXPECT_EQ(unquote(json), all);
    // The round trip would accept other spellings of the same bytes, so this pins the exact one:
    // upper-case hex digits, and short escapes for the quote and the backslash.
    EXPECT_EQ(JsonWriter::quoted("\x80\xFF\"\\\x1F"), R"("\u0080\u00FF\"\\\u001F")");
}

TEST(TarvikCli, checkPrintsTheCheckedTableAsOneJsonObject)
{
    TemporaryFolder folder;
    // The first record holds values that checking rewrites: the date loses its time part, USB
    // becomes SSB, and 14,074 yields the band 20M in a column that neither record has. Its call
    // and comment test the escaping. The second record lacks most fields and holds values that
    // fail.
    const std::string file = folder.write(
        "log.adi", "<PROGRAMID:6>Logger<EOH>\r\n"
                       + record({field("CALL", "F5\xC9T"), field("QSO_DATE", "20230514120000"), field("TIME_ON", "1230"),
                                 field("FREQ", "14,074"), field("MODE", "USB"), field("RST_SENT", "59"),
                                 field("COMMENT", "say \"hi\"\t\\ \x01")})
                       + "\r\n" + record({field("CALL", "X"), field("TIME_ON", "2460"), field("MODE", "ft8")}) + "\r\n");
    const ToolRun run = runTool({"check", file});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Each string in states has one letter per column, in column order. FREQ, the fourth, is N in
    // both rows, even where it is empty, so it is missing from invalidCells. The other seven
    // columns each fail once in the second row, where ft8 is listed in its upper-case form.
    EXPECT_EQ(run.out,
              R"({"columns": ["CALL", "QSO_DATE", "TIME_ON", "FREQ", "MODE", "RST_SENT", "COMMENT", "BAND"], )"
              R"("rows": [["F5\u00C9T", "20230514", "1230", "14,074", "SSB", "59", "say \"hi\"\t\\ \u0001", "20M"], )"
              R"(["X", "", "2460", "", "FT8", "", "", ""]], )"
              R"("states": ["VVVNVVVV", "IIINIIII"], "logOpen": true, "messages": [], )"
              R"("summary": {"rowsChecked": 2, "validRows": 1, "invalidRows": 1, "invalidCells": [)"
              R"({"column": "CALL", "value": "X", "rows": 1}, {"column": "QSO_DATE", "value": "", "rows": 1}, )"
              R"({"column": "TIME_ON", "value": "2460", "rows": 1}, {"column": "MODE", "value": "FT8", "rows": 1}, )"
              R"({"column": "RST_SENT", "value": "", "rows": 1}, {"column": "COMMENT", "value": "", "rows": 1}, )"
              R"({"column": "BAND", "value": "", "rows": 1}], )"
              R"("text": "Checked 2 rows: 1 valid, 1 invalid. CALL X: 1 row; QSO_DATE (empty): 1 row; )"
              R"(TIME_ON 2460: 1 row; MODE FT8: 1 row; RST_SENT (empty): 1 row; COMMENT (empty): 1 row; )"
              R"(BAND (empty): 1 row"}})"
              "\n");
}

TEST(TarvikCli, checkSummarisesALogOfManyRowsMostFrequentFirst)
{
    TemporaryFolder folder;
    std::string log;
    // The other fields are the same in each record and pass the check, so only the band and the
    // mode decide whether a row is valid.
    const auto contact = [](const char *band, const char *mode) {
        return record({field("CALL", "DL1ABC"), field("QSO_DATE", "20240315"), field("TIME_ON", "1230"), field("BAND", band),
                       field("MODE", mode), field("RST_SENT", "59")}) + "\n";
    };
    // Gives 1200 rows with a bad mode, 3 with a bad band and 1 valid row: 1204 checked, 1203
    // invalid.
    for (int i = 0; i < 1200; ++i)
        log += contact("20m", "ft8");
    for (int i = 0; i < 3; ++i)
        log += contact("??", "usb");
    log += contact("40m", "SSB");
    const ToolRun run = runTool({"check", folder.write("log.adi", log)});
    EXPECT_EQ(run.status, 0);
    // The counts are plain numbers in the JSON fields but have a thousands separator in the text.
    // On a mismatch, only the part from the summary on is printed, not the 1204 rows before it.
    EXPECT_NE(run.out.find(R"("summary": {"rowsChecked": 1204, "validRows": 1, "invalidRows": 1203, "invalidCells": [)"
                           R"({"column": "MODE", "value": "FT8", "rows": 1200}, {"column": "BAND", "value": "??", "rows": 3}], )"
                           R"("text": "Checked 1,204 rows: 1 valid, 1,203 invalid. MODE FT8: 1,200 rows; BAND ??: 3 rows"})"),
              std::string::npos)
        << run.out.substr(run.out.find("\"summary\""));
}

// Shows what table leaves out: USB stays as written, both states are N, and there is no summary.
// Problems with the log's content are messages in the JSON on standard output, and the exit status
// stays 0.
TEST(TarvikCli, tableReadsWithoutCheckingAndReportsMessagesAsOutput)
{
    TemporaryFolder folder;
    const std::string log = folder.write("log.adi", record({field("CALL", "AB1C"), field("MODE", "USB")}));
    ToolRun run = runTool({"table", log});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, R"({"columns": ["CALL", "MODE"], "rows": [["AB1C", "USB"]], "states": ["NN"], )"
                       R"("logOpen": true, "messages": []})"
                       "\n");
    // The same log has no QSO_DATE column, which check reports as a message.
    run = runTool({"check", log});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(R"("messages": [{"caption": "Error", "text": "\"QSO_DATE\" area is empty"}])"),
              std::string::npos)
        << run.out;

    // A file without tags opens no log, so check gives two messages: one that no entries were
    // found and one that a log must be opened first.
    const std::string empty = folder.write("empty.adi", "no tags here\r\n");
    run = runTool({"check", empty});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, R"({"columns": [], "rows": [], "states": [], "logOpen": false, "messages": [)"
                       R"({"caption": "Tarvik", "text": "No valid entries found"}, )"
                       R"({"caption": "Error", "text": "Please open ADIF log first."}]})"
                       "\n");
}

// The parameter is the argument list of one faulty call.
class UsageErrors : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageErrors, exitWithTwoAndOneLineOnStandardError)
{
    TemporaryFolder folder;
    std::vector<std::string> args = GetParam();
    // The temporary folder's path is known only when the test runs, not when the parameter lists
    // are built, so DIR stands in for it until here.
    for (std::string &arg : args) {
        if (arg == "DIR")
            arg = folder.path("");
    }
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(isOneLine(run.err)) << run.err;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(run.err.rfind("tarvik-cli: ", 0), 0u) << run.err;
}

// In order: no command, an unknown command, no file, two files, an unknown option, a file that
// does not exist, and a folder given as the file.
INSTANTIATE_TEST_SUITE_P(Arguments, UsageErrors,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"upload-all"},
                                         std::vector<std::string>{"table"},
                                         std::vector<std::string>{"check", "a.adi", "b.adi"},
                                         std::vector<std::string>{"check", "--strict", "a.adi"},
                                         std::vector<std::string>{"table", "/nonexistent/log.adi"},
                                         std::vector<std::string>{"check", "DIR"}));

// Help that was asked for is a success: status 0 and the text on standard output, in contrast to
// the usage errors above.
TEST(TarvikCli, helpDocumentsEveryCommand)
{
    ToolRun run = runTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("table FILE"), std::string::npos);
    EXPECT_NE(run.out.find("check FILE"), std::string::npos);
    run = runTool({"check", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: tarvik-cli check FILE\n", 0), 0u);
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
}

// The name has to be relative, because a full path would begin with a slash and not look like an
// option. That is why the test moves into the folder.
TEST(TarvikCli, takesAFileNamedLikeAnOptionAfterTwoDashes)
{
    TemporaryFolder folder;
    folder.write("-log.adi", record({field("CALL", "AB1C")}));
    const std::string relative = "-log.adi";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path(""));
    const ToolRun run = runTool({"table", "--", relative});
    // The tool runs inside the test process, so the change of folder would otherwise carry over to
    // later tests.
    std::filesystem::current_path(previous);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("rows": [["AB1C"]])"), std::string::npos);
}
