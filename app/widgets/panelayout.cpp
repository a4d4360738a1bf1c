// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/panelayout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

PaneLayout::PaneLayout(const QWidget *pane, QSize designSize)
{
    const QFontMetrics metrics(pane->font());
    // Average width of the 52 letters, rounded, as dialog templates measure it.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average, and adding 1 before halving rounds it: 395 pixels
    // give 15, then 16 / 2 = 8, for an average of 7.6.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
    // toPixels() reads both base units, so this has to come after them.
    m_designSize = toPixels(QRect(QPoint(0, 0), designSize)).size();
}

// Converts edges, not sizes, so that rectangles touching in dialog units also touch in pixels.
// With m_baseX 7, x 2 and width 1 give edges 4 and 5, a width of 1, though one unit alone rounds
// to 2.
QRect PaneLayout::toPixels(const QRect &dialogUnits) const
{
    const auto x = [this](int units) { return (units * m_baseX + 2) / 4; };
    const auto y = [this](int units) { return (units * m_baseY + 4) / 8; };
    const int left = x(dialogUnits.x());
    const int top = y(dialogUnits.y());
    return QRect(left, top, x(dialogUnits.x() + dialogUnits.width()) - left,
                 y(dialogUnits.y() + dialogUnits.height()) - top);
}

void PaneLayout::add(QWidget *control, const QRect &dialogUnits, Rule rule)
{
    QRect design = toPixels(dialogUnits);
    // Fonts here are not the ones the units were drawn for: let no text be cut.
    const QSize least = control->minimumSizeHint();
    design.setHeight(qMax(design.height(), least.height()));
    if (qobject_cast<QLabel *>(control))
        design.setWidth(qMax(design.width(), control->sizeHint().width()));
    else if (rule == Rule::PinRight && design.width() < least.width())
        design.setLeft(design.right() + 1 - least.width());
    // The margin is taken after any growth, so at the design width apply() reproduces this
    // geometry. The control is held by plain pointer and must outlive later apply() calls.
    m_entries.push_back({control, rule, design, m_designSize.width() - (design.x() + design.width())});
    control->setGeometry(design);
}

void PaneLayout::apply(int width) const
{
    for (const Entry &entry : m_entries) {
        // Each call starts from the design rectangle, so repeated resizing accumulates no error.
        QRect place = entry.design;
        const int right = width - entry.rightMargin;
        switch (entry.rule) {
        case Rule::Fixed:
            break;
        case Rule::Stretch:
            place.setWidth(qMax(0, right - place.x()));
            break;
        case Rule::PinRight:
            place.moveLeft(right - place.width());
            break;
        }
        entry.control->setGeometry(place);
    }
}
