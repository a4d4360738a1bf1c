// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/panes/actionpane.h"
#include "widgets/messageboxes.h"

#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

/// Points the settings and the key file into `home`, so that the panes start
/// from an empty settings store.
inline void useSettingsHome(const QTemporaryDir &home)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
}

/// Records every message box instead of showing it.
class MessageRecorder {
public:
    struct Box {
        QString text;
        QString caption;
        MessageIcon icon;
    };

    MessageRecorder()
    {
        MessageBoxes::setHandler([this](QWidget *, const QString &text, const QString &caption, MessageIcon icon) {
            boxes.push_back({text, caption, icon});
        });
        // A window closed with a batch under way asks whether to save: never here.
        MessageBoxes::setSaveQuestionHandler(
            [](QWidget *, const QString &, const QString &) { return MessageBoxes::SaveChoice::Discard; });
    }
    ~MessageRecorder()
    {
        MessageBoxes::setHandler({});
        MessageBoxes::setSaveQuestionHandler({});
    }

    /// The one box shown, as "caption|icon|text", or what went wrong.
    QString onlyFieldError() const
    {
        if (boxes.size() != 1)
            return QStringLiteral("%1 boxes").arg(boxes.size());
        const Box &box = boxes.front();
        return QStringLiteral("%1|%2|%3").arg(box.caption).arg(int(box.icon)).arg(box.text);
    }

    QList<Box> boxes;
};

/// What a field error from a pane looks like to onlyFieldError().
inline QString fieldError(const QString &text)
{
    return QStringLiteral("ERROR|%1|%2").arg(int(MessageIcon::Stop)).arg(text);
}

/// Keeps every packet a pane emits.
class PacketRecorder {
public:
    explicit PacketRecorder(RequestPane *pane)
    {
        QObject::connect(pane, &RequestPane::requestPacket, pane,
                         [this](const RequestPacket &packet) { packets.push_back(packet); });
    }

    /// The one packet, as "kind|data" with line feeds shown as '/', or how many came.
    std::string only() const
    {
        if (packets.size() != 1)
            return std::to_string(packets.size()) + " packets";
        std::string data = packets.front().data;
        for (char &c : data)
            if (c == '\n')
                c = '/';
        return std::to_string(packets.front().kind) + "|" + data;
    }

    std::vector<RequestPacket> packets;
};

/// The pane's child named `name`; fails the test when there is none.
template <class Control>
Control *child(QWidget *pane, const QString &name)
{
    auto *control = pane->findChild<Control *>(name);
    if (!control)
        qFatal("no %s named %s", Control::staticMetaObject.className(), qPrintable(name));
    return control;
}

inline QLineEdit *edit(QWidget *pane, const QString &name)
{
    return child<QLineEdit>(pane, name);
}

/// Replaces the edit's text as if the user had cleared it and typed `text`;
/// characters beyond ASCII arrive as an input method would insert them.
inline void retype(QLineEdit *edit, const QString &text)
{
    edit->clear();
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, char(c.unicode()));
        else
            edit->insert(QString(c));
    }
}

/// Shows the pane as the active window, so that focus moves as it does on screen.
inline bool showActive(QWidget *pane)
{
    pane->show();
    pane->activateWindow();
    return QTest::qWaitForWindowActive(pane);
}
