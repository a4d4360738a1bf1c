// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/passwordprotection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PasswordProtection {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

/// Wipes the key material when it goes out of scope.
struct SecretKey {
    Key bytes{};
    ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool ready()
{
    // sodium_init() returns 1 when the library was initialised before, so only a negative result
    // is a failure. The static runs it once and keeps the answer.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    // write() may take fewer bytes than offered: the loop moves on by what was taken until nothing
    // is left.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as a failure too, otherwise the loop could turn forever without
        // progress.
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Gives the first reason that applies, or an empty text when none does. The link case needs a
// status from lstat(): stat() and fstat() describe the file itself.
QString untrustedBecause(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a regular file");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user (uid %1)").arg(status.st_uid);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others can write to it (mode %1; chmod go-w makes it usable)")
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

bool readKeyFile(const QString &path, Key &key)
{
    // Not through a symbolic link, and only a file of this user's that no
    // one else can have written: another's key would open another's box.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // The status is taken from the open descriptor, so the file that is checked is the file that
    // is read. O_NONBLOCK above keeps open() from waiting on a named pipe, which is then turned
    // down here as not regular.
    if (::fstat(fd, &status) != 0 || !untrustedBecause(status).isEmpty()) {
        ::close(fd);
        return false;
    }
    // One byte more than a key, so that a longer file is seen as damaged.
    char buffer[crypto_secretbox_KEYBYTES + 1];
    ssize_t size = 0;
    for (;;) {
        size = ::read(fd, buffer, sizeof buffer);
        if (size >= 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    // With a 32-byte key the buffer takes 33: a file of 32 bytes passes, one of 31 or of 33 and
    // more does not, and a read error (-1) fails the same comparison.
    const bool whole = size == qint64(key.size());
    if (whole)
        std::copy(buffer, buffer + key.size(), key.begin());
    // Wiped on both outcomes, since even a file of the wrong length may hold key bytes.
    sodium_memzero(buffer, sizeof buffer);
    return whole;
}

/// Writes a new random key beside the final name and moves it into place.
/// link() keeps a key that another process made at the same moment; a damaged
/// key file is replaced, since nothing it protected can be read anyway.
bool makeKeyFile(const QString &path, Key &key)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    // mkpath() makes the parents with the usual mode; the last folder is made separately so that
    // it gets 0700. EEXIST means another process made it in between, which is fine.
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkstemp() writes the chosen name into this buffer. The file lies in the folder of the final
    // name because link() and rename() work within one file system.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        return false;
    randombytes_buf(key.data(), key.size());
    // fsync() comes before the final name is given, so that a crash does not leave that name on a
    // key that never reached the disk.
    const bool written = writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray finalName = QFile::encodeName(path);
    bool placed = false;
    if (written) {
        // When another key is already there and reads well, `key` takes its bytes in place of the
        // random ones. When it does not, readKeyFile() has left `key` alone, so the file that
        // rename() puts there still matches it.
        if (::link(temporary.constData(), finalName.constData()) == 0)
            placed = true;
        else if (errno == EEXIST && readKeyFile(path, key))
            placed = true;
        else
            placed = ::rename(temporary.constData(), finalName.constData()) == 0;
    }
    ::unlink(temporary.constData());
    return placed;
}

/// The secretbox key: the file's random bytes bound to this machine.
void deriveKey(const Key &fileKey, const QByteArray &machineId, Key &derived)
{
    // The context is hashed with the file's bytes as the hash key. Changing this text changes the
    // derived key, and passwords sealed earlier no longer open.
    const QByteArray context = QByteArrayLiteral("Tarvik password\n") + machineId;
    crypto_generichash(derived.data(), derived.size(), reinterpret_cast<const unsigned char *>(context.constData()),
                       size_t(context.size()), fileKey.data(), fileKey.size());
}

} // namespace

std::optional<QByteArray> protect(const QByteArray &plain, const QString &keyFile, const QByteArray &machineId)
{
    if (!ready())
        return std::nullopt;
    SecretKey fileKey;
    if (!readKeyFile(keyFile, fileKey.bytes) && !makeKeyFile(keyFile, fileKey.bytes))
        return std::nullopt;
    SecretKey key;
    deriveKey(fileKey.bytes, machineId, key.bytes);

    // Room for nonce, tag and text: a password of 8 bytes gives 24 + 16 + 8 = 48.
    QByteArray sealed(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, key.bytes.data());
    return sealed;
}

std::optional<QByteArray> unprotect(const QByteArray &sealed, const QString &keyFile, const QByteArray &machineId)
{
    // An empty password seals to exactly 40 bytes, so anything shorter cannot be a sealed form,
    // and the subtractions below do not wrap.
    if (!ready() || sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    SecretKey fileKey;
    // No key file is made here, unlike in protect(): a new key could not open what an older one
    // sealed.
    if (!readKeyFile(keyFile, fileKey.bytes))
        return std::nullopt;
    SecretKey key;
    deriveKey(fileKey.bytes, machineId, key.bytes);

    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const auto *box = nonce + crypto_secretbox_NONCEBYTES;
    const size_t boxSize = size_t(sealed.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray plain(qsizetype(boxSize - crypto_secretbox_MACBYTES), '\0');
    // Checks the tag before it decrypts, so a wrong key or a changed byte gives a failure and not
    // garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), box, boxSize, nonce,
                                   key.bytes.data())
        != 0)
        return std::nullopt;
    return plain;
}

QString whyUntrusted(const QString &path, bool followLinks)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // A file that is missing or cannot be examined also gets a reason, the system's own message.
    if ((followLinks ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return untrustedBecause(status);
}

QByteArray machineId()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            // An empty file does not end the search; the second path still gets its turn.
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

} // namespace PasswordProtection
