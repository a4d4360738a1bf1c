/*
 * Paints a label as a colour swatch with optional underlined, link-like text, and makes it act as
 * a button. The setters store colour and text and repaint at once; paintEvent() draws from that
 * state. Mouse and keyboard both end in the clicked signal, with or without text, while m_pressed
 * links a press to its release and selects the cursor.
 */
#include "colorlabel.h"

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

CColorLabel::CColorLabel(QWidget *parent) : QLabel(parent)
{
    // Tab reaches the label but a mouse click does not, so clicking leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void CColorLabel::setBackColor(ColorRef color)
{
    m_backColor = color;
    redraw();
}

void CColorLabel::setLabel(const QString &text, ColorRef textColor)
{
    m_textColor = textColor;
    setText(text);
    if (hasLabel())
        setCursor(m_pressed ? pressedCursor() : hoverCursor());
    else
        unsetCursor();
    redraw();
}

ColorRef CColorLabel::backColor() const
{
    // An unset colour reads as 0, the same as a colour explicitly set to 0; only paintEvent()
    // tells them apart, by skipping the fill.
    return m_backColor.value_or(0);
}

bool CColorLabel::hasLabel() const
{
    return !text().isEmpty();
}

void CColorLabel::redraw()
{
    // The parent's own painting under the label is refreshed too, at once.
    if (QWidget *parent = parentWidget(); parent && isVisible())
        parent->repaint(geometry());
    else
        repaint();
}

void CColorLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backColor)
        painter.fillRect(contentsRect(), toQColor(*m_backColor));
    // Drawn after the fill, which would otherwise cover any part of the frame it overlaps.
    drawFrame(&painter);
    if (hasLabel()) {
        // Built at the first paint that has text and then kept, so the parent's font at that
        // moment is the one used.
        if (!m_linkFont) {
            m_linkFont = parentWidget() ? parentWidget()->font() : font();
            m_linkFont->setUnderline(true);
        }
        painter.setFont(*m_linkFont);
        painter.setPen(toQColor(m_textColor));
        painter.drawText(contentsRect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = m_backColor ? toQColor(*m_backColor) : palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CColorLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_pressed = true;
    if (hasLabel())
        setCursor(pressedCursor());
}

void CColorLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QLabel::mouseReleaseEvent(event);
    // Cleared before clicked is emitted, so a slot that calls setLabel() gets the hover cursor and
    // not the pressed one.
    m_pressed = false;
    if (hasLabel())
        setCursor(hoverCursor());
    // Releasing outside the label cancels the click, as with a push button.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void CColorLabel::keyPressEvent(QKeyEvent *event)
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
