// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/recentfiles.h"

#include "settings/settingsstore.h"

#include <QFileInfo>

namespace RecentFiles {

namespace {

// Keeps the recent logs and the last folders in the settings alone: each call opens the store anew
// and nothing is cached here. Adding or removing a log reads the list, edits it and writes all the
// slots back through writeRecentLogs(). Adding one also stores its folder.
constexpr int PathLimit = 4096;

// Keys count from one: index 0 gives RecentLog1.
QByteArray recentKey(int index)
{
    return "RecentLog" + QByteArray::number(index + 1);
}

const char *folderKey(Kind kind)
{
    return kind == Kind::Log ? "LastLogFolder" : "LastTextFolder";
}

void writeRecentLogs(const QStringList &logs)
{
    SettingsStore store = SettingsStore::openOrCreate();
    // Slots past the end of the list are removed, or a shortened list would leave old entries
    // behind.
    for (int i = 0; i < MaxRecentLogs; ++i) {
        if (i < logs.size())
            store.writeText(recentKey(i).constData(), logs[i]);
        else
            store.remove(recentKey(i).constData());
    }
    store.close();
}

} // namespace

QStringList recentLogs()
{
    const SettingsStore store = SettingsStore::openExisting();
    QStringList logs;
    for (int i = 0; i < MaxRecentLogs; ++i) {
        if (std::optional<QString> path = store.readText(recentKey(i).constData(), PathLimit); path && !path->isEmpty())
            logs << *path;
    }
    return logs;
}

void addRecentLog(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList logs = recentLogs();
    // Removing before prepending moves a known path to the front instead of listing it twice.
    logs.removeAll(absolute);
    logs.prepend(absolute);
    writeRecentLogs(logs.mid(0, MaxRecentLogs));
    rememberFolder(Kind::Log, absolute);
}

void removeRecentLog(const QString &path)
{
    // The path is compared as given, so it must be in the absolute form addRecentLog() stored.
    QStringList logs = recentLogs();
    logs.removeAll(path);
    writeRecentLogs(logs);
}

QString lastFolder(Kind kind)
{
    return SettingsStore::openExisting().readText(folderKey(kind), PathLimit).value_or(QString());
}

void rememberFolder(Kind kind, const QString &filePath)
{
    SettingsStore store = SettingsStore::openOrCreate();
    store.writeText(folderKey(kind), QFileInfo(filePath).absolutePath());
    store.close();
}

} // namespace RecentFiles
