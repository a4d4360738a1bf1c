// SPDX-License-Identifier: GPL-3.0-or-later
// The upload loop against kardo-sim: rows per second of `tarvik-cli upload
// --interval-ms 0` beside a plain client that opens a new connection for each
// row and sends it the same SOAP request the library composes, in one run.
//
// tarvik-cli runs as its own process, as a user runs it. Its rate is taken
// from its second progress line ("row 2 of N", printed as the first row's
// exchange is over) to its last line: the start of the process, the reading
// of the log and the loading of the library with the first request are paid
// once and are printed apart. A row the library refused as busy is stepped
// again, which prints its progress line again: the lines beyond one per row
// are those refusals.
#include "composer.h"
#include "requestslots.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rows = 200;

// Three letters from a number: AAA, AAB, ...; distinct call signs keep the
// service from answering a duplicate.
std::string suffix(int n)
{
    std::string s(3, 'A');
    for (int i = 2; i >= 0; --i, n /= 26)
        s[std::size_t(i)] = char('A' + n % 26);
    return s;
}

struct Child {
    pid_t pid = -1;
    int out = -1; // its standard output, or standard error for tarvik-cli
};

Child spawn(const std::vector<std::string> &words, const std::vector<std::string> &extraEnvironment,
            bool captureError)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], captureError ? 2 : 1);
    posix_spawn_file_actions_addopen(&actions, captureError ? 1 : 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copies = words;
    std::vector<char *> argv;
    for (std::string &w : copies)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    Child child;
    const int failed = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        return {};
    }
    child.out = pipeEnds[0];
    return child;
}

// Reads lines from fd and hands each to take with the time it arrived.
template <typename Take>
void readLines(int fd, Take take)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const Clock::time_point now = Clock::now();
        pending.append(buffer, std::size_t(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            if (!take(pending.substr(0, end), now))
                return;
            pending.erase(0, end + 1);
        }
    }
}

// kardo-sim on a free port; its output (a line per request) is counted.
class Sim {
public:
    Sim()
    {
        m_child = spawn({KARDO_SIM_PATH, "--listen", "127.0.0.1:0"}, {}, false);
        if (m_child.pid < 0)
            return;
        constexpr std::string_view prefix = "kardo-sim listening on 127.0.0.1:";
        readLines(m_child.out, [&](const std::string &line, Clock::time_point) {
            if (line.rfind(prefix, 0) == 0)
                m_port = std::atoi(line.c_str() + prefix.size());
            return false;
        });
        m_drain = std::thread([this] {
            readLines(m_child.out, [this](const std::string &, Clock::time_point) {
                ++m_requests;
                return true;
            });
        });
    }
    ~Sim()
    {
        if (m_child.pid > 0) {
            ::kill(m_child.pid, SIGTERM);
            ::waitpid(m_child.pid, nullptr, 0);
        }
        if (m_drain.joinable())
            m_drain.join();
        if (m_child.out >= 0)
            ::close(m_child.out);
    }
    int port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    Child m_child;
    int m_port = 0;
    std::thread m_drain;
    std::atomic<int> m_requests{0};
};

// One request on a new connection, read to the peer's close; the response.
std::optional<std::string> exchange(int port, const std::string &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::optional<std::string> response;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        if (sent == request.size()) {
            std::string text;
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                text.append(buffer, std::size_t(n));
            if (n == 0)
                response = std::move(text);
        }
    }
    ::close(fd);
    return response;
}

// The plain client: for each row the library's own request text, composed
// beforehand, on a connection of its own. Rows per second, or 0 on a failure.
double plainClient(int port, const std::string &prefix)
{
    const std::string host = "127.0.0.1:" + std::to_string(port);
    std::vector<std::string> requests;
    for (int row = 0; row < Rows; ++row) {
        const auto checked = telvane::checkImportLog("N0CALL", "kardo-demo", prefix + suffix(row), "20240315",
                                                     "1230", "20M", "SSB", "59", "", "Tarvik");
        if (!checked)
            return 0;
        telvane::RequestSlots slots;
        checked->storeInto(slots);
        requests.push_back(telvane::composeRequest(telvane::ServiceOperation::ImportLog, slots,
                                                   telvane::ServiceEndpoint::forHost(host), {}, false)
                               .text);
    }
    const Clock::time_point start = Clock::now();
    for (const std::string &request : requests) {
        const std::optional<std::string> response = exchange(port, request);
        if (!response || response->find("Result: OK") == std::string::npos) {
            std::fprintf(stderr, "upload-bench: the plain client got no stored answer\n");
            return 0;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return Rows / seconds;
}

struct CliRun {
    double rowsPerSecond = 0;
    double firstRowMs = 0; // from "row 1" to "row 2": the library is loaded with the first request
    int progressLines = 0;
    bool completed = false;
};

CliRun cliUpload(int port, const std::string &folder, const std::string &prefix)
{
    const std::string log = folder + "/rows.adi";
    {
        std::ofstream out(log, std::ios::binary);
        out << "upload-bench\n<EOH>\n";
        for (int row = 0; row < Rows; ++row)
            out << "<CALL:" << prefix.size() + 3 << ">" << prefix << suffix(row)
                << "<QSO_DATE:8>20240315<TIME_ON:4>1230<BAND:3>20M<MODE:3>SSB<RST_SENT:2>59<EOR>\n";
        std::ofstream password(folder + "/password", std::ios::binary);
        password << "kardo-demo\n";
    }
    Child child = spawn({TARVIK_CLI_PATH, "upload", log, "--user", "N0CALL", "--password-file", folder + "/password",
                         "--interval-ms", "0"},
                        {"TELVANE_SERVICE_HOST=127.0.0.1:" + std::to_string(port), "XDG_CONFIG_HOME=" + folder + "/config",
                         "XDG_DATA_HOME=" + folder + "/data"},
                        true);
    CliRun run;
    if (child.pid < 0)
        return run;
    std::optional<Clock::time_point> first;
    std::optional<Clock::time_point> second;
    Clock::time_point last{};
    readLines(child.out, [&](const std::string &line, Clock::time_point at) {
        if (line.rfind("row ", 0) == 0) {
            ++run.progressLines;
            if (!first)
                first = at;
            else if (!second && line.rfind("row 2 ", 0) == 0)
                second = at;
        }
        if (line == "tarvik-cli: the upload is complete") {
            run.completed = true;
            last = at;
        }
        return true;
    });
    ::close(child.out);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    run.completed = run.completed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (run.completed && first && second) {
        run.rowsPerSecond = (Rows - 1) / std::chrono::duration<double>(last - *second).count();
        run.firstRowMs = std::chrono::duration<double, std::milli>(*second - *first).count();
    }
    return run;
}

} // namespace

int main()
{
    Sim sim;
    if (sim.port() == 0) {
        std::fprintf(stderr, "upload-bench: kardo-sim did not start\n");
        return 1;
    }
    char folderTemplate[] = "/tmp/upload-bench-XXXXXX";
    const char *folder = ::mkdtemp(folderTemplate);
    if (!folder)
        return 1;

    // Three rounds, the plain client and tarvik-cli in turn, each with rows
    // of its own; the best round of each counts, as the one least disturbed
    // by the rest of the machine.
    constexpr int Rounds = 3;
    double plain = 0;
    CliRun cli;
    int busy = 0;
    std::string plainRounds, cliRounds;
    for (int round = 0; round < Rounds; ++round) {
        const double plainRun = plainClient(sim.port(), "F" + std::to_string(round + 1));
        const int requestsBefore = sim.requests();
        const CliRun cliRun = cliUpload(sim.port(), folder, "D" + std::to_string(round + 1));
        const int cliRequests = sim.requests() - requestsBefore;
        if (plainRun <= 0 || !cliRun.completed || cliRun.rowsPerSecond <= 0 || cliRequests != Rows) {
            std::fprintf(stderr, "upload-bench: round %d failed (tarvik-cli completed: %s, %d requests)\n", round + 1,
                         cliRun.completed ? "yes" : "no", cliRequests);
            std::system(("rm -rf '" + std::string(folder) + "'").c_str());
            return 1;
        }
        plain = std::max(plain, plainRun);
        if (cliRun.rowsPerSecond > cli.rowsPerSecond)
            cli = cliRun;
        busy += cliRun.progressLines - Rows;
        plainRounds += " " + std::to_string(int(plainRun));
        cliRounds += " " + std::to_string(int(cliRun.rowsPerSecond));
    }
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());

    std::printf("%d rows against kardo-sim, --interval-ms 0, best of %d rounds\n", Rows, Rounds);
    std::printf("plain client, new connection per row: %.0f rows/s (rounds:%s)\n", plain, plainRounds.c_str());
    std::printf("tarvik-cli upload:                    %.0f rows/s (rounds:%s), rows 2-%d\n", cli.rowsPerSecond,
                cliRounds.c_str(), Rows);
    std::printf("tarvik-cli's first row, loading the library: %.1f ms\n", cli.firstRowMs);
    std::printf("ratio tarvik-cli / plain client:      %.2f (target at least 0.80)\n", cli.rowsPerSecond / plain);
    std::printf("rows refused as busy and sent again:  %d in %d rounds (target 0)\n", busy, Rounds);
    return 0;
}
