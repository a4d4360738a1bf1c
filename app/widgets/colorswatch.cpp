// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colorswatch.h"

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

const QCursor &hoverCursor()
{
    static const QCursor cursor(Qt::PointingHandCursor);
    return cursor;
}

const QCursor &pressedCursor()
{
    static const QCursor cursor(Qt::ClosedHandCursor);
    return cursor;
}

} // namespace

ColorSwatch::ColorSwatch(QWidget *parent) : QLabel(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void ColorSwatch::setBackColor(const QColor &color)
{
    QColor opaque = color.toRgb();
    opaque.setAlpha(255);
    m_backColor = opaque;
    redraw();
}

void ColorSwatch::setLabel(const QString &text, const QColor &textColor)
{
    m_textColor = textColor;
    setText(text);
    if (hasLabel())
        setCursor(m_pressed ? pressedCursor() : hoverCursor());
    else
        unsetCursor();
    redraw();
}

QColor ColorSwatch::backColor() const
{
    return m_backColor.value_or(QColor(Qt::black));
}

bool ColorSwatch::hasLabel() const
{
    return !text().isEmpty();
}

void ColorSwatch::redraw()
{
    // The parent's own painting under the label is refreshed too, at once.
    if (QWidget *parent = parentWidget(); parent && isVisible())
        parent->repaint(geometry());
    else
        repaint();
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backColor)
        painter.fillRect(contentsRect(), *m_backColor);
    drawFrame(&painter);
    if (hasLabel()) {
        if (!m_linkFont) {
            m_linkFont = parentWidget() ? parentWidget()->font() : font();
            m_linkFont->setUnderline(true);
        }
        painter.setFont(*m_linkFont);
        painter.setPen(m_textColor);
        painter.drawText(contentsRect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = m_backColor.value_or(palette().color(QPalette::Window));
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_pressed = true;
    if (hasLabel())
        setCursor(pressedCursor());
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QLabel::mouseReleaseEvent(event);
    m_pressed = false;
    if (hasLabel())
        setCursor(hoverCursor());
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}
