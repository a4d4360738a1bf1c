// SPDX-License-Identifier: GPL-3.0-or-later
// Reads and checks a large ADIF log and prints how fast, beside two yardsticks
// measured in the same run on the same file: `wc -l` and a plain memchr
// scanner that stores every cell as an (offset, length) span and a state byte.
// Also the table's memory and the peak resident memory.
// Usage: logtable-bench [FILE]; without FILE it writes a log of 1,000,000
// records to a temporary file first. Each figure is the best of three runs.
#include "adifgenerator.h"
#include "core/adifreader.h"
#include "core/logchecker.h"
#include "core/textrules.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// Times five kinds of work on one log, in this order: wc, the plain scanner, the reader with its
// default options, the check of the table it filled, and the reader with one chunk. Peak memory
// can only grow during a process, so main samples it before the reader runs and keeps the scanner
// in a forked child that sends its figures back through a pipe. The figures are printed at the
// end, after a temporary log has been removed, because the ratios combine several measurements.
extern char **environ;

namespace {

constexpr int Runs = 3;

// Runs the callable Runs times and returns the shortest time in seconds. Whatever the callable
// destroys before it returns is part of its time. The starting value of 1e300 lies above any real
// duration, so the first run replaces it.
double bestOf(const std::function<void()> &run)
{
    double best = 1e300;
    for (int i = 0; i < Runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// On Linux ru_maxrss is in KiB and is a high-water mark: it does not fall when memory is freed, so
// the moment of the call matters.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// `wc -l FILE` as a process of its own, its output dropped.
bool runWordCount(const std::string &path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"wc", "-l", path.c_str(), nullptr};
    pid_t pid = -1;
    // posix_spawnp looks wc up in PATH and returns an error number instead of setting errno. The
    // child is waited for only when that number is 0, as pid names no child otherwise.
    const int failed = posix_spawnp(&pid, "wc", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The yardstick: the whole file read into memory, every '<' found with
// memchr, names looked up upper-cased in a hash map, every value appended to
// its column's arena with an (offset, length) span and a state byte per cell.
struct PlainColumn {
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    std::string arena;
    std::vector<Span> spans;
    std::vector<std::uint8_t> states;
};

// Returns one more than the number of EOR tags, because a row is opened at the start and another
// after each EOR: two records give 3, and main subtracts the 1 when printing.
std::size_t plainScan(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat status {};
    ::fstat(fd, &status);
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    for (std::size_t at = 0; at < text.size();) {
        // read may deliver less than was asked for, so the loop continues from at until the buffer
        // is full, the file ends or an error occurs.
        const ssize_t got = ::read(fd, text.data() + at, text.size() - at);
        if (got <= 0)
            break;
        at += static_cast<std::size_t>(got);
    }
    ::close(fd);

    std::unordered_map<std::string, std::size_t> index;
    std::vector<PlainColumn> columns;
    std::string name;
    std::size_t rows = 0;
    // Keeps every column exactly rows entries long, so back() is always the cell of the current
    // row. A field missing from a record keeps its empty span.
    const auto addRow = [&] {
        for (PlainColumn &c : columns) {
            c.spans.emplace_back();
            c.states.push_back(0);
        }
        ++rows;
    };
    addRow();
    const char *p = text.data();
    const char *end = p + text.size();
    while (const char *lt = static_cast<const char *>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) {
        const char *q = lt + 1;
        while (q < end && *q != ':' && *q != '>')
            ++q;
        if (q >= end)
            break;
        name.assign(lt + 1, q);
        for (char &c : name)
            c = textrules::toUpperAscii(c);
        // A tag without a length carries no value: EOR opens the next row, and others such as EOH
        // are skipped.
        if (*q == '>') {
            if (name == "EOR")
                addRow();
            p = q + 1;
            continue;
        }
        const char *close = static_cast<const char *>(std::memchr(q, '>', static_cast<std::size_t>(end - q)));
        if (!close)
            break;
        // strtoul stops at the first character that is not a digit, so "<CALL:5:S>" gives 5. The
        // minimum keeps a length that is too large within the bytes left after '>'.
        const std::size_t length = std::min<std::size_t>(std::strtoul(q + 1, nullptr, 10), static_cast<std::size_t>(end - close - 1));
        auto [it, added] = index.try_emplace(name, columns.size());
        if (added) {
            columns.emplace_back();
            // A column first met in row 3 gets three empty cells at once, two for the earlier rows
            // and one that is filled below.
            columns.back().spans.resize(rows);
            columns.back().states.resize(rows);
        }
        PlainColumn &c = columns[it->second];
        // The offset is the arena's size before the append. A field repeated within a record
        // replaces the span, while the earlier text stays in the arena.
        c.spans.back() = {static_cast<std::uint32_t>(c.arena.size()), static_cast<std::uint32_t>(length)};
        c.arena.append(close + 1, length);
        p = close + 1 + length;
    }
    return rows;
}

} // namespace

// Returns 1 if there is no log, the scanner's figures do not arrive, or a load or check fails. A
// failed wc only changes its own output line.
int main(int argc, char **argv)
{
    const std::optional<BenchLog> log = benchLog(argc > 1 ? argv[1] : "", "logtable-bench");
    if (!log)
        return 1;
    const std::string &path = log->path;
    const double megabytes = static_cast<double>(log->bytes) / 1e6;
    const long rssBefore = peakRssKiB();

    bool wcRan = true;
    // The call stands before && wcRan so that wc still runs after an earlier failure, and one
    // failure keeps wcRan false. The updates of ok below follow the same pattern.
    const double wcSeconds = bestOf([&] { wcRan = runWordCount(path) && wcRan; });
    // In a child process, so that the scanner's memory does not count in this one's peak.
    double plainSeconds = 0;
    std::size_t plainRows = 0;
    {
        int out[2];
        if (pipe(out) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0) {
            double figures[2];
            figures[0] = bestOf([&] { figures[1] = static_cast<double>(plainScan(path)); });
            // _exit ends the child without running the parent's exit handlers or flushing copied
            // stdio buffers. The row count travels as a double, which is exact for whole numbers
            // up to 2^53.
            _exit(write(out[1], figures, sizeof figures) == sizeof figures ? 0 : 1);
        }
        double figures[2] = {0, 0};
        const bool got = read(out[0], figures, sizeof figures) == sizeof figures;
        waitpid(child, nullptr, 0);
        close(out[0]);
        close(out[1]);
        if (!got)
            return 1;
        plainSeconds = figures[0];
        plainRows = static_cast<std::size_t>(figures[1]);
    }

    RecordingMessageSink messages;
    int rows = 0, columns = 0;
    std::size_t tableBytes = 0;
    bool ok = true;
    double readSeconds = 1e300, checkSeconds = 1e300;
    // Written out instead of using bestOf because each run yields two times, the check needing the
    // table just read. Each run starts with a new table, whose destruction falls outside both
    // times.
    for (int i = 0; i < Runs; ++i) {
        LogTable table;
        auto start = std::chrono::steady_clock::now();
        ok = adif::openLog(table, path, messages, {}) == OpenLogOutcome::Loaded && ok;
        readSeconds = std::min(readSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rows = table.rowCount() - 1;
        columns = table.columnCount();
        tableBytes = table.storageBytes();
        start = std::chrono::steady_clock::now();
        ok = checkLog(table, messages) && ok;
        checkSeconds = std::min(checkSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    adif::ReadOptions oneThread;
    oneThread.chunks = 1;
    const double oneThreadSeconds = bestOf([&] {
        LogTable table;
        ok = adif::openLog(table, path, messages, oneThread) == OpenLogOutcome::Loaded && ok;
    });
    // Taken after the one-chunk runs, so the peak covers these as well.
    const long peak = peakRssKiB();
    if (log->temporary)
        unlink(path.c_str());
    if (!ok) {
        std::fprintf(stderr, "the log did not load or check\n");
        return 1;
    }

    const double fileKiB = static_cast<double>(log->bytes) / 1024.0;
    std::printf("file: %.1f MB, %d records, %d columns\n", megabytes, rows, columns);
    if (wcRan)
        std::printf("wc -l:          %.3f s, %5.0f MB/s\n", wcSeconds, megabytes / wcSeconds);
    else
        std::printf("wc -l:          did not run\n");
    std::printf("memchr scanner: %.3f s, %5.0f MB/s (%zu rows)\n", plainSeconds, megabytes / plainSeconds, plainRows - 1);
    std::printf("reader:         %.3f s, %5.0f MB/s, %.0f rows/s\n", readSeconds, megabytes / readSeconds, rows / readSeconds);
    std::printf("  %.2f x the time of wc -l       (target <= 8)\n", readSeconds / wcSeconds);
    // Both work on the same bytes, so the ratio of speeds is the inverse ratio of times: 0.6 s for
    // the scanner and 0.4 s for the reader give 1.50.
    std::printf("  %.2f x the speed of the scanner (target > 1)\n", plainSeconds / readSeconds);
    std::printf("reader, one thread: %.3f s, %5.0f MB/s, %.2f x the speed of the scanner\n", oneThreadSeconds,
                megabytes / oneThreadSeconds, plainSeconds / oneThreadSeconds);
    std::printf("table memory:   %.1f MB, %.2f x the file  (target <= 0.65)\n", static_cast<double>(tableBytes) / 1e6,
                static_cast<double>(tableBytes) / static_cast<double>(log->bytes));
    std::printf("check:          %.3f s, %.0f rows/s  (target >= 4000000)\n", checkSeconds, rows / checkSeconds);
    std::printf("peak RSS:       %.1f MB before reading, %.1f MB after reading and checking, %.2f x the file\n",
                rssBefore / 1024.0, peak / 1024.0, peak / fileKiB);
    return 0;
}
