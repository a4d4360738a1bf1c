// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading the files a test hands to the program.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

/// Writes the bytes to the file, replacing what it held; false when it cannot.
inline bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes.data(), bytes.size()) == bytes.size();
}

/// The file's bytes; "(missing)" when it cannot be read, which no written content equals.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}
