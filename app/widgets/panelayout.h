// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

/**
 * Places a pane's controls from rectangles in dialog units and keeps them
 * placed as the pane's width changes. Dialog units follow the pane's font: a
 * horizontal unit is a quarter of the font's average character width, a
 * vertical unit an eighth of its height, so a pane keeps its proportions with
 * any font.
 *
 * The controls' distances to the right edge are taken against the design
 * width. Vertical positions and heights never change. No minimum width is
 * enforced: a pane narrower than its design shrinks its stretched controls.
 */
class PaneLayout {
public:
    enum class Rule {
        Fixed,    ///< never moves
        Stretch,  ///< left edge fixed, right edge keeps its distance to the pane's right edge
        PinRight, ///< width fixed, right edge keeps its distance to the pane's right edge
    };

    /// `pane` supplies the font; `designSize` is the pane's size in dialog units.
    PaneLayout(const QWidget *pane, QSize designSize);

    /// The pane's design size in pixels.
    QSize designSize() const { return m_designSize; }
    QRect toPixels(const QRect &dialogUnits) const;

    /// Puts `control` at `dialogUnits` and follows `rule` from now on. The
    /// units were drawn for a narrower font, so a control smaller than it
    /// needs grows: downwards; a label to the right; a control pinned right
    /// to the left.
    void add(QWidget *control, const QRect &dialogUnits, Rule rule);

    /// Moves every control for a pane `width` pixels wide.
    void apply(int width) const;

private:
    struct Entry {
        QWidget *control;
        Rule rule;
        QRect design;    ///< pixels, at the design width
        int rightMargin; ///< design width minus the right edge
    };

    int m_baseX = 0;
    int m_baseY = 0;
    QSize m_designSize;
    std::vector<Entry> m_entries;
};
