// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

namespace {

std::string reasonOf(int error)
{
    return std::strerror(error);
}

/// After an open with O_NONBLOCK: refuses what is not a regular file and
/// makes the descriptor blocking again.
bool keepRegular(int fd, std::string &reason)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reason = reasonOf(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = NotRegular;
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

} // namespace

Opened openForReading(const std::string &path)
{
    Opened opened;
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        opened.reason = reasonOf(errno);
        return opened;
    }
    if (!keepRegular(fd, opened.reason)) {
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

std::string append(const std::string &path, std::string_view bytes)
{
    // A FIFO without a reader fails the open below with ENXIO; say what it is.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return std::string(NotRegular);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return reasonOf(errno);
    std::string reason;
    if (!keepRegular(fd, reason)) {
        ::close(fd);
        return reason;
    }
    struct stat status {};
    const off_t oldEnd = ::fstat(fd, &status) == 0 ? status.st_size : -1;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = reasonOf(n < 0 ? errno : EIO);
            if (oldEnd >= 0) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, oldEnd);
            }
            ::close(fd);
            return reason;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        reason = reasonOf(errno);
        if (oldEnd >= 0) {
            [[maybe_unused]] const int cut = ::truncate(path.c_str(), oldEnd);
        }
        return reason;
    }
    return {};
}

} // namespace regularfile
