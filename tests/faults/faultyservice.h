// SPDX-License-Identifier: GPL-3.0-or-later
// A Kardo service that misbehaves on purpose: listens on 127.0.0.1 (port 0,
// the OS picks) and answers connection i with reply i of its script, every
// later connection with an OK answer. Each connection's request is read whole
// before the reply starts. Plain POSIX, one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace faults {

/// The SOAP response envelope of an ImportLog whose result is `answer`.
std::string soapAnswer(const std::string &answer);
/// A whole HTTP 200 response with Content-Length around a body.
std::string lengthResponse(const std::string &body, const std::string &status = "200 OK");

struct Reply {
    enum class End {
        Close,     ///< an orderly close after the bytes
        Hold,      ///< keep the connection open, send nothing more, until the client closes
    };
    std::string bytes;
    End end = End::Close;
};

class FaultyService {
public:
    explicit FaultyService(std::vector<Reply> script);
    ~FaultyService();
    FaultyService(const FaultyService &) = delete;
    FaultyService &operator=(const FaultyService &) = delete;

    /// "127.0.0.1:<port>", for TELVANE_SERVICE_HOST.
    std::string hostPort() const;
    /// Connections whose request has been read so far.
    int requests() const;

    /// The answer every connection past the script gets.
    static std::string okResponse();

private:
    void run();
    void serve(int fd, const Reply &reply);
    bool readRequest(int fd);
    bool waitReadable(int fd);

    int m_listener = -1;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    std::uint16_t m_port = 0;
    std::vector<Reply> m_script;
    mutable std::mutex m_mutex;
    int m_requests = 0;
    std::thread m_thread;
};

} // namespace faults
