// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>

/// Cells and library texts are 8-bit bytes. They are shown as UTF-8 when they
/// are valid UTF-8 and as Latin-1 otherwise, so that no byte is ever lost.
inline QString textFromBytes(std::string_view bytes)
{
    bool ascii = true;
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return text;
}

/// What an edited text is written back as.
inline std::string bytesFromText(const QString &text)
{
    return text.toStdString();
}
