// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli table on a large log: the reader alone, the JSON writer alone
// and the whole process (standard output to /dev/null, and to a file beside
// the log), timed in one run and given as ratios to the reader.
// Usage: cli-bench [--cli PATH] [FILE]; without FILE it writes a log of
// 1,000,000 records to a temporary file first; --cli times another build of
// tarvik-cli for the whole-process figure.
#include "adifgenerator.h"
#include "core/adifreader.h"
#include "jsonwriter.h"
#include "logreport.h"
#include "tablejson.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Runs `cli table path` with standard output sent to `output`; its wall time, or -1.
double timeProcess(const std::string &cli, const std::string &path, const char *output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string command = "table";
    std::string file = path;
    std::string program = cli;
    char *argv[] = {program.data(), command.data(), file.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = seconds(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

/// Writes the table's JSON to `output`; the wall time and the bytes written.
double timeWriter(const LogTable &table, const RecordingMessageSink &messages, const char *output, long long &bytes)
{
    CliStreams io{std::fopen(output, "w"), stderr};
    if (!io.out)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const bool written = writeTableJson(table, messages.messages, io);
    const double elapsed = seconds(start);
    bytes = std::ftell(io.out);
    std::fclose(io.out);
    return written ? elapsed : -1;
}

/// Writes only the table's rows and states to /dev/null with the given workers; the wall time.
double timeCells(const LogTable &table, int workers)
{
    std::FILE *out = std::fopen("/dev/null", "w");
    if (!out)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    {
        JsonWriter json(out);
        json.beginObject();
        CellArrayOptions options;
        options.workers = workers;
        writeCellArrays(table, json, options);
        json.endObject();
        json.finish();
    }
    const double elapsed = seconds(start);
    std::fclose(out);
    return elapsed;
}

/// The figures measured inside a process that reads the log.
struct Figures {
    double read = 1e9;
    double write = 1e9;
    double fileWrite = 1e9;
    double cellsOne = 1e9;
    double cellsAll = 1e9;
    long long jsonBytes = 0;
    int rows = 0;
    int columns = 0;

    void keepBest(const Figures &other)
    {
        read = std::min(read, other.read);
        write = std::min(write, other.write);
        fileWrite = std::min(fileWrite, other.fileWrite);
        cellsOne = std::min(cellsOne, other.cellsOne);
        cellsAll = std::min(cellsAll, other.cellsAll);
        jsonBytes = other.jsonBytes;
        rows = other.rows;
        columns = other.columns;
    }
};

/// Reads the log and writes its JSON in a child process; its figures.
std::optional<Figures> measureInChild(const std::string &path, const std::string &jsonPath)
{
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        Figures figures;
        LogTable table;
        RecordingMessageSink messages;
        const auto start = std::chrono::steady_clock::now();
        if (openLog(table, path, messages) != OpenLogOutcome::Loaded)
            _exit(1);
        figures.read = seconds(start);
        figures.rows = table.rowCount() - 1;
        figures.columns = table.columnCount();
        figures.write = timeWriter(table, messages, "/dev/null", figures.jsonBytes);
        // ftell on /dev/null says nothing: count the bytes through a real file.
        figures.fileWrite = timeWriter(table, messages, jsonPath.c_str(), figures.jsonBytes);
        figures.cellsOne = timeCells(table, 0);
        figures.cellsAll = timeCells(table, -1);
        const bool ok = figures.write >= 0 && figures.fileWrite >= 0 && figures.cellsOne >= 0 && figures.cellsAll >= 0;
        const bool sent = write(channel[1], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        _exit(ok && sent ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    const bool received = pid > 0 && read(channel[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(channel[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    std::string cli = TARVIK_CLI_PATH;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc)
            cli = argv[++i];
        else
            path = argv[i];
    }
    const std::optional<BenchLog> log = benchLog(path, "cli-bench");
    if (!log)
        return 1;
    path = log->path;
    const bool temporary = log->temporary;
    const double fileMB = static_cast<double>(log->bytes) / 1e6;

    // Each figure is the best of a few rounds, the rounds interleaved so
    // that load on the machine falls on all of them alike. The in-process
    // figures come from a child per round: a process that has freed a table
    // reads the next one into memory it already holds, much faster than a
    // fresh process can.
    constexpr int Rounds = 3;
    const std::string jsonPath = path + ".json";
    Figures figures;
    double processNull = 1e9, processFile = 1e9;
    bool failed = false;
    for (int round = 0; round < Rounds && !failed; ++round) {
        const std::optional<Figures> measured = measureInChild(path, jsonPath);
        failed = !measured;
        if (measured)
            figures.keepBest(*measured);
        const double null = timeProcess(cli, path, "/dev/null");
        const double file = timeProcess(cli, path, jsonPath.c_str());
        failed = failed || null < 0 || file < 0;
        processNull = std::min(processNull, null);
        processFile = std::min(processFile, file);
    }
    unlink(jsonPath.c_str());
    if (temporary)
        unlink(path.c_str());
    if (failed) {
        std::fprintf(stderr, "a run failed (tarvik-cli: %s)\n", cli.c_str());
        return 1;
    }
    const double readSeconds = figures.read;
    const double writeSeconds = figures.write;
    const double fileWriteSeconds = figures.fileWrite;
    const double cellsOne = figures.cellsOne;
    const double cellsAll = figures.cellsAll;

    const double jsonMB = static_cast<double>(figures.jsonBytes) / 1e6;
    std::printf("file: %.1f MB, %d records, %d columns; JSON: %.1f MB; best of %d rounds\n", fileMB,
                figures.rows, figures.columns, jsonMB, Rounds);
    std::printf("read (openLog):              %.3f s, %.0f MB/s of file\n", readSeconds, fileMB / readSeconds);
    std::printf("JSON writer to /dev/null:    %.3f s, %.0f MB/s of output, %.2f x the reader's speed\n", writeSeconds,
                jsonMB / writeSeconds, readSeconds / writeSeconds);
    std::printf("JSON writer to a file:       %.3f s, %.0f MB/s of output, %.2f x the reader's speed\n",
                fileWriteSeconds, jsonMB / fileWriteSeconds, readSeconds / fileWriteSeconds);
    std::printf("rows and states, 1 thread:   %.3f s, %.0f MB/s of output\n", cellsOne, jsonMB / cellsOne);
    std::printf("rows and states, threads:    %.3f s, %.0f MB/s of output\n", cellsAll, jsonMB / cellsAll);
    std::printf("tarvik-cli table > /dev/null: %.3f s, %.0f MB/s of file, %.2f x the reader alone  (target >= 0.70 x)\n",
                processNull, fileMB / processNull, readSeconds / processNull);
    std::printf("tarvik-cli table > a file:    %.3f s, %.0f MB/s of file, %.2f x the reader alone\n", processFile,
                fileMB / processFile, readSeconds / processFile);
    return 0;
}
