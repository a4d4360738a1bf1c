// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/usermessage.h"

#include <QString>
#include <functional>

class QWidget;

/// The one way the program shows a message box. Every box is modal with an OK
/// button, but for the question whether to save. Tests install a handler that
/// records the box and returns at once.
namespace MessageBoxes {

using Handler = std::function<void(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon)>;

void show(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon);
void show(QWidget *parent, const UserMessage &message);

/// Replaces the real message box; an empty handler restores it.
void setHandler(Handler handler);

/// The answers to askToSave(); closing the box is Cancel.
enum class SaveChoice { Save, Discard, Cancel };
using SaveQuestionHandler = std::function<SaveChoice(QWidget *parent, const QString &text, const QString &caption)>;

/// Asks a question with the buttons Save (the default), Discard and Cancel.
SaveChoice askToSave(QWidget *parent, const QString &text, const QString &caption);
/// Replaces the real question box; an empty handler restores it.
void setSaveQuestionHandler(SaveQuestionHandler handler);

/// A MessageSink that shows each core message as a box over `parent`.
class Sink : public MessageSink {
public:
    explicit Sink(QWidget *parent) : m_parent(parent) {}
    void show(const UserMessage &message) override { MessageBoxes::show(m_parent, message); }
    /// For a sink made before the window it shows its boxes over.
    void setParent(QWidget *parent) { m_parent = parent; }

private:
    QWidget *m_parent;
};

} // namespace MessageBoxes
