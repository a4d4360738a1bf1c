// SPDX-License-Identifier: GPL-3.0-or-later
// Reads and checks a large ADIF log and prints the throughput and the peak
// resident memory. Usage: logtable-bench [FILE]; without FILE it writes a log
// of 1,000,000 records to a temporary file first.
#include "adifgenerator.h"
#include "core/adifreader.h"
#include "core/logchecker.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    std::string path;
    bool temporary = false;
    if (argc > 1) {
        path = argv[1];
    } else {
        path = "/tmp/logtable-bench-" + std::to_string(getpid()) + ".adi";
        temporary = true;
        std::printf("writing 1000000 records to %s\n", path.c_str());
        if (!writeAdifLog(path, 1000000)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(status.st_size) / 1e6;
    const long rssBefore = peakRssKiB();

    LogTable table;
    RecordingMessageSink messages;
    auto start = std::chrono::steady_clock::now();
    const OpenLogOutcome outcome = openLog(table, path, messages);
    const double readSeconds = seconds(start);
    if (outcome != OpenLogOutcome::Loaded) {
        std::fprintf(stderr, "the log did not load\n");
        return 1;
    }
    const int rows = table.rowCount() - 1;

    start = std::chrono::steady_clock::now();
    const bool checked = checkLog(table, messages);
    const double checkSeconds = seconds(start);
    const long peak = peakRssKiB();
    if (temporary)
        unlink(path.c_str());
    if (!checked) {
        std::fprintf(stderr, "the check refused the log\n");
        return 1;
    }

    const double fileMiB = static_cast<double>(status.st_size) / 1024.0;
    std::printf("file: %.1f MB, %d records, %d columns\n", megabytes, rows, table.columnCount());
    std::printf("read:  %.3f s, %.0f MB/s, %.0f rows/s  (target >= 200 MB/s)\n", readSeconds, megabytes / readSeconds,
                rows / readSeconds);
    std::printf("check: %.3f s, %.0f rows/s  (target >= 2000000 rows/s)\n", checkSeconds, rows / checkSeconds);
    std::printf("peak RSS: %.1f MB before reading, %.1f MB after, %.2f x the file  (target <= 2.00 x)\n",
                rssBefore / 1024.0, peak / 1024.0, peak / fileMiB);
    return 0;
}
