// SPDX-License-Identifier: GPL-3.0-or-later
// TLS over a connected, non-blocking socket, with OpenSSL. Every wait is a
// poll with a deadline that also watches the wake-up descriptor, so a stop
// request ends a handshake or a receive at once. The peer's certificate is
// checked against the system's trust store (SSL_CERT_FILE and SSL_CERT_DIR
// are honoured) and the service's host name; there is no way to turn the
// check off.
#ifndef TELVANE_SECURECHANNEL_H
#define TELVANE_SECURECHANNEL_H

#include "connection.h"

#include <chrono>
#include <cstddef>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace telvane {

class SecureChannel {
public:
    enum class HandshakeResult { Established, Failed, Woken };

    SecureChannel() = default;
    // Frees the session and its context, and clears this thread's OpenSSL
    // error queue.
    ~SecureChannel();
    SecureChannel(const SecureChannel &) = delete;
    SecureChannel &operator=(const SecureChannel &) = delete;

    // Runs the handshake over the connected socket fd: TLS 1.2 at least, SNI
    // with serverName (unless it is an IPv4 address), the certificate checked
    // for serverName. The whole handshake ends after handshakeTimeout, and
    // each wait for the peer after waitTimeout. On failure failureReason()
    // says why.
    HandshakeResult handshake(int fd, const std::string &serverName,
                              std::chrono::milliseconds handshakeTimeout,
                              std::chrono::milliseconds waitTimeout, const WakeSignal &wake);
    const std::string &failureReason() const { return m_failure; }
    // "TLSv1.3, TLS_AES_256_GCM_SHA384, certificate of CN=..." once established.
    std::string description() const;

    // As Connection's: all of text, each wait for room limited by timeout.
    bool sendAll(const std::string &text, std::chrono::milliseconds timeout);
    Connection::ReceiveResult receive(char *buffer, std::size_t size, std::size_t &received,
                                      std::chrono::milliseconds timeout, const WakeSignal &wake);
    // Ends the session (a close_notify when it can go at once) before its
    // socket closes; nothing can be sent or received afterwards.
    void close();

private:
    bool fail(std::string reason);
    std::string errorReason(int sslError) const;

    ssl_ctx_st *m_context = nullptr;
    ssl_st *m_ssl = nullptr;
    int m_fd = -1;
    bool m_established = false;
    std::string m_failure;
};

} // namespace telvane

#endif
