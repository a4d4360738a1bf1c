// SPDX-License-Identifier: GPL-3.0-or-later
#include "faultyservice.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace faults {

// The answer goes into the XML as it stands, without escaping, so markup in it becomes part of the
// envelope.
std::string soapAnswer(const std::string &answer)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<ImportLogResponse xmlns=\"http://kardo/webservices/\"><ImportLogResult>"
           + answer + "</ImportLogResult></ImportLogResponse></soap:Body></soap:Envelope>";
}

// Content-Length counts the body's bytes (5 for "hello"), and Connection: close matches run(),
// which closes a connection after its one reply.
std::string lengthResponse(const std::string &body, const std::string &status)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
           + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string FaultyService::okResponse()
{
    return lengthResponse(soapAnswer("OK: card stored"));
}

FaultyService::FaultyService(std::vector<Reply> script) : m_script(std::move(script))
{
    // Port 0 in the zeroed address lets the system pick, and getsockname() reads the choice back.
    // The thread starts last, since run() uses the listener and the pipe at once.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int fds[2];
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("FaultyService: cannot listen on 127.0.0.1");
    m_stopRead = fds[0];
    m_stopWrite = fds[1];
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FaultyService::~FaultyService()
{
    // The byte is never read out of the pipe, so its read end stays readable and later calls of
    // waitReadable() give up too. The descriptors are closed after the join, when the thread no
    // longer polls them.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite, &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopRead);
    ::close(m_stopWrite);
}

std::string FaultyService::hostPort() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

int FaultyService::requests() const
{
    // The service thread counts a request before it sends the reply, so a client that has received
    // part of the reply is already counted.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool FaultyService::waitReadable(int fd)
{
    // The stop pipe wins: if it and fd are ready together, the result is false.
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopRead, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        return fds[1].revents == 0;
    }
}

bool FaultyService::readRequest(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const std::size_t headEnd = text.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // With the head ending at 100 and a Content-Length of 50, the request is whole at 100
            // + 4 + 50 = 154 bytes. The 16 skips "Content-Length: " itself; a head without that
            // header counts as having no body.
            const std::size_t at = text.find("Content-Length: ");
            const std::size_t length = at < headEnd ? std::strtoul(text.c_str() + at + 16, nullptr, 10) : 0;
            if (text.size() >= headEnd + 4 + length)
                return true;
        }
        if (!waitReadable(fd))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

void FaultyService::serve(int fd, const Reply &reply)
{
    if (!readRequest(fd))
        return;
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
    }
    // A client that stops reading (the 1 MiB cap) ends the send with an error.
    std::size_t sent = 0;
    while (sent < reply.bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error here, where SIGPIPE would by default end
        // the test process.
        const ssize_t n = ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    if (reply.end == Reply::End::Hold) {
        char buffer[256];
        // What the client still sends is discarded; its close (recv() gives 0), an error or the
        // stop pipe ends the hold.
        while (waitReadable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
}

void FaultyService::run()
{
    // Connections are served one at a time, so a Hold reply keeps the next client waiting in the
    // listen queue.
    for (std::size_t connection = 0;; ++connection) {
        if (!waitReadable(m_listener))
            return;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd, connection < m_script.size() ? m_script[connection] : Reply{okResponse()});
        ::close(fd);
    }
}

} // namespace faults
