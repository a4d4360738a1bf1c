// SPDX-License-Identifier: GPL-3.0-or-later
#include "securechannel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace telvane {

namespace {

using Clock = std::chrono::steady_clock;

// inet_pton takes only the full form with four decimal parts, so a short form such as "127.1"
// counts as a host name here.
bool isIPv4Address(const std::string &name)
{
    in_addr address{};
    return ::inet_pton(AF_INET, name.c_str(), &address) == 1;
}

// The poll events an SSL call waits for, or 0 when sslError is no wait.
short eventsFor(int sslError)
{
    if (sslError == SSL_ERROR_WANT_READ)
        return POLLIN;
    if (sslError == SSL_ERROR_WANT_WRITE)
        return POLLOUT;
    return 0;
}

// OpenSSL 3 reports a peer that closes without close_notify this way.
bool isUnexpectedEof(int sslError)
{
    // Peeks and does not pop, so the error is still queued for errorReason when the answer is
    // false.
    return sslError == SSL_ERROR_SSL
        && ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

} // namespace

// Also runs for a channel whose handshake never started or failed early: close skips a null
// session, and SSL_CTX_free accepts null.
SecureChannel::~SecureChannel()
{
    close();
    SSL_CTX_free(m_context);
    ERR_clear_error();
}

// Can be called again, since m_ssl is null after the first call. SSL_shutdown is kept for
// established sessions because OpenSSL treats it as an error during a handshake.
void SecureChannel::close()
{
    if (m_ssl) {
        // A close_notify when it can go at once; the socket closes anyway.
        if (m_established)
            SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
}

// Returns false so that a bool method can end with it. The reason is built before the queue is
// cleared, which lets callers pass errorReason's result.
bool SecureChannel::fail(std::string reason)
{
    m_failure = std::move(reason);
    ERR_clear_error();
    return false;
}

// Goes from the most telling source to the least. A certificate problem comes first, because the
// queue would only say that verification failed; then the last queued error, then errno, which
// means something only for SSL_ERROR_SYSCALL.
std::string SecureChannel::errorReason(int sslError) const
{
    const long verification = m_ssl ? SSL_get_verify_result(m_ssl) : X509_V_OK;
    if (verification != X509_V_OK)
        return X509_verify_cert_error_string(verification);
    if (const unsigned long error = ERR_peek_last_error()) {
        if (const char *reason = ERR_reason_error_string(error))
            return reason;
        // Some errors, such as system errors, have no reason string; this writes them in OpenSSL's
        // general form.
        char text[256];
        ERR_error_string_n(error, text, sizeof text);
        return text;
    }
    if (sslError == SSL_ERROR_SYSCALL && errno != 0)
        return std::strerror(errno);
    return "the peer closed the connection";
}

// Call it once per channel: m_context and m_ssl are assigned without freeing earlier ones. The
// session keeps using fd for sendAll and receive, so the socket must stay open until close.
SecureChannel::HandshakeResult SecureChannel::handshake(int fd, const std::string &serverName,
                                                        std::chrono::milliseconds handshakeTimeout,
                                                        std::chrono::milliseconds waitTimeout,
                                                        const WakeSignal &wake)
{
    ERR_clear_error();
    m_fd = fd;
    // Must come first: OpenSSL takes an empty host name as a request to do no name check.
    if (serverName.empty()) {
        fail("no host name to check the certificate against");
        return HandshakeResult::Failed;
    }
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context || SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION) != 1
        || SSL_CTX_set_default_verify_paths(m_context) != 1) {
        fail(errorReason(SSL_ERROR_SSL));
        return HandshakeResult::Failed;
    }
    // Without this, a client goes on with the handshake even when the certificate does not verify.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);

    m_ssl = SSL_new(m_context);
    // named stays true only while each setup step succeeds, so a single test below covers them
    // all.
    bool named = m_ssl && SSL_set_fd(m_ssl, fd) == 1;
    if (named && isIPv4Address(serverName)) {
        // SNI carries host names only; an address is checked as an address.
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), serverName.c_str()) == 1;
    } else if (named) {
        // A wildcard must then fill a whole label: * can match, f* cannot.
        SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = SSL_set1_host(m_ssl, serverName.c_str()) == 1
            && SSL_set_tlsext_host_name(m_ssl, serverName.c_str()) == 1;
    }
    if (!named) {
        fail(errorReason(SSL_ERROR_SSL));
        return HandshakeResult::Failed;
    }

    // Fixed once, so a peer that keeps sending small parts cannot stretch the handshake past it.
    const Clock::time_point end = Clock::now() + handshakeTimeout;
    for (;;) {
        // SSL_get_error also looks at this thread's error queue, so an old entry could make a
        // plain wait look like a failure. errno is zeroed for errorReason in the same way.
        ERR_clear_error();
        errno = 0;
        const int result = SSL_connect(m_ssl);
        if (result == 1) {
            m_established = true;
            return HandshakeResult::Established;
        }
        const int sslError = SSL_get_error(m_ssl, result);
        const short events = eventsFor(sslError);
        if (events == 0) {
            fail(errorReason(sslError));
            return HandshakeResult::Failed;
        }
        // The earlier limit wins. With 30 s for the handshake and 10 s per wait, a wait that
        // begins at 25 s ends at 30 s, not 35 s.
        const int seen = waitFor(fd, events, std::min(end, Clock::now() + waitTimeout), wake.fd());
        if (seen == WaitWoken) {
            fail("the exchange was stopped");
            return HandshakeResult::Woken;
        }
        if (seen == 0) {
            fail("the handshake timed out");
            return HandshakeResult::Failed;
        }
        if (seen < 0) {
            fail(std::strerror(errno));
            return HandshakeResult::Failed;
        }
        // Readiness, an error or a hang-up: the next SSL_connect tells which.
    }
}

// Needs a session that close has not freed yet. The certificate is borrowed and must not be freed
// here. The printed name belongs to the BIO, so it is copied before BIO_free.
std::string SecureChannel::description() const
{
    std::string text = SSL_get_version(m_ssl);
    text += ", ";
    text += SSL_get_cipher_name(m_ssl);
    text += ", certificate of ";
    const X509 *certificate = SSL_get0_peer_certificate(m_ssl);
    BIO *out = BIO_new(BIO_s_mem());
    if (certificate && out
        && X509_NAME_print_ex(out, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253) >= 0) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        if (data && size > 0)
            text.append(data, static_cast<std::size_t>(size));
    }
    BIO_free(out);
    ERR_clear_error();
    return text;
}

// An empty text succeeds without touching the session. Each wait starts a new timeout, so the
// whole send can take longer than one.
bool SecureChannel::sendAll(const std::string &text, std::chrono::milliseconds timeout)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        ERR_clear_error();
        // SSL_write takes an int, so a part is held to 1048576 bytes.
        const int part = static_cast<int>(std::min<std::size_t>(text.size() - sent, 1 << 20));
        const int n = SSL_write(m_ssl, text.data() + sent, part);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        const short events = eventsFor(SSL_get_error(m_ssl, n));
        // A write that has to wait is repeated with the same bytes, as OpenSSL asks.
        if (events == 0 || waitFor(m_fd, events, Clock::now() + timeout, -1) <= 0)
            return fail("send failed");
    }
    return true;
}

// Unlike sendAll, one deadline covers the whole call, however many waits it takes. received stays
// 0 unless the result is Data.
Connection::ReceiveResult SecureChannel::receive(char *buffer, std::size_t size,
                                                 std::size_t &received,
                                                 std::chrono::milliseconds timeout,
                                                 const WakeSignal &wake)
{
    received = 0;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        ERR_clear_error();
        // Reads before it polls: OpenSSL may already hold decrypted bytes, and the socket would
        // not show as readable for them.
        const int n = SSL_read(m_ssl, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return Connection::ReceiveResult::Data;
        }
        const int sslError = SSL_get_error(m_ssl, n);
        // Three forms of a close: a close_notify, an end without one as OpenSSL 3 reports it, and
        // the same end as older versions report it, with an empty queue and a result of 0.
        if (sslError == SSL_ERROR_ZERO_RETURN || isUnexpectedEof(sslError)
            || (sslError == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && n == 0)) {
            ERR_clear_error();
            return Connection::ReceiveResult::Closed;
        }
        // A read can also have to wait for room to write, because TLS may need to send messages of
        // its own.
        const short events = eventsFor(sslError);
        if (events == 0) {
            fail(errorReason(sslError));
            return Connection::ReceiveResult::Failed;
        }
        const int seen = waitFor(m_fd, events, deadline, wake.fd());
        if (seen == 0)
            return Connection::ReceiveResult::TimedOut;
        if (seen == WaitWoken)
            return Connection::ReceiveResult::Woken;
        if (seen < 0)
            return Connection::ReceiveResult::Failed;
    }
}

} // namespace telvane
