// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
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
 *
 * Assistive technology sees a swatch as a button whose value names its
 * colour ("Grid Background: light grey, #C0C0C0") and a label with text as a
 * link; both have a press action that emits clicked().
 */
class ColorSwatch : public QLabel {
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    /// Fills the label (inside its frame, if it has one) with `color` from now on and repaints it, together
    /// with the parent's area under it, at once. Until the first call the
    /// parent shows through.
    /// The colour is taken opaque.
    virtual void setBackColor(const QColor &color);
    /// Shows `text` in `textColor`, underlined in the parent's font, centred.
    /// An empty text makes the label a swatch again.
    virtual void setLabel(const QString &text, const QColor &textColor);
    /// The colour last given to setBackColor() (black before any).
    QColor backColor() const;
    bool hasBackColor() const { return m_backColor.has_value(); }
    bool hasLabel() const;
    /// Emits clicked(), as a click does.
    void click();

    /// A colour in words and as hex: "light grey, #C0C0C0".
    static QString describeColor(const QColor &color);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void redraw();

    std::optional<QColor> m_backColor;
    QColor m_textColor = Qt::black;
    std::optional<QFont> m_linkFont;
    bool m_pressed = false;
};
