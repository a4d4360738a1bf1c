// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedpeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::test {

namespace {

// The length of a whole request in text, or 0 while it is incomplete.
std::size_t wholeRequestLength(const std::string &text)
{
    // A head that ends at index 40 with a content length of 5 makes a request of 40 + 4 + 5 = 49
    // bytes; with 48 bytes present the result is still 0.
    const std::size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    std::size_t length = 0;
    const std::string name = "content-length:";
    // Only the head is lowered and searched, so header names match in any case and the same words
    // in a body are not found. Without the header the length stays 0.
    std::string lower(text, 0, headEnd);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find(name);
    if (at != std::string::npos)
        length = std::strtoul(lower.c_str() + at + name.size(), nullptr, 10);
    const std::size_t whole = headEnd + 4 + length;
    return text.size() >= whole ? whole : 0;
}

} // namespace

ScriptedPeer::Script &ScriptedPeer::Script::awaitRequest()
{
    // Building a script only stores steps, and returning the script lets calls be chained. play()
    // carries the steps out later, in the order they were added.
    m_steps.push_back({Kind::AwaitRequest, {}, {}});
    return *this;
}

ScriptedPeer::Script &ScriptedPeer::Script::send(std::string bytes)
{
    m_steps.push_back({Kind::Send, std::move(bytes), {}});
    return *this;
}

ScriptedPeer::Script &ScriptedPeer::Script::awaitRelease()
{
    m_steps.push_back({Kind::AwaitRelease, {}, {}});
    return *this;
}

ScriptedPeer::Script &ScriptedPeer::Script::pause(std::chrono::milliseconds duration)
{
    m_steps.push_back({Kind::Pause, {}, duration});
    return *this;
}

ScriptedPeer::Script &ScriptedPeer::Script::awaitClientClose()
{
    m_steps.push_back({Kind::AwaitClientClose, {}, {}});
    return *this;
}

ScriptedPeer::Script &ScriptedPeer::Script::close()
{
    m_steps.push_back({Kind::Close, {}, {}});
    return *this;
}

ScriptedPeer::Script &ScriptedPeer::Script::reset()
{
    m_steps.push_back({Kind::Reset, {}, {}});
    return *this;
}

ScriptedPeer::ScriptedPeer(Script script) : ScriptedPeer({std::move(script)}, std::nullopt) {}

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts, Script everyLaterConnection)
    : ScriptedPeer(std::move(scripts), std::optional<Script>(std::move(everyLaterConnection)))
{
}

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts, std::optional<Script> everyLaterConnection)
    : m_scripts(std::move(scripts)), m_everyLaterConnection(std::move(everyLaterConnection))
{
    // Started last, once the scripts that run() reads are in place.
    m_thread = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer()
{
    {
        // The peer's thread may be waiting in either of two ways: the flag and notification end a
        // wait on m_changed, and wake() is for the polls on stopFd. Setting the flag under the
        // mutex keeps a waiter from missing it between its check and its sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    m_listening.wake();
    m_thread.join();
}

std::string ScriptedPeer::hostPort() const { return "127.0.0.1:" + std::to_string(m_listening.port()); }

std::string ScriptedPeer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool ScriptedPeer::waitForRequest(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Counts whole requests that an AwaitRequest step has taken, so a connection or a partial
    // request does not satisfy this.
    return m_changed.wait_for(lock, timeout, [this] { return m_requests > 0; });
}

bool ScriptedPeer::waitUntilDone(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_done; });
}

int ScriptedPeer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int ScriptedPeer::connectionsAccepted() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

void ScriptedPeer::release()
{
    std::lock_guard lock(m_mutex);
    // Releases are counted, so one given before the script reaches its AwaitRelease step is not
    // lost, and two let two such steps pass.
    ++m_releases;
    m_changed.notify_all();
}

bool ScriptedPeer::releaseIfLastSent(std::string_view reported)
{
    std::lock_guard lock(m_mutex);
    // One sent text can release the script once; a repeated report of the same text returns false
    // until another Send step starts.
    if (m_lastSentReleased || m_lastSent.empty())
        return false;
    std::string sent = m_lastSent;
    // Zero bytes are compared as spaces, so a sent "a", zero byte, "b" matches a reported "a b".
    std::replace(sent.begin(), sent.end(), '\0', ' ');
    if (reported != sent)
        return false;
    m_lastSentReleased = true;
    ++m_releases;
    m_changed.notify_all();
    return true;
}

void ScriptedPeer::run()
{
    // With no listed scripts there is nothing to wait for, so done is set at once. The check after
    // play() could not do it, as connection + 1 never equals 0 here.
    if (m_scripts.empty()) {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    pollfd fds[2] = {{m_listening.fd(), POLLIN, 0}, {m_listening.stopFd(), POLLIN, 0}};
    // Without a script for later connections the loop ends after the listed ones; with one it goes
    // on until the peer is stopped.
    for (std::size_t connection = 0; connection < m_scripts.size() || m_everyLaterConnection; ++connection) {
        int fd = -1;
        // A failed accept leaves fd at -1 and simply polls again. The stop descriptor is checked
        // first, so a stop wins over a waiting client.
        while (fd < 0) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (fds[1].revents)
                break;
            if (fds[0].revents & POLLIN)
                fd = ::accept4(m_listening.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd < 0)
            break;
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        play(fd, connection < m_scripts.size() ? m_scripts[connection] : *m_everyLaterConnection);
        // Done means that the listed scripts have played, even though later connections may still
        // be served.
        if (connection + 1 == m_scripts.size()) {
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
        }
    }
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

bool ScriptedPeer::readSome(int fd)
{
    // Waits without a time limit for data or a stop. One successful read is appended to m_received
    // and gives true; the client's close, an error or a stop gives false.
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_listening.stopFd(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        std::lock_guard lock(m_mutex);
        m_received.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

void ScriptedPeer::play(int fd, const Script &script)
{
    bool open = true;
    std::size_t requestStart;
    {
        // A request starts after whatever earlier connections sent.
        std::lock_guard lock(m_mutex);
        requestStart = m_received.size();
    }
    for (const Script::Step &step : script.m_steps) {
        // After Close or Reset the descriptor is gone, so any steps that follow are skipped.
        if (!open)
            break;
        switch (step.kind) {
        case Script::Kind::AwaitRequest:
            for (;;) {
                std::size_t whole;
                {
                    std::lock_guard lock(m_mutex);
                    // The bytes already received are checked before reading more, because one read
                    // may bring several requests. If two of 50 bytes arrive together, the first
                    // step moves requestStart from 0 to 50 and the next finds its request without
                    // reading.
                    whole = wholeRequestLength(m_received.substr(requestStart));
                    if (whole) {
                        requestStart += whole;
                        ++m_requests;
                        m_changed.notify_all();
                    }
                }
                // If the client closes or the peer is stopped first, the step ends without
                // counting a request and the script goes on.
                if (whole || !readSome(fd))
                    break;
            }
            break;
        case Script::Kind::Send: {
            {
                std::lock_guard lock(m_mutex);
                // Stored before the first byte leaves, so a client that reports the text as soon
                // as it arrives finds it here.
                m_lastSent = step.bytes;
                m_lastSentReleased = false;
            }
            std::size_t sent = 0;
            while (sent < step.bytes.size()) {
                // send may take only part of the bytes, so the loop continues from where it
                // stopped. MSG_NOSIGNAL turns a closed connection into an error return instead of
                // SIGPIPE.
                const ssize_t n = ::send(fd, step.bytes.data() + sent, step.bytes.size() - sent,
                                         MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            break;
        }
        case Script::Kind::AwaitRelease: {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_releases > 0 || m_stopping; });
            // A stop can end the wait with no release given; the check keeps the count from going
            // below zero.
            if (m_releases > 0)
                --m_releases;
            break;
        }
        case Script::Kind::Pause: {
            std::unique_lock lock(m_mutex);
            // The predicate makes the pause ignore notifications meant for other waiters, while a
            // stop still cuts it short.
            m_changed.wait_for(lock, step.duration, [this] { return m_stopping; });
            break;
        }
        case Script::Kind::AwaitClientClose:
            // Bytes that arrive meanwhile still go into received(), but are not counted as
            // requests.
            while (readSome(fd)) {
            }
            break;
        case Script::Kind::Close:
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            open = false;
            break;
        case Script::Kind::Reset: {
            // Lingering switched on with a time of 0 makes close drop unsent data and reset the
            // connection, so the client sees an error instead of an orderly end.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(fd);
            open = false;
            break;
        }
        }
    }
    // A script that ends without Close or Reset still has its connection closed here. The flag
    // prevents a second close of a number that may by then belong to another descriptor.
    if (open)
        ::close(fd);
}

} // namespace tarvik::test
