// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for the widget tests of the desktop program: a private settings
// store, recorders for the message boxes and file dialogs, and a contact that
// passes every check.

#include "adiftesting.h"
#include "filetesting.h"
#include "temporarylocations.h"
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

struct Box {
    QString text;
    QString caption;
    MessageIcon icon;
};

/// Records every message box instead of showing it, and answers every
/// question whether to save with `saveAnswer` (Discard unless set), keeping
/// each as "caption|text".
class RecordedBoxes {
public:
    RecordedBoxes()
    {
        MessageBoxes::setHandler([this](QWidget *, const QString &text, const QString &caption, MessageIcon icon) {
            boxes.push_back({text, caption, icon});
        });
        MessageBoxes::setSaveQuestionHandler([this](QWidget *, const QString &text, const QString &caption) {
            questions.push_back(caption + QLatin1Char('|') + text);
            return saveAnswer;
        });
    }
    ~RecordedBoxes()
    {
        MessageBoxes::setHandler({});
        MessageBoxes::setSaveQuestionHandler({});
    }
    std::vector<Box> boxes;
    MessageBoxes::SaveChoice saveAnswer = MessageBoxes::SaveChoice::Discard;
    std::vector<QString> questions;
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

/// A contact that passes every check unless a field says otherwise, ended by CR LF.
inline std::string contact(const std::string &call, const std::string &band = "20M", const std::string &rst = "59")
{
    using adiftest::field;
    return adiftest::record({field("CALL", call), field("QSO_DATE", "20240131"), field("TIME_ON", "1230"),
                             field("BAND", band), field("MODE", "SSB"), field("RST_SENT", rst),
                             field("COMMENT", "Tnx QSO")})
        + "\r\n";
}

} // namespace guitest
