// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/**
 * What the program remembers of the files a user works with, kept in the
 * settings: the last logs opened (most recent first, at most MaxRecentLogs)
 * and the folder last used for each kind of file, where the next file dialog
 * of that kind starts.
 */
namespace RecentFiles {

inline constexpr int MaxRecentLogs = 8;

/// ADIF logs (open, Save Log As, the result-group exports) and text logs (the response logs).
enum class Kind { Log, Text };

QStringList recentLogs();
/// Puts `path` first (once) and keeps the newest MaxRecentLogs; also remembers its folder.
void addRecentLog(const QString &path);
void removeRecentLog(const QString &path);

/// The folder the last dialog for `kind` chose a file in; empty before any.
QString lastFolder(Kind kind);
/// Remembers the folder of `filePath` for the next dialog of `kind`.
void rememberFolder(Kind kind, const QString &filePath);

} // namespace RecentFiles
