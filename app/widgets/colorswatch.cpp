// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colorswatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// Paints a label as a plain colour patch or, once it has text, as an underlined link, and reports
// presses on it. The setters store colour and text and repaint at once through redraw(), and
// paintEvent() draws from that stored state. Mouse, keyboard and assistive technology all end in
// click(), which emits the signal. The first swatch constructed installs the factory through which
// Qt obtains the accessible interface, and that interface reads the swatch's current state on each
// query.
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

/// A swatch as a button that tells its colour, a label with text as a link.
class SwatchAccessible : public QAccessibleWidget {
public:
    // Button is only what the base is given; role() decides again on each query, since setLabel()
    // can turn a swatch into a link and back.
    explicit SwatchAccessible(ColorSwatch *swatch) : QAccessibleWidget(swatch, QAccessible::Button) {}

    ColorSwatch *swatch() const { return static_cast<ColorSwatch *>(widget()); }

    QAccessible::Role role() const override { return swatch()->hasLabel() ? QAccessible::Link : QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        ColorSwatch *s = swatch();
        switch (t) {
        case QAccessible::Name:
            if (!s->accessibleName().isEmpty())
                return s->accessibleName();
            return s->text();
        case QAccessible::Value:
            if (s->hasLabel())
                return s->toolTip();
            if (!s->hasBackColor())
                return {};
            return text(QAccessible::Name) + QStringLiteral(": ") + ColorSwatch::describeColor(s->backColor());
        case QAccessible::Description:
            if (!s->accessibleDescription().isEmpty())
                return s->accessibleDescription();
            // Where the value is not read out, the description still says the colour.
            if (!s->hasLabel() && s->hasBackColor())
                return ColorSwatch::describeColor(s->backColor());
            return s->toolTip();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            // click() does not look at the enabled state, so the test has to be here. A press on a
            // disabled swatch is still consumed and does not reach the base class.
            if (swatch()->isEnabled())
                swatch()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *swatchFactory(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name first and then with its base classes' names, so a
    // subclass is matched here too unless something answers for it earlier. Null leaves the object
    // to other factories.
    if (className == QLatin1String("ColorSwatch") && object && object->isWidgetType())
        return new SwatchAccessible(static_cast<ColorSwatch *>(object));
    return nullptr;
}

struct ColorWord {
    int hueEnd; ///< hues below this (degrees) and above the previous entry's
    const char *name;
};

// Must stay in ascending order, because the first entry whose end lies above the hue wins: 14 is
// red, 15 already orange. Red stands at both ends since it spans the wrap from 345 through 359 to
// 0.
constexpr ColorWord HueNames[] = {
    {15, "red"},   {45, "orange"}, {70, "yellow"},  {165, "green"},
    {195, "cyan"}, {255, "blue"},  {290, "purple"}, {345, "pink"}, {360, "red"},
};

} // namespace

ColorSwatch::ColorSwatch(QWidget *parent) : QLabel(parent)
{
    // The initialiser of a function-local static runs once, so further swatches do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(swatchFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::TabFocus);
}

QString ColorSwatch::describeColor(const QColor &color)
{
    const qreal lightness = color.lightnessF();
    QString words;
    // Hue says little about a colour that is nearly grey, black or white, so these are named by
    // lightness alone: #C0C0C0 has saturation 0 and lightness about 0.75, giving "light grey".
    // #000080 goes to the other branch: hue 240 is blue and lightness about 0.25 makes it "dark
    // blue".
    if (color.hslSaturationF() < 0.15 || lightness < 0.06 || lightness > 0.97) {
        words = lightness < 0.1    ? QStringLiteral("black")
                : lightness < 0.35 ? QStringLiteral("dark grey")
                : lightness < 0.65 ? QStringLiteral("grey")
                : lightness < 0.9  ? QStringLiteral("light grey")
                                   : QStringLiteral("white");
    } else {
        const int hue = std::max(0, color.hslHue());
        const char *name = "red";
        for (const ColorWord &word : HueNames) {
            if (hue < word.hueEnd) {
                name = word.name;
                break;
            }
        }
        words = QLatin1String(name);
        if (lightness < 0.3)
            words.prepend(QStringLiteral("dark "));
        else if (lightness > 0.65)
            words.prepend(QStringLiteral("light "));
    }
    return words + QStringLiteral(", ") + color.name(QColor::HexRgb).toUpper();
}

void ColorSwatch::click()
{
    emit clicked();
}

void ColorSwatch::setBackColor(const QColor &color)
{
    // Converted to RGB first, because QColor treats the same colour in two different specs as
    // unequal, which would upset the comparison below.
    QColor opaque = color.toRgb();
    opaque.setAlpha(255);
    // Compared before the new value is stored. An empty optional differs from every colour, so the
    // first call counts as a change even for black.
    const bool changed = m_backColor != opaque;
    m_backColor = opaque;
    redraw();
    if (changed && !hasLabel() && QAccessible::isActive()) {
        QAccessibleValueChangeEvent value(this, QAccessible::queryAccessibleInterface(this)->text(QAccessible::Value));
        QAccessible::updateAccessibility(&value);
        QAccessibleEvent description(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

void ColorSwatch::setLabel(const QString &text, const QColor &textColor)
{
    m_textColor = textColor;
    setText(text);
    // The text may change while the button is held, so the cursor follows the pressed state.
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

// Repainting the parent's rectangle also paints the children in it, this label included, so one
// call serves both.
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
        // The underlined copy is made at the first painting with text and reused from then on.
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
        // A style may pick a contrasting line from this, so it gets the colour that lies behind
        // the focus frame.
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
    // Reset before click(), since a slot may run a modal dialog and not return for a while.
    m_pressed = false;
    if (hasLabel())
        setCursor(hoverCursor());
    // The label receives the release even after the pointer has left it; letting go outside
    // cancels the click.
    if (rect().contains(event->position().toPoint()))
        click();
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The base class is not called, so Return does not travel on to a surrounding dialog and
        // press its default button.
        click();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}
