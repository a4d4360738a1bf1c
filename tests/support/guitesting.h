// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for the widget tests of the desktop program: a private settings
// store, recorders for the message boxes and file dialogs, and tiny ADIF
// builders.

#include "widgets/filedialogs.h"
#include "widgets/messageboxes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

/// Points the settings and the password key at a fresh folder for its lifetime.
class TempSettings {
public:
    TempSettings()
    {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            m_old.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, m_dir.filePath(QLatin1String(name)).toLocal8Bit());
        }
    }
    ~TempSettings()
    {
        for (const auto &[name, value] : m_old) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_old;
};

struct Box {
    QString text;
    QString caption;
    MessageIcon icon;
};

/// Records every message box instead of showing it.
class RecordedBoxes {
public:
    RecordedBoxes()
    {
        MessageBoxes::setHandler([this](QWidget *, const QString &text, const QString &caption, MessageIcon icon) {
            boxes.push_back({text, caption, icon});
        });
    }
    ~RecordedBoxes() { MessageBoxes::setHandler({}); }
    std::vector<Box> boxes;
};

/// Answers every file dialog with `answer` and keeps the requests.
class RecordedFileDialogs {
public:
    explicit RecordedFileDialogs(QString answer = {}) : answer(std::move(answer))
    {
        FileDialogs::setHandler([this](QWidget *, const FileDialogs::Request &request) {
            requests.push_back(request);
            return this->answer;
        });
    }
    ~RecordedFileDialogs() { FileDialogs::setHandler({}); }
    QString answer;
    std::vector<FileDialogs::Request> requests;
};

/// One ADIF field: <NAME:length>value.
inline std::string tag(const std::string &name, const std::string &value)
{
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
}

/// A record of fields, ended by <EOR> and CR LF.
inline std::string record(std::initializer_list<std::string> fields)
{
    std::string text;
    for (const std::string &field : fields)
        text += field + " ";
    return text + "<EOR>\r\n";
}

/// A contact that passes every check unless a field says otherwise.
inline std::string contact(const std::string &call, const std::string &band = "20M", const std::string &rst = "59")
{
    return record({tag("CALL", call), tag("QSO_DATE", "20240131"), tag("TIME_ON", "1230"), tag("BAND", band),
                   tag("MODE", "SSB"), tag("RST_SENT", rst), tag("COMMENT", "Tnx QSO")});
}

inline bool writeFile(const QString &path, const std::string &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace guitest
