// SPDX-License-Identifier: GPL-3.0-or-later
#include "tlspeer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tarvik::test {

namespace {

// The request is whole once its head and Content-Length bytes of body are in.
bool isWholeRequest(const std::string &text)
{
    const std::size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    // Only a header before the blank line counts, in exactly this spelling. If it is missing,
    // find() gives npos, which is not below headEnd, and the length is 0. The searched text has 16
    // characters, so stoul() starts at the number and stops at the line end.
    const std::size_t at = text.find("Content-Length: ");
    const std::size_t length = at < headEnd ? std::stoul(text.substr(at + 16)) : 0;
    // With the blank line found at 60 and a Content-Length of 5, the request is whole at 60 + 4 +
    // 5 = 69 bytes.
    return text.size() >= headEnd + 4 + length;
}

std::string lastError()
{
    // Peeking leaves the error in this thread's OpenSSL queue; run() clears the queue at its end.
    const unsigned long error = ERR_peek_last_error();
    const char *reason = error ? ERR_reason_error_string(error) : nullptr;
    return reason ? reason : "the client closed the connection";
}

} // namespace

TlsPeer::TlsPeer(const TestCertificates::Pair &certificate, std::string response)
{
    // Started in the body, when the mutex and flags declared after m_thread are already
    // constructed. The thread gets its own copies of the strings, so the caller's pair may go
    // away.
    m_thread = std::thread(&TlsPeer::run, this, certificate.certificate, certificate.key, std::move(response));
}

TlsPeer::~TlsPeer()
{
    // Must come before the join: run() may still be in poll(), waiting up to 20 seconds for a
    // client.
    m_listening.wake();
    if (m_thread.joinable())
        m_thread.join();
}

void TlsPeer::run(std::string certificate, std::string key, std::string response)
{
    pollfd fds[2] = {{m_listening.fd(), POLLIN, 0}, {m_listening.stopFd(), POLLIN, 0}};
    // If a client and a stop request are both pending, the stop wins and the client is not
    // accepted.
    if (::poll(fds, 2, 20000) > 0 && (fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN)) {
        const int fd = ::accept4(m_listening.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // A client that goes silent cannot hold the peer for long.
            timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            // serve() leaves the descriptor open, as SSL_set_fd() does not take ownership of it;
            // it is closed here.
            serve(fd, certificate, key, response);
            ::close(fd);
        }
    }
    ERR_clear_error();
    // Reached also when no client came or the handshake failed, so m_done alone does not mean that
    // a request was read.
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

void TlsPeer::serve(int fd, const std::string &certificate, const std::string &key, const std::string &response)
{
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    SSL *ssl = nullptr;
    // A certificate or key that fails to load leaves ssl null, so it ends in the same m_failure
    // branch as a failed handshake.
    if (context && SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) == 1
        && SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) == 1)
        ssl = SSL_new(context);
    if (ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) {
        {
            std::lock_guard lock(m_mutex);
            m_handshakeCompleted = true;
        }
        std::string request;
        char buffer[4096];
        while (!isWholeRequest(request)) {
            // Zero or less covers a close, an error and the receive time-out; what came before
            // stays in m_received, but a partial request gets no response.
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
            std::lock_guard lock(m_mutex);
            m_received = request;
        }
        if (isWholeRequest(request) && !response.empty())
            SSL_write(ssl, response.data(), static_cast<int>(response.size()));
        SSL_shutdown(ssl);
    } else {
        std::lock_guard lock(m_mutex);
        m_failure = lastError();
    }
    // Both free functions accept null, so this also cleans up after a setup that failed halfway.
    SSL_free(ssl);
    SSL_CTX_free(context);
}

bool TlsPeer::waitUntilDone(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_done; });
}

bool TlsPeer::handshakeCompleted() const
{
    std::lock_guard lock(m_mutex);
    return m_handshakeCompleted;
}

std::string TlsPeer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string TlsPeer::handshakeFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

} // namespace tarvik::test
