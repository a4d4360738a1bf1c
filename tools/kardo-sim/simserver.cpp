// SPDX-License-Identifier: GPL-3.0-or-later
#include "simserver.h"

#include "soapmessage.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <sys/socket.h>

namespace kardosim {

namespace {

constexpr char XmlContentType[] = "text/xml; charset=utf-8";
constexpr std::size_t WorkerThreads = 160;
constexpr std::chrono::seconds ReadTimeout{5};
constexpr std::size_t ChunkSize = 64;

// Set when a handler has printed the line of the request it serves; the
// logger, called on the same thread once the response is written, prints a
// plain line for every request httplib answered itself (a bad request line, say).
thread_local bool t_linePrinted = false;

bool isXmlMediaType(std::string_view contentType)
{
    std::string type(contentType.substr(0, contentType.find(';')));
    type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c == ' ' || c == '\t'; }), type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return type == "text/xml";
}

} // namespace

bool isEndpoint(std::string_view path)
{
    constexpr std::string_view scheme = "http://";
    if (path.substr(0, scheme.size()) == scheme) {
        const std::string_view rest = path.substr(scheme.size());
        const auto slash = rest.find('/');
        if (slash == 0 || slash == std::string_view::npos)
            return false;
        path = rest.substr(slash);
    }
    return path == EndpointPath;
}

SimServer::SimServer(const SimOptions &options, LineWriter &out)
    : m_options(options)
    , m_out(out)
    , m_service(options.accounts.empty() ? std::vector<Account>{demoAccount()} : options.accounts)
    , m_http(options.secure() ? std::make_unique<httplib::SSLServer>(options.tlsCertificate.c_str(),
                                                                     options.tlsKey.c_str())
                              : std::make_unique<httplib::Server>())
{
    // httplib's default also sets SO_REUSEPORT, which would let a second
    // service share a port already taken instead of failing to start.
    // Idle or slow clients hold a worker each until their read times out:
    // enough workers that a hundred of them leave room for a real request,
    // and short time-outs that free the workers soon.
    m_http->new_task_queue = [] { return new httplib::ThreadPool(WorkerThreads); };
    m_http->set_read_timeout(ReadTimeout);
    m_http->set_write_timeout(ReadTimeout);
    m_http->set_keep_alive_timeout(2);
    // httplib answers a longer body with 413 before reading it.
    m_http->set_payload_max_length(MaxRequestBody);
    m_http->set_socket_options([](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every method reaches serve(), which tells an unknown path (404) from a
    // method other than POST (405); httplib reads a request's body only for a
    // route that matched.
    auto serve
        = [this](const httplib::Request &request, httplib::Response &response) { this->serve(request, response); };
    m_http->Post(".*", serve)
        .Get(".*", serve)
        .Put(".*", serve)
        .Patch(".*", serve)
        .Delete(".*", serve)
        .Options(".*", serve);
    m_http->set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        if (!t_linePrinted)
            m_out.write(request.method + ' ' + escape(request.target) + " -> " + std::to_string(response.status));
        t_linePrinted = false;
    });
}

SimServer::~SimServer() = default;

bool SimServer::valid() const
{
    return m_http->is_valid();
}

int SimServer::bind()
{
    if (m_options.port == 0)
        return m_http->bind_to_any_port(m_options.host);
    return m_http->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
}

bool SimServer::run()
{
    return m_http->listen_after_bind();
}

void SimServer::stop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_http->stop();
}

void SimServer::delay()
{
    if (m_options.delay.count() == 0)
        return;
    std::unique_lock lock(m_stopMutex);
    m_stopped.wait_for(lock, m_options.delay, [this] { return m_stopping; });
}

void SimServer::serve(const httplib::Request &request, httplib::Response &response)
{
    const std::string head = request.method + ' ' + escape(request.target) + ' ';
    auto refuse = [&](int status, std::string_view why) {
        response.status = status;
        if (status == 405)
            response.set_header("Allow", "POST");
        m_out.write(head + "-> " + std::to_string(status) + ' ' + quote(why));
        t_linePrinted = true;
    };

    if (!isEndpoint(request.path))
        return refuse(404, "no such endpoint");
    if (request.method != "POST")
        return refuse(405, "only POST is served");
    if (!request.has_header("Host"))
        return refuse(400, "no Host header");
    if (!isXmlMediaType(request.get_header_value("Content-Type")))
        return refuse(415, "a SOAP 1.1 request is text/xml");

    const std::string ns = serviceNamespace(request.get_header_value("Host"));
    auto read = readRequest(request.body, ns);
    if (auto *call = std::get_if<ServiceCall>(&read);
        call && !soapActionMatches(request.get_header_value("SOAPAction"), ns, call->operation)) {
        read = SoapFault{"soap:Client",
                         "Server did not recognize the value of HTTP Header SOAPAction: "
                             + request.get_header_value("SOAPAction") + "."};
    }

    if (const auto *fault = std::get_if<SoapFault>(&read)) {
        m_out.write(head + "-> 500 " + fault->code + ' ' + quote(fault->text));
        t_linePrinted = true;
        delay();
        return answer(request, response, faultEnvelope(*fault), 500);
    }
    const auto &call = std::get<ServiceCall>(read);
    const std::string result = m_service.answer(call);
    m_out.write(head + describeCall(call) + " -> " + quote(result));
    t_linePrinted = true;
    // The line comes first, so that a reader of the output knows the call
    // has arrived while its answer is still held back.
    delay();
    answer(request, response, resultEnvelope(call.operation, ns, result), 200);
}

void SimServer::answer(const httplib::Request &request, httplib::Response &response, std::string body, int status)
{
    response.status = status;
    // Chunked transfer coding exists from HTTP/1.1 on; an HTTP/1.0 peer (a
    // proxy, say) always gets a Content-Length.
    if (m_options.framing == Framing::Length || request.version != "HTTP/1.1") {
        response.set_content(body, XmlContentType);
        return;
    }
    response.set_chunked_content_provider(
        XmlContentType, [body = std::move(body)](std::size_t, httplib::DataSink &sink) {
            for (std::size_t at = 0; at < body.size(); at += ChunkSize) {
                if (!sink.write(body.data() + at, std::min(ChunkSize, body.size() - at)))
                    return false;
            }
            sink.done();
            return true;
        });
}

} // namespace kardosim
