// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using Field = std::pair<std::string, std::string>;

inline Field tag(std::string name, std::string value) { return {std::move(name), std::move(value)}; }

/// A contact on 20M with every required field valid (the band from FREQ);
/// fields given replace those of the same name or are added after them.
inline std::vector<Field> contact(const std::string &call, std::initializer_list<Field> changes = {})
{
    std::vector<Field> fields{tag("CALL", call),   tag("QSO_DATE", "20240315"), tag("TIME_ON", "1230"),
                              tag("FREQ", "14.074"), tag("MODE", "SSB"),         tag("RST_SENT", "59")};
    for (const Field &change : changes) {
        auto same = std::find_if(fields.begin(), fields.end(), [&](const Field &f) { return f.first == change.first; });
        if (same != fields.end())
            same->second = change.second;
        else
            fields.push_back(change);
    }
    return fields;
}

/// An ADIF file: a header, then one line per record.
inline QByteArray adif(const std::vector<std::vector<Field>> &records)
{
    std::string text = "Tarvik test log <EOH>\n";
    for (const auto &record : records) {
        for (const auto &[name, value] : record)
            text += "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
        text += "<EOR>\n";
    }
    return QByteArray::fromStdString(text);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}
