// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP side of kardo-sim: the endpoint, the checks a SOAP 1.1 server
// makes before it dispatches a call, the answer's framing and the request lines.
#pragma once

#include "kardoservice.h"
#include "requestlog.h"
#include "simoptions.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace kardosim {

inline constexpr std::string_view EndpointPath = "/WebServices/Telvane.asmx";
// The longest request body served; a longer one gets 413.
inline constexpr std::size_t MaxRequestBody = std::size_t{1} << 20;

// The endpoint's path, or its absolute form "http://AUTHORITY/WebServices/Telvane.asmx"
// as a client talking to a proxy writes it.
bool isEndpoint(std::string_view path);

class SimServer {
public:
    SimServer(const SimOptions &options, LineWriter &out);
    ~SimServer();

    // False when the TLS certificate or key cannot be used.
    bool valid() const;

    // Binds and listens on the options' address; returns the port (a free one
    // when the options ask for port 0), or -1 when the address cannot be bound.
    int bind();

    // Serves requests on the bound socket until stop(); false when serving failed.
    bool run();

    // Ends run() and any answer being delayed; safe from any thread. Has no
    // effect before run() has started.
    void stop();

private:
    void serve(const httplib::Request &request, httplib::Response &response);
    void answer(const httplib::Request &request, httplib::Response &response, std::string body, int status);
    void delay();

    SimOptions m_options;
    LineWriter &m_out;
    KardoService m_service;
    std::unique_ptr<httplib::Server> m_http;
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

} // namespace kardosim
