// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * Telvane: the Kardo service client library (libTelvane.so).
 *
 * The library takes one request at a time, composes a SOAP 1.1 envelope in an
 * HTTP/1.1 POST, talks to the service host directly or through an HTTP proxy on
 * a worker thread of its own (in plain HTTP, or inside TLS when
 * SetSecureTransport turned it on), and reports everything that happens as
 * notifications sent to the receiver bound by InitInstance (see
 * telvane/message_window.h for the receiver's layout):
 *
 *   TELVANE_STRING_MESSAGE    wParam 0, lParam = (intptr_t) const char *text:
 *                             the request (password masked), each received
 *                             piece, each decoded chunk, a line break or a
 *                             diagnostic of the form "\r\n *** words ***\r\n".
 *   TELVANE_INT_MESSAGE       wParam 0, lParam = a status code (TelvaneStatus).
 *   TELVANE_RESPONSE_MESSAGE  wParam 0, lParam = (intptr_t) const char *answer:
 *                             the answer text extracted from the response,
 *                             possibly empty.
 *   MESSAGE_COPY_DATA         wParam 0, lParam = (intptr_t) const CopyData *:
 *                             sent right after TELVANE_RESPONSE_MESSAGE with
 *                             kind TELVANE_ANSWER_COPY_KIND, size = the answer's
 *                             length in bytes without the terminator, data =
 *                             the answer.
 *
 * Message ids are message_register(name). Every text passed by address lives in
 * the library's buffers and is valid only while the receiver handles the
 * message; the receiver copies what it keeps. Every diagnostic text arrives
 * before its code; TELVANE_STATUS_CLOSED (18) is the last notification of every
 * exchange that got past sending.
 *
 * Threads: the exported functions are meant for one thread (the program's user
 * interface thread). Request functions called from several threads at once
 * start one exchange; the others are refused as busy (code 5), as while an
 * exchange runs. A notification handler may call them. The worker sends its notifications
 * synchronously, so the receiver must never wait for the worker on the thread
 * that runs its handlers.
 *
 * Unloading: the library is two files in one folder, libTelvane.so (these
 * exports) and libTelvaneCore.so (its code, loaded with it and kept loaded
 * until the process ends). Unloading libTelvane.so (dlclose) stops a running
 * exchange and waits until its worker has ended, so every notification of it
 * has been handled. A handler may unload the library too: on the worker's own
 * thread, or on a thread the worker's notification waits for (a notification
 * not handled within half a second counts as one). Then dlclose returns
 * without waiting, no further notification is sent, and the worker ends on
 * its own.
 *
 * All texts are NUL-terminated 8-bit strings owned by the caller; the library
 * copies what it needs before a function returns. A NULL text counts as empty.
 */
#ifndef TELVANE_H
#define TELVANE_H

#include <telvane/message_window.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Names of the three registered notification messages. */
#define TELVANE_STRING_MESSAGE "KardoStringMessage"
#define TELVANE_INT_MESSAGE "KardoIntMessage"
#define TELVANE_RESPONSE_MESSAGE "KardoResponseMessage"

/* CopyData.kind of the answer's copy. */
#define TELVANE_ANSWER_COPY_KIND 1

/*
 * The service host: read from this environment variable each time a request is
 * taken; when unset or empty the default below is used. It may carry a port
 * ("127.0.0.1:18080"); the Host header and the absolute request target then
 * carry it too, and a direct connection goes to that port (else port 80, or
 * 443 with the secure transport).
 */
#define TELVANE_SERVICE_HOST_ENV "TELVANE_SERVICE_HOST"
#define TELVANE_DEFAULT_SERVICE_HOST "www.kardo.example"

/*
 * Optional: the limit of each receive in milliseconds (default 60000). Meant
 * for tests that need a quick time-out.
 */
#define TELVANE_RECEIVE_TIMEOUT_ENV "TELVANE_RECEIVE_TIMEOUT_MS"

/*
 * Optional: the limit of a whole exchange in milliseconds, from the connect to
 * the last byte of the response (default 120000). When it is reached the
 * worker sends "Exchange time limit reached!" and the exchange ends as a
 * receive failure of its current phase (a connect or a send then under way
 * fails as such). Meant for tests that need a quick limit.
 */
#define TELVANE_EXCHANGE_TIMEOUT_ENV "TELVANE_EXCHANGE_TIMEOUT_MS"

/* The file name of the shared library. */
#define TELVANE_LIBRARY_FILE "libTelvane.so"

/* Status codes sent with TELVANE_INT_MESSAGE. No other value is ever sent. */
typedef enum TelvaneStatus {
    TELVANE_STATUS_SOCKET_LAYER_FAILED = -1,
    TELVANE_STATUS_NO_HTTP_HEAD = 1,
    TELVANE_STATUS_STATUS_OVERFLOW = 2,
    TELVANE_STATUS_STATUS_UNREADABLE = 3,
    TELVANE_STATUS_STATUS_NOT_OK = 4,
    TELVANE_STATUS_BUSY = 5,
    TELVANE_STATUS_HOST_NOT_FOUND = 7,
    TELVANE_STATUS_NO_SOCKET = 8,
    TELVANE_STATUS_CONNECT_FAILED = 9,
    TELVANE_STATUS_SEND_FAILED = 10,
    TELVANE_STATUS_RECEIVE_FAILED = 11,
    TELVANE_STATUS_UNSUPPORTED_STATUS = 12,
    TELVANE_STATUS_INVALID_LENGTH = 13,
    TELVANE_STATUS_EXCEEDS_LENGTH = 14,
    TELVANE_STATUS_CHUNK_SIZE_OVERFLOW = 15,
    TELVANE_STATUS_BAD_CHUNK_SIZE = 16,
    TELVANE_STATUS_CHUNK_NOT_CLOSED = 17,
    TELVANE_STATUS_CLOSED = 18,
    TELVANE_STATUS_SECURE_FAILED = 19,
    TELVANE_STATUS_TUNNEL_REFUSED = 20,
    TELVANE_STATUS_CHUNKED = 100,
    TELVANE_STATUS_LAST_CHUNK = 101,
    TELVANE_STATUS_CONNECTED = 200,
    TELVANE_STATUS_SECURE_CONNECTED = 201,
    TELVANE_STATUS_INTERRUPTED = 300
} TelvaneStatus;

#if defined(__GNUC__)
#define TELVANE_API __attribute__((visibility("default")))
#else
#define TELVANE_API
#endif

/*
 * InitInstance - bind the receiver of all notifications.
 *
 * window: the receiver, or NULL. The library keeps the pointer (it does not
 *         own it) until the next InitInstance with a non-NULL window; the
 *         receiver must outlive every exchange it is bound for.
 * Returns 1 when window was bound; 0 when window was NULL (the current binding
 * stays); -1 when the library cannot start because libTelvaneCore.so is missing
 * beside it (every other export then refuses too: Break -1, SetInternetGate 1,
 * the requests -1, and nothing is sent). The socket layer needs no start here,
 * so status -1 never occurs on this platform.
 */
TELVANE_API int InitInstance(MessageWindow *window);

/*
 * Break - ask the running exchange to stop.
 *
 * The worker stops before its next receive, and also at once when it is
 * waiting in a receive, in a connect or in a TLS handshake (which then ends
 * as "Secure connection failed: the exchange was stopped", 19). A stop during connect ends as "Cannot
 * connect to server!" (9); otherwise "Transfer Interrupted!" (300) is sent and
 * the exchange ends as a receive failure of its current phase, so a stop while
 * the body is read still delivers the answer read so far.
 * Returns 0 when a worker is running (the stop is requested, also when it was
 * already requested); -1 when no worker runs (nothing changes).
 */
TELVANE_API int Break(void);

/*
 * SetInternetGate - set or clear the HTTP proxy used by later requests.
 *
 * host: the proxy's host name or dotted IPv4 address; "name:port" connects to
 *       that port. Shorter than 8 characters, or 260 characters or more: no
 *       proxy.
 * port: decimal port text (leading white space and a sign allowed, reading
 *       stops at the first non-digit); empty: no proxy. A value that is not
 *       greater than 0 leaves port 80.
 * Returns 0 when the proxy was set; 1 when the proxy was cleared. Passing the
 * service host and "80" is how a caller switches the proxy off: requests then
 * go straight to the service host.
 */
TELVANE_API int SetInternetGate(const char *host, const char *port);

/*
 * SetSecureTransport - choose HTTPS or plain HTTP for later requests.
 *
 * on: non-zero for HTTPS, 0 for plain HTTP (the state at load).
 * Takes effect from the next request taken; a running exchange keeps its
 * transport. Meant for the same thread as SetInternetGate.
 *
 * With HTTPS on, the worker connects to the service host on port 443 (or the
 * port TELVANE_SERVICE_HOST carries) and runs a TLS handshake (TLS 1.2 at
 * least) before it sends anything. The service's certificate must chain to
 * the system's trust store (SSL_CERT_FILE and SSL_CERT_DIR add to or replace
 * it, as for every OpenSSL program) and carry the service's host name, which
 * is also sent as SNI; there is no way to turn these checks off. With a proxy
 * set, the worker first asks it for a tunnel with "CONNECT host:port
 * HTTP/1.1", runs the handshake inside the tunnel, and sends the request with
 * the plain path as its target. The XML namespace stays "http://" + host +
 * "/webservices/".
 *
 * After "Successfully connected to server!" (200) come either
 *   "\r\n *** Secure connection established: <protocol>, <cipher>,
 *   certificate of <subject> ***\r\n" and status 201, then the request as
 *   over plain HTTP;
 * or, ending the exchange before any byte of the request was sent (as a
 * failed connect does, so no status 18 follows):
 *   "\r\n *** The proxy refused the tunnel: <its status line> ***\r\n" and
 *   status 20, when the proxy answered CONNECT with anything but 2xx;
 *   "\r\n *** Secure connection failed: <reason> ***\r\n" and status 19,
 *   when the handshake failed (the reason is OpenSSL's: "certificate has
 *   expired", "hostname mismatch", "unable to get local issuer certificate",
 *   ...), timed out, or was ended by Break, or the proxy did not answer.
 * The connect limit bounds the whole handshake and the receive limit each
 * wait in it.
 * Returns 0.
 */
TELVANE_API int SetSecureTransport(int on);

/*
 * The four request functions check their arguments (in the order listed), and
 * when the checks pass and no exchange is running, copy them and start the
 * worker, which sends every further result as notifications.
 *
 * Every text argument must be at most 259 bytes (the QSL comment 260);
 * a longer one is refused.
 * Returns -1 when an argument is refused (nothing is sent, nothing changes);
 * 0 when the request was taken. When an exchange is already running, the
 * request is not queued: "\r\n *** Connection in process! ***\r\n" and status
 * 5 are sent before the function returns, and the result is still 0. Once the
 * exchange's last notification has been handled, its worker only ends: a
 * request then waits for that end and is taken. A request made while that
 * notification is still being handled waits for it as well, for at most half
 * a second, and is refused after that; so is one from that notification's own
 * handler, which cannot return before the request does (at once when the
 * handler runs on the worker's thread).
 *
 * Date: at least 8 characters; digit 0 is 0-2, digits 1-5 are 0-9, digit 6 is
 * 0-3, digit 7 is 0-9; further characters are sent as they stand.
 * Band: upper-cased, a satellite mode ("SAT A", ...) is mapped to its band,
 * then it must be a word of BandList (library/vocabulary.h).
 * Mode: as given (case-sensitive), a word of ModeList.
 */

/* callFrom and callTo at least 3 characters; qsoDate, band, mode as above. */
TELVANE_API int VerifyQSO(const char *callFrom, const char *callTo, const char *qsoDate,
                          const char *band, const char *mode);

/* call at least 3 characters. */
TELVANE_API int GetQSLRoute(const char *call);

/*
 * user at least 3 characters, password at least 1, callTo at least 3, qsoDate,
 * timeOn at least 3, band, mode, rstSent at least 2, qslComment at most 260
 * (may be empty), programId any (empty sends "Tarvik").
 */
TELVANE_API int ImportLog(const char *user, const char *password, const char *callTo,
                          const char *qsoDate, const char *timeOn, const char *band,
                          const char *mode, const char *rstSent, const char *qslComment,
                          const char *programId);

/* user at least 3 characters, password at least 1. */
TELVANE_API int ValidateUser(const char *user, const char *password);

/* Types of the exports, for dlsym. */
typedef int (*TelvaneInitInstance)(MessageWindow *window);
typedef int (*TelvaneBreak)(void);
typedef int (*TelvaneSetInternetGate)(const char *host, const char *port);
typedef int (*TelvaneSetSecureTransport)(int on);
typedef int (*TelvaneVerifyQSO)(const char *callFrom, const char *callTo, const char *qsoDate,
                                const char *band, const char *mode);
typedef int (*TelvaneGetQSLRoute)(const char *call);
typedef int (*TelvaneImportLog)(const char *user, const char *password, const char *callTo,
                                const char *qsoDate, const char *timeOn, const char *band,
                                const char *mode, const char *rstSent, const char *qslComment,
                                const char *programId);
typedef int (*TelvaneValidateUser)(const char *user, const char *password);

#ifdef __cplusplus
}
#endif

#endif
