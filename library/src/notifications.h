// SPDX-License-Identifier: GPL-3.0-or-later
// Where the exchange's notifications go, and the texts it sends.
#ifndef TELVANE_NOTIFICATIONS_H
#define TELVANE_NOTIFICATIONS_H

#include <telvane/message_window.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace telvane {

class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    virtual void text(const std::string &text) = 0;
    virtual void status(int code) = 0;
    // The answer message followed by its copy-data message.
    virtual void answer(const std::string &answer) = 0;
};

// "\r\n *** " + words + " ***\r\n", the form of every diagnostic.
std::string diagnostic(std::string_view words);

// The codes that end an exchange: a failure before anything was received, or
// 18 after everything else. No notification of the exchange follows them.
constexpr bool endsExchange(int code)
{
    return code == 18 || (code >= 7 && code <= 10) || code == 19 || code == 20;
}

namespace words {
inline constexpr std::string_view ConnectionInProcess = "Connection in process!";
inline constexpr std::string_view HostNotFound = "Given host is not found!";
inline constexpr std::string_view CannotCreateSocket = "Cannot create socket!";
inline constexpr std::string_view CannotConnect = "Cannot connect to server!";
inline constexpr std::string_view Connected = "Successfully connected to server!";
inline constexpr std::string_view CannotSend = "Cannot send packet to server!";
inline constexpr std::string_view CannotReceive = "Cannot receive packet from server!";
inline constexpr std::string_view ConnectionClosed = "Connection closed!";
inline constexpr std::string_view NoHttpHead = "Response without HTTP header!";
inline constexpr std::string_view StatusOverflow = "Overflow reading status code!";
inline constexpr std::string_view StatusUnreadable = "Cannot read status code!";
inline constexpr std::string_view StatusNotOk = "Response code not OK!";
inline constexpr std::string_view UnsupportedStatus = "Unsupported status code!";
inline constexpr std::string_view InvalidLength = "Invalid length number!";
inline constexpr std::string_view ExceedsLength = "Data exceeds the given length!";
inline constexpr std::string_view ChunkedMode = "Chunked mode is detected!";
inline constexpr std::string_view ChunkSizeOverflow = "Overflow reading chunk size!";
inline constexpr std::string_view BadChunkSize = "Error upon reading Chunk-Size!";
inline constexpr std::string_view ChunkNotClosed = "Chunk-Data wasn't closed by a CRLF pair!";
inline constexpr std::string_view LastChunk = "Last chunk was found!";
inline constexpr std::string_view ClosedNormally = "Connection successfully closed!";
inline constexpr std::string_view Interrupted = "Transfer Interrupted!";
inline constexpr std::string_view TooLarge = "Response is too large!";
inline constexpr std::string_view TimeLimit = "Exchange time limit reached!";
// Followed by their details.
inline constexpr std::string_view SecureEstablished = "Secure connection established: ";
inline constexpr std::string_view SecureFailed = "Secure connection failed: ";
inline constexpr std::string_view TunnelRefused = "The proxy refused the tunnel: ";
} // namespace words

// Told when a notification is handed to the window and when the window's send
// has returned, so that its owner can see a worker that waits for a handler.
// last: the notification ends the exchange; nothing follows it.
class DeliveryListener {
public:
    virtual void deliveryBegins(bool last) = 0;
    virtual void deliveryEnds() = 0;

protected:
    ~DeliveryListener() = default;
};

// Sends each notification to the window bound at the moment of sending; with
// none bound it is dropped.
class WindowSink final : public NotificationSink {
public:
    explicit WindowSink(const std::atomic<MessageWindow *> &window,
                        DeliveryListener *listener = nullptr)
        : m_window(window), m_listener(listener)
    {
    }

    void text(const std::string &text) override;
    void status(int code) override;
    void answer(const std::string &answer) override;

    static const std::uint32_t StringMessage;
    static const std::uint32_t IntMessage;
    static const std::uint32_t ResponseMessage;

private:
    void send(std::uint32_t message, intptr_t lParam, bool last = false);

    const std::atomic<MessageWindow *> &m_window;
    DeliveryListener *m_listener;
};

} // namespace telvane

#endif
