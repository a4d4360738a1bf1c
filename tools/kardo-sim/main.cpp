// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestlog.h"
#include "simoptions.h"
#include "simserver.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace kardosim;

namespace {

const char *framingName(Framing framing)
{
    return framing == Framing::Chunked ? "chunked" : "length";
}

void printBanner(LineWriter &out, const SimOptions &options, int port)
{
    const std::string address = options.host + ':' + std::to_string(port);
    out.write("kardo-sim listening on " + address);
    out.write(std::string("endpoint ") + (options.secure() ? "https://" : "http://") + address + std::string(EndpointPath) + ", framing " + framingName(options.framing)
              + ", delay " + std::to_string(options.delay.count()) + " ms");
    if (options.accounts.empty()) {
        const Account demo = demoAccount();
        out.write("demo account " + demo.call + ", password " + demo.password);
    }
    for (const Account &account : options.accounts)
        out.write("account " + account.call);
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<HelpRequested>(parsed)) {
        std::cout << usage();
        return 0;
    }
    if (const auto *error = std::get_if<std::string>(&parsed)) {
        std::cerr << "kardo-sim: " << *error << "\n\n" << usage();
        return 2;
    }
    const SimOptions &options = std::get<SimOptions>(parsed);

    // A peer that hangs up while an answer is written must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are taken by one thread with sigwait, so that stopping
    // runs as ordinary code, not in a signal handler; every thread started
    // after this inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LineWriter out(std::cout);
    SimServer server(options, out);
    if (!server.valid()) {
        std::cerr << "kardo-sim: cannot serve HTTPS with certificate " << options.tlsCertificate << " and key "
                  << options.tlsKey << '\n';
        return 1;
    }
    errno = 0;
    const int port = server.bind();
    if (port < 0) {
        std::cerr << "kardo-sim: cannot listen on " << options.host << ':' << options.port;
        if (errno != 0)
            std::cerr << ": " << std::strerror(errno);
        std::cerr << '\n';
        return 1;
    }
    printBanner(out, options, port);

    std::mutex finishMutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // stop() has no effect until the server runs; a signal that comes
        // right after the start is repeated until run() has returned.
        std::unique_lock lock(finishMutex);
        while (!finished) {
            server.stop();
            finishedChanged.wait_for(lock, std::chrono::milliseconds(20));
        }
    });

    const bool served = server.run();
    {
        std::lock_guard lock(finishMutex);
        finished = true;
    }
    finishedChanged.notify_all();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    out.write("kardo-sim stopped");
    return served ? 0 : 1;
}
