// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QWidget;

/// The one way the program asks for a file name. An empty result means Cancel.
namespace FileDialogs {

enum class Mode { Open, Save };

struct Request {
    Mode mode = Mode::Open;
    QString caption;
    QString directory;     ///< folder to start in, or a full default path
    QString defaultSuffix; ///< appended by Save when the name has none, without the dot
    QString filter;        ///< "ADIF files (*.adi *.adif);;All files (*)"
    /// False shows each filter entry by the text before its last parentheses
    /// only, so that an entry "Text files (*.txt) (*)" reads "Text files
    /// (*.txt)" and shows every file.
    bool showFilterPatterns = true;
};

using Handler = std::function<QString(QWidget *parent, const Request &request)>;

QString ask(QWidget *parent, const Request &request);

/// Replaces the real dialog; an empty handler restores it.
void setHandler(Handler handler);

} // namespace FileDialogs
