// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settingsstore.h"

#include <QFont>
#include <QLabel>
#include <optional>

/**
 * A small label with a background colour of its own: without text a colour
 * swatch (the Preferences dialog), with text an underlined link (the About
 * box). Over a label with text the pointer becomes a pointing hand, and a
 * closed hand while the button is held; a swatch keeps the arrow.
 *
 * A click (or Space/Return when it has the focus) emits clicked().
 */
class ColorSwatch : public QLabel {
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    /// Fills the label (inside its frame, if it has one) with `color` from now on and repaints it, together
    /// with the parent's area under it, at once. Until the first call the
    /// parent shows through.
    virtual void setBackColor(StoredColor color);
    /// Shows `text` in `textColor`, underlined in the parent's font, centred.
    /// An empty text makes the label a swatch again.
    virtual void setLabel(const QString &text, StoredColor textColor);
    /// The colour last given to setBackColor() (0 before any).
    StoredColor backColor() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();
    bool hasLabel() const;

    std::optional<StoredColor> m_backColor;
    StoredColor m_textColor = 0;
    std::optional<QFont> m_linkFont;
    bool m_pressed = false;
};
