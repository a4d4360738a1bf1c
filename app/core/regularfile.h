// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

/// Files the program reads and writes are regular files only: a FIFO would
/// block the open or the read forever, a device (/dev/zero) never ends, a
/// directory holds no text. These helpers refuse them without blocking.
namespace regularfile {

/// The reason given for a path that is not a regular file.
inline constexpr std::string_view NotRegular = "Not a regular file";

struct Opened {
    int fd = -1;        ///< open for reading; the caller closes it
    std::string reason; ///< why it failed, when fd < 0
};

/// Opens an existing regular file for reading (a symbolic link to one is followed).
Opened openForReading(const std::string &path);

/**
 * Appends the bytes at the end of the regular file at path, creating it (mode
 * 0666 less the umask) when missing and never truncating it. An append that
 * fails part way (a full disk) is cut back to the old end, so that the file
 * keeps exactly its old content. Returns the reason of a failure, empty when
 * every byte was written.
 */
std::string append(const std::string &path, std::string_view bytes);

} // namespace regularfile
