// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaType>
#include <QSettings>
#include <QString>

/**
 * The text form of the settings file: the INI form of QSettings::IniFormat,
 * read and written by the program itself so that a file's bytes can be read
 * without the file (the settings store reads its file through these, and so
 * does the fuzz target from memory).
 *
 * Keys of the [General] section stand alone ("Callsign"); a key of any other
 * section is "Section/key". Values come back with the types QSettings gives
 * them: a QString, a QStringList for a comma-separated list, a QByteArray for
 * "@ByteArray(...)", a QVariant decoded from "@Variant(...)", and so on.
 */
namespace settingsformat {

/**
 * A value in the binary form of a type the program never reads
 * ("@Variant(...)" of a list, a map or a user type, "@DateTime(...)"),
 * kept as written so that a save writes it back unchanged. Decoding such
 * forms could be told by damaged bytes to reserve gigabytes; the types the
 * program reads (texts, bytes, numbers) are decoded.
 */
struct EncodedValue {
    QString text; ///< the whole form, "@Variant(" to ")"
    bool operator==(const EncodedValue &) const = default;
};

/// The keys and values in a settings file's text. Damaged lines are skipped;
/// what can be read is read.
QSettings::SettingsMap parse(QByteArrayView text);

/// The text of a settings file holding these values: [General] first, then
/// the other sections, each section's keys in order.
QByteArray serialize(const QSettings::SettingsMap &values);

/// The QSettings format that reads a file with parse() and writes it with
/// serialize(); registered on first use.
QSettings::Format format();

} // namespace settingsformat

Q_DECLARE_METATYPE(settingsformat::EncodedValue)
