// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settingsstore.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>

/// The settings file as another program or an older version left it.
inline void writeRawSettings(const QByteArray &lines)
{
    QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath());
    QFile file(SettingsStore::filePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[General]\n" + lines);
}

/// The files under `folder` whose bytes hold `needle`, as a user's grep -r
/// would find them.
inline QStringList filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

/// The value `name` as the settings file holds it now; invalid when absent.
inline QVariant rawSetting(const char *name)
{
    return QSettings(SettingsStore::filePath(), QSettings::IniFormat).value(QLatin1String(name));
}
