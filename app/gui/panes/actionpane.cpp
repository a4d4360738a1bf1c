// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/actionpane.h"

#include <QPushButton>

#include "widgets/messageboxes.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>

// Lays out a page of controls in dialog units and gives it the keyboard handling of a dialog.
// Subclass constructors place controls into one shared layout, and each resize applies that layout
// again at the new width. An Enter key that reaches the pane clicks the focused button or else
// runs enterPressed(), which RequestPane forwards to sendRequest(). Around an exchange,
// setRequestEnabled(false) and then setRequestEnabled(true) carry the focus across the disabled
// time.
ActionPane::ActionPane(QSize designSize, QWidget *parent)
    : QWidget(parent), m_layout(this, designSize)
{
    // A pane is a page of its own on the dialog face, inside the bar's grey.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

QSize ActionPane::sizeHint() const
{
    return m_layout.designSize();
}

QSize ActionPane::minimumSizeHint() const
{
    return {0, m_layout.designSize().height()};
}

QLabel *ActionPane::placeLabel(const QString &text, const QRect &dialogUnits, PaneLayout::Rule rule)
{
    return place(new QLabel(text), dialogUnits, rule);
}

void ActionPane::chainTabOrder(std::initializer_list<QWidget *> controls)
{
    // Null on the first pass, so {a, b, c} links a to b and b to c, and a single control links
    // nothing.
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void ActionPane::refuseField(const QString &text, QWidget *field)
{
    MessageBoxes::show(this, text, QStringLiteral("ERROR"), MessageIcon::Stop);
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}

void ActionPane::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Buttons in a plain widget let Enter through; press the focused one,
        // as a dialog would.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()); button && isAncestorOf(button))
            button->click();
        else
            enterPressed();
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ActionPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.apply(width());
}

void RequestPane::setRequestEnabled(bool enabled)
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // Asked before setEnabled(false), because disabling a focused button takes its focus away.
        if (!enabled && button->hasFocus())
            m_refocus = button;
        button->setEnabled(enabled);
    }
    if (enabled && m_refocus) {
        // A hidden pane takes no focus, yet the memory is dropped below either way.
        if (isVisible())
            m_refocus->setFocus();
        m_refocus = nullptr;
    }
}
