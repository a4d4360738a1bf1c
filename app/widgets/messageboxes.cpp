// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/messageboxes.h"

#include <QMessageBox>

namespace MessageBoxes {
namespace {

// Shows messages and the save question as modal boxes, or hands them to a replacement. The two
// replacements live in function-local statics, empty until a setter fills them, and are looked up
// at each call, so a swap takes effect with the next box. The UserMessage overload converts the
// core's strings and joins the same path as the plain one.
Handler &handler()
{
    static Handler installed;
    return installed;
}

SaveQuestionHandler &saveQuestionHandler()
{
    static SaveQuestionHandler installed;
    return installed;
}

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void show(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon)
{
    if (handler()) {
        handler()(parent, text, caption, icon);
        return;
    }
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void show(QWidget *parent, const UserMessage &message)
{
    // fromStdString() reads the core's bytes as UTF-8.
    show(parent, QString::fromStdString(message.text), QString::fromStdString(message.caption), message.icon);
}

void setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}

SaveChoice askToSave(QWidget *parent, const QString &text, const QString &caption)
{
    if (saveQuestionHandler())
        return saveQuestionHandler()(parent, text, caption);
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the box then makes exec() return Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    // Anything but Save or Discard counts as Cancel, so that no unexpected result discards work.
    default: return SaveChoice::Cancel;
    }
}

void setSaveQuestionHandler(SaveQuestionHandler replacement)
{
    saveQuestionHandler() = std::move(replacement);
}

} // namespace MessageBoxes
