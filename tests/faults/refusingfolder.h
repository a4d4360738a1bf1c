// SPDX-License-Identifier: GPL-3.0-or-later
// A folder that refuses writes, holding one existing file with known content.
// As root (which ignores file modes) it is a small tmpfs mounted for the
// test: read-only, or full to the last byte. Otherwise a read-only folder is
// mode 0555, and a full one cannot be made.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace faults {

class RefusingFolder {
public:
    enum class Kind { ReadOnly, Full };

    explicit RefusingFolder(Kind kind);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder &) = delete;
    RefusingFolder &operator=(const RefusingFolder &) = delete;

    /// False when this machine cannot make such a folder; why() says why.
    bool isReady() const { return m_ready; }
    QString why() const { return m_why; }

    /// A file that exists and holds existingContent().
    QString existingFile() const { return m_existing; }
    QByteArray existingContent() const;
    /// A file that does not exist yet, in the folder.
    QString newFile() const { return m_new; }
    /// The existing file's bytes as they are now.
    QByteArray currentContent() const;

private:
    bool mountTmpfs(Kind kind);

    QTemporaryDir m_root;
    QString m_folder;
    QString m_existing;
    QString m_new;
    bool m_mounted = false;
    bool m_simulated = false;
    bool m_ready = false;
    QString m_why;
};

} // namespace faults
