// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/panelayout.h"
#include "core/requestpacket.h"

#include <QPointer>
#include <QWidget>

#include <initializer_list>

class QLabel;
class QPushButton;

/**
 * A page of the navigation bar that starts work with its buttons. Controls
 * are placed in dialog units through place() and follow the pane's width.
 *
 * Keys: Enter on a focused button presses that button; Enter anywhere else
 * runs enterPressed(). Escape does nothing, so the pane stays on screen.
 */
class ActionPane : public QWidget {
    Q_OBJECT

public:
    /// The design size in pixels of the pane's font.
    QSize sizeHint() const override;
    /// As tall as the design, so that a folder too low for the pane scrolls
    /// instead of cutting its lower controls off; any width (the stretched
    /// controls shrink).
    QSize minimumSizeHint() const override;

protected:
    /// `designSize` in dialog units.
    ActionPane(QSize designSize, QWidget *parent);

    /// Gives `control` to the pane at `dialogUnits`, moving with `rule`.
    template <class Control>
    Control *place(Control *control, const QRect &dialogUnits, PaneLayout::Rule rule = PaneLayout::Rule::Fixed)
    {
        control->setParent(this);
        m_layout.add(control, dialogUnits, rule);
        return control;
    }
    QLabel *placeLabel(const QString &text, const QRect &dialogUnits,
                       PaneLayout::Rule rule = PaneLayout::Rule::Fixed);

    /// Tab goes through `controls` in this order.
    static void chainTabOrder(std::initializer_list<QWidget *> controls);

    /// Shows a field error (caption "ERROR", stop icon), then moves the
    /// keyboard focus to `field` unless it is null.
    void refuseField(const QString &text, QWidget *field);

    virtual void enterPressed() = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PaneLayout m_layout;
};

/**
 * A pane whose button sends one request to the service. Its request goes out
 * as requestPacket(); the main window hands it to the service bridge. Nothing
 * is emitted while the fields fail the pane's checks.
 */
class RequestPane : public ActionPane {
    Q_OBJECT

public:
    /// The pane's button action: checks the fields as they stand and, when
    /// they pass, emits requestPacket(). Enter runs it, and so does the main
    /// window's Repeat on the visible pane.
    virtual void sendRequest() = 0;
    /// Enables or disables the pane's request button (off while an exchange
    /// runs); a button that had the keyboard focus gets it back.
    void setRequestEnabled(bool enabled);

signals:
    /// Emitted once per accepted request; texts are UTF-8.
    void requestPacket(const RequestPacket &packet);

protected:
    using ActionPane::ActionPane;
    void enterPressed() override { sendRequest(); }

private:
    QPointer<QPushButton> m_refocus;
};
