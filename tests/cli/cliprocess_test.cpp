// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli as a process: files that are not what they seem, read under an
// address-space limit so that a regression fails instead of taking the
// machine's memory, and texts written to a terminal.
#include "adiftesting.h"
#include "httpreplies.h"
#include "memorylimit.h"
#include "scriptedpeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace adiftest;

namespace {

// Which fields runCli fills depends on how the program ran: on pipes it fills err, outBytes and
// outStart, on a terminal it fills terminal alone. The status stays -1 after a failed fork or
// pipe, a timeout or an end by a signal, so comparing it with any real exit status fails the test.
struct CliRun {
    int status = -1; ///< exit status; -1 when it did not end by itself in time
    std::string err;
    std::size_t outBytes = 0;
    std::string outStart; ///< the first bytes of standard output (4096 unless asked for more)
    std::string terminal; ///< what a terminal showed (both streams), when run on one
};

/// Drains a descriptor until its end or the deadline; keeps the first `keep` bytes.
std::size_t drain(int fd, std::chrono::steady_clock::time_point deadline, std::string &kept, std::size_t keep)
{
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The wait is cut to what is left until the deadline, so a child that stays silent cannot
        // hold the test longer than one that writes.
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0)
            return total;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A pipe reports its end with 0, while a terminal's master side reports an error once the
        // child's side is closed; both mean that no more will come.
        if (got <= 0)
            return total;
        // Bytes past the first `keep` are still read and counted: otherwise the child would block
        // on a full pipe. With 4000 of 4096 bytes kept and 500 read, 96 are appended and total
        // grows by 500.
        if (kept.size() < keep)
            kept.append(buffer, std::min<std::size_t>(std::size_t(got), keep - kept.size()));
        total += std::size_t(got);
    }
}

/// Runs tarvik-cli with the arguments, its address space limited to
/// `memory` bytes (none under AddressSanitizer), on a terminal or on pipes.
CliRun runCli(const std::vector<std::string> &arguments, std::size_t memory, bool onTerminal = false,
           const std::string &folder = "/tmp", const std::string &serviceHost = "", std::size_t keepOut = 4096)
{
    std::vector<std::string> argv{TARVIK_CLI_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of argv, so argv must not change or go away before the
    // exec. The list ends with a null pointer, as execv requires.
    std::vector<char *> cArgs;
    for (std::string &a : argv)
        cArgs.push_back(a.data());
    cArgs.push_back(nullptr);
    // putenv stores the pointer and makes no copy, so these strings are built here, before the
    // fork, and live until the exec replaces the process.
    const std::string config = "XDG_CONFIG_HOME=" + folder + "/config";
    const std::string data = "XDG_DATA_HOME=" + folder + "/data";
    const std::string host = "TELVANE_SERVICE_HOST=" + serviceHost;

    // Runs in the child alone. execv comes back only when it fails; _exit then ends the child with
    // 127 without running the exit handlers or flushing the buffered output it inherited from the
    // test process.
    const auto inChild = [&] {
        ::putenv(const_cast<char *>(config.c_str()));
        ::putenv(const_cast<char *>(data.c_str()));
        if (!serviceHost.empty())
            ::putenv(const_cast<char *>(host.c_str()));
        if (tarvik::test::CanLimitMemory) {
            // The limit is set after the fork, so the test process keeps its own, and it stays in
            // force across the exec.
            const rlimit limit{memory, memory};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execv(cArgs[0], cArgs.data());
        ::_exit(127);
    };

    CliRun run;
    // One deadline covers both the reading of the output and the wait for the exit, so a run takes
    // about 20 seconds at the longest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t pid = -1;
    if (onTerminal) {
        int master = -1;
        // The child gets the new terminal as its standard input, output and error, which is why
        // the two streams arrive mixed in one text.
        pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0)
            inChild();
        if (pid < 0)
            return run;
        drain(master, deadline, run.terminal, 1 << 20);
        ::close(master);
    } else {
        int out[2], err[2];
        // The flag closes the child's spare copies of the pipe ends at the exec; the copies that
        // dup2 makes on 1 and 2 do not carry it and stay open.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return run;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            inChild();
        }
        ::close(out[1]);
        ::close(err[1]);
        // Both pipes are read at the same time: a child that fills one while the test waits for
        // the other would never go on. The parent has closed its own write ends before this, or
        // neither read would see an end.
        std::thread errReader([&] { drain(err[0], deadline, run.err, 1 << 20); });
        run.outBytes = drain(out[0], deadline, run.outStart, keepOut);
        errReader.join();
        ::close(out[0]);
        ::close(err[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // A child that outlives the deadline is killed and then waited for, so no zombie remains;
        // the status stays -1, while the output read so far is returned.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

constexpr std::size_t MemoryLimit = std::size_t{512} << 20;

// The expected text is searched for within standard error, so a case may give just a part of it.
struct FileCase {
    const char *name;
    std::function<std::string(const TemporaryFolder &)> make; ///< returns the path
    int status;
    const char *err;          ///< expected on standard error, PATH replaced by the path
};

void PrintTo(const FileCase &c, std::ostream *out)
{
    *out << c.name;
}

class CliFiles : public testing::TestWithParam<FileCase> {};

// Replaces the first PATH and leaves a text without one as it is; the text is taken by value, so
// the shared test parameter stays unchanged.
std::string replacePath(std::string text, const std::string &path)
{
    if (const auto at = text.find("PATH"); at != std::string::npos)
        text.replace(at, 4, path);
    return text;
}

/// A file of `columns` one-byte fields, then `records` empty records.
std::string manyColumns(int columns, int records)
{
    std::string text;
    for (int c = 0; c < columns; ++c)
        text += "<F" + std::to_string(c) + ":1>x";
    // The loop runs once more than `records`, as the first mark closes the record that holds the
    // fields: manyColumns(2, 1) gives <F0:1>x<F1:1>x<EOR><EOR>.
    for (int r = 0; r <= records; ++r)
        text += "<EOR>";
    return text;
}

// Below the 64 MiB allowed for one record, so the field is accepted and the printing is what the
// memory limit tests.
constexpr std::size_t WideField = std::size_t{48} << 20;

} // namespace

TEST_P(CliFiles, areRefusedOrReadWithinBoundedMemory)
{
    TemporaryFolder folder;
    const std::string path = GetParam().make(folder);
    // Both commands open the file before their own work, so they must refuse it with the same
    // status and message.
    for (const char *command : {"table", "check"}) {
        const CliRun run = runCli({command, path}, MemoryLimit);
        EXPECT_EQ(run.status, GetParam().status) << command << ": " << run.err;
        EXPECT_NE(run.err.find(replacePath(GetParam().err, path)), std::string::npos) << command << ": " << run.err;
    }
}

// The last case follows from the cell count: 268435456 / 5000 is 53687.09, so the header and 53686
// records still fit, and record 53687 would make 53688 rows, or 268440000 cells.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CliFiles,
    testing::Values(
        FileCase{"aFifo",
                 [](const TemporaryFolder &f) {
                     // Nobody writes to this FIFO, so a plain blocking open would wait until the
                     // deadline instead of giving the message.
                     const std::string path = f.path("log.adi");
                     ::mkfifo(path.c_str(), 0600);
                     return path;
                 },
                 2, "tarvik-cli: cannot open PATH: Not a regular file\n"},
        FileCase{"endlessZeros", [](const TemporaryFolder &) { return std::string("/dev/zero"); }, 2,
                 "tarvik-cli: cannot open PATH: Not a regular file\n"},
        FileCase{"aFolder", [](const TemporaryFolder &f) { return f.path(""); }, 2,
                 "tarvik-cli: cannot open PATH: Not a regular file\n"},
        FileCase{"aSparseFileOfOneGibibyte",
                 [](const TemporaryFolder &f) {
                     const std::string path = f.path("sparse.adi");
                     const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
                     // Lengthens the empty file to 1 GiB of zero bytes that take no disk space.
                     // They hold no end mark, so all of them belong to record 1.
                     [[maybe_unused]] const int sized = ::ftruncate(fd, off_t{1} << 30);
                     ::close(fd);
                     return path;
                 },
                 2, "Record 1 is too large to open: it is longer than 64 MiB."},
        FileCase{"fiveThousandColumnsAndOneHundredThousandRecords",
                 [](const TemporaryFolder &f) { return f.write("wide.adi", manyColumns(5000, 100000)); }, 2,
                 "Record 53687 is too many to open: with it the table would pass 268435456 cells."}),
    [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

// Every byte of the field is six in the JSON (\u00FF): 288 MiB that must not
// be held at once under the limit.
TEST(CliFiles, aWideFieldIsPrintedWholeWithinBoundedMemory)
{
    TemporaryFolder folder;
    const std::string path = folder.write("field.adi", "<COMMENT:" + std::to_string(WideField) + ">"
                                                           + std::string(WideField, '\xFF') + "<EOR>");
    const CliRun run = runCli({"table", path}, MemoryLimit);
    ASSERT_EQ(run.status, 0) << run.err;
    // {"columns": ["COMMENT"], "rows": [["\u00FF..."]], ...
    EXPECT_GT(run.outBytes, 6 * WideField);
    const std::string start = "{\"columns\": [\"COMMENT\"], \"rows\": [[\"";
    EXPECT_EQ(run.outStart.substr(0, start.size()), start);
    EXPECT_EQ(run.outStart.substr(start.size(), 12), "\\u00FF\\u00FF");
}

// Enough cells that the rows are encoded on several threads, which must keep
// to the same limit and write the rows in their order.
TEST(CliFiles, aLogOfManyRecordsIsPrintedWholeAndInOrderWithinBoundedMemory)
{
    constexpr int Records = 80000;
    std::string log;
    std::string rows;
    std::string states;
    for (int r = 0; r < Records; ++r) {
        const std::string call = "K" + std::to_string(r);
        // Records 0, 7, 14 and so on need three kinds of escape: a quote, a control byte and a
        // byte above 0x7F.
        const std::string comment = r % 7 == 0 ? "say \"hi\"\x01\xC9" : "";
        log += record({field("CALL", call), field("QSO_DATE", "20240315"), field("COMMENT", comment)}) + "\n";
        // The expected text is spelled out here instead of coming from the program's own encoder.
        // Record 1 gives , ["K1", "20240315", ""].
        rows += (r ? ", [\"" : "[\"") + call + "\", \"20240315\", \"" + (comment.empty() ? "" : "say \\\"hi\\\"\\u0001\\u00C9")
                + "\"]";
        states += r ? ", \"NNN\"" : "\"NNN\"";
    }
    TemporaryFolder folder;
    const std::string expected = R"({"columns": ["CALL", "QSO_DATE", "COMMENT"], "rows": [)" + rows + R"(], "states": [)"
                                 + states + R"(], "logOpen": true, "messages": []})" + "\n";
    // The output is a little over 3 million bytes; 16 MiB keeps it whole, where the default would
    // cut it and the comparison would fail.
    const CliRun run = runCli({"table", folder.write("log.adi", log)}, MemoryLimit, false, "/tmp", "", 16 << 20);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outBytes, expected.size());
    // Compared as a condition, so that a failure names the first differing byte instead of
    // printing both texts.
    EXPECT_TRUE(run.outStart == expected) << "the output differs first at byte "
                                          << std::mismatch(expected.begin(), expected.end(), run.outStart.begin(),
                                                           run.outStart.end()).first - expected.begin();
}

TEST(CliTerminal, showsALogsTextWithoutItsControlCharactersOnATerminalOnly)
{
    TemporaryFolder folder;
    // The literal is split before 31m because the digits would otherwise be read as part of the
    // \x9b escape. The bytes C2 9B are U+009B in UTF-8, a control character that also starts
    // terminal sequences.
    const std::string hostile = "K\x1b]0;pwned\x07\x1b[2J\xc2\x9b" "31m";
    const std::string log = folder.write(
        "log.adi", record({field("CALL", hostile), field("QSO_DATE", "20240315"), field("TIME_ON", "1230"),
                           field("BAND", "99M"), field("MODE", "SSB"), field("RST_SENT", "59")}));
    const std::string password = folder.write("password", "kardo-demo\n");
    const std::vector<std::string> arguments{"upload", log, "--user", "N0CALL", "--password-file", password};

    // The temporary folder also serves as the home of configuration and data, which keeps the run
    // away from the user's own.
    const CliRun terminal = runCli(arguments, MemoryLimit, true, folder.path(""));
    EXPECT_EQ(terminal.status, 1) << terminal.terminal;
    // Just the control characters go; the printable rest of each sequence stays, harmless as plain
    // text: ESC ]0;pwned BEL becomes ]0;pwned.
    EXPECT_NE(terminal.terminal.find("Please check QSO with K]0;pwned[2J31m and try again."), std::string::npos)
        << terminal.terminal;
    EXPECT_EQ(terminal.terminal.find('\x1b'), std::string::npos);
    EXPECT_EQ(terminal.terminal.find('\x07'), std::string::npos);
    EXPECT_EQ(terminal.terminal.find("\xc2\x9b"), std::string::npos);

    const CliRun piped = runCli(arguments, MemoryLimit, false, folder.path(""));
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("Please check QSO with " + hostile + " and try again."), std::string::npos)
        << "a pipe gets the bytes as they are";
}

TEST(CliTerminal, showsAServiceAnswerWithoutItsControlCharacters)
{
    // An answer that would retitle the terminal window and clear its screen.
    const std::string hostile = "OK: stored \x1b]0;pwned\x07\x1b[2J";
    // A script answers one request and closes, so each of the two runs below gets a new peer.
    const auto peer = [&] {
        return std::make_unique<tarvik::test::ScriptedPeer>(tarvik::test::ScriptedPeer::Script()
                                                                .awaitRequest()
                                                                .send(tarvik::test::lengthResponse(
                                                                    tarvik::test::soapBody(hostile)))
                                                                .close());
    };
    TemporaryFolder folder;
    const std::string log = folder.write(
        "log.adi", record({field("CALL", "DL1ABC"), field("QSO_DATE", "20240315"), field("TIME_ON", "1230"),
                           field("BAND", "20M"), field("MODE", "SSB"), field("RST_SENT", "59")}));
    const std::string password = folder.write("password", "kardo-demo\n");
    const std::vector<std::string> arguments{"upload", log, "--user", "N0CALL", "--password-file", password,
                                             "--interval-ms", "20"};

    const auto onTerminal = peer();
    const CliRun terminal = runCli(arguments, MemoryLimit, true, folder.path(""), onTerminal->hostPort());
    EXPECT_NE(terminal.terminal.find("OK: stored ]0;pwned[2J"), std::string::npos) << terminal.terminal;
    EXPECT_EQ(terminal.terminal.find('\x1b'), std::string::npos);
    EXPECT_EQ(terminal.terminal.find('\x07'), std::string::npos);

    const auto onPipe = peer();
    const CliRun piped = runCli(arguments, MemoryLimit, false, folder.path(""), onPipe->hostPort());
    // The service's answer goes to standard output, unlike the refusal in the test above, and must
    // come within the first 4096 bytes.
    EXPECT_NE(piped.outStart.find(hostile), std::string::npos) << "a pipe gets the answer as it came";
}
