// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * Encrypts the stored password so that only the same user on the same machine
 * can read it back: libsodium's secretbox under a key derived from 32 random
 * bytes in a per-user key file (mode 0600) and the machine id. A copy of the
 * settings file and the key file on another machine does not decrypt.
 *
 * The sealed form is the 24-byte nonce followed by the secretbox (text + 16).
 */
namespace PasswordProtection {

/// Seals `plain` with a fresh random nonce; makes the key file when it is
/// missing or damaged. Absent when the key file can be neither read nor made.
std::optional<QByteArray> protect(const QByteArray &plain, const QString &keyFile, const QByteArray &machineId);

/// Opens a sealed password. Absent when the key file is missing or damaged,
/// or the sealed bytes were made with another key or machine id, or altered.
std::optional<QByteArray> unprotect(const QByteArray &sealed, const QString &keyFile, const QByteArray &machineId);

/**
 * Why a file of this user's settings cannot be trusted, empty when it can:
 * it must be a regular file owned by this user and not writable by the group
 * or others. Without followLinks a symbolic link is refused as well.
 */
QString whyUntrusted(const QString &path, bool followLinks);

/// The contents of /etc/machine-id (or /var/lib/dbus/machine-id), trimmed;
/// empty when neither can be read.
QByteArray machineId();

} // namespace PasswordProtection
