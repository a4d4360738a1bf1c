// SPDX-License-Identifier: GPL-3.0-or-later
#include "refusingfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faults {

namespace {

// The constructor makes the folder inside a temporary root and turns writing off by one of two
// routes, chosen by the effective user: a tmpfs mounted over it, or mode bits. Both write the
// existing file first, because afterwards the folder would refuse it too. When a step fails,
// m_ready stays false.
const QByteArray Content = "<CALL:6>N0PREV <QSO_DATE:8>20230101 <TIME_ON:4>0000 <BAND:3>40M <MODE:2>CW "
                           "<RST_SENT:3>599 <EOR>\r\n";

// QFile buffers, so write() can accept bytes the disk later refuses; flush() brings that failure
// into the result.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

RefusingFolder::RefusingFolder(Kind kind)
{
    m_folder = m_root.filePath(QStringLiteral("refusing"));
    if (!m_root.isValid() || !QDir().mkpath(m_folder)) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    m_existing = m_folder + QStringLiteral("/previous.adi");
    m_new = m_folder + QStringLiteral("/new.adi");
    if (::geteuid() == 0) {
        m_ready = mountTmpfs(kind);
        return;
    }
    if (kind == Kind::ReadOnly) {
        // 0555 stops files from being created or removed, 0444 stops the existing one from being
        // rewritten. Both are needed, as a folder's mode does not guard a file's bytes.
        m_ready = writeWhole(m_existing, Content) && ::chmod(QFile::encodeName(m_existing), 0444) == 0
                  && ::chmod(QFile::encodeName(m_folder), 0555) == 0;
        if (!m_ready)
            m_why = QStringLiteral("cannot make a read-only folder");
        return;
    }
    // /dev/full fails every write with ENOSPC, but it is a device, which the
    // program no longer writes to: only a tmpfs, which needs root, fills up.
    m_why = QStringLiteral("a full file system needs root to mount a tmpfs");
}

bool RefusingFolder::mountTmpfs(Kind kind)
{
    const QByteArray folder = QFile::encodeName(m_folder);
    // The size bounds the fill loop below: 65536 bytes take at most 16 blocks of 4096.
    if (::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        m_why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Set before the later steps, so the destructor unmounts even when one of them fails.
    m_mounted = true;
    if (!writeWhole(m_existing, Content)) {
        m_why = QStringLiteral("cannot write the existing file");
        return false;
    }
    if (kind == Kind::ReadOnly) {
        if (::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
            m_why = QStringLiteral("cannot make the tmpfs read-only");
            return false;
        }
        return true;
    }
    // Fill every page but what the existing file's last page still holds, so
    // that an append first succeeds in part and then fails.
    const int fd = ::open(QFile::encodeName(m_folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Read before close(), which may change errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    if (!full)
        m_why = QStringLiteral("cannot fill the tmpfs");
    return full;
}

RefusingFolder::~RefusingFolder()
{
    // Runs before m_root is destroyed and deletes the folder. MNT_DETACH works even while a file
    // there is open; 0755 restores the permission needed to remove the files inside.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    else if (!m_simulated)
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
}

QByteArray RefusingFolder::existingContent() const
{
    return m_simulated ? QByteArray() : Content;
}

QByteArray RefusingFolder::currentContent() const
{
    if (m_simulated)
        return {};
    QFile file(m_existing);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace faults
