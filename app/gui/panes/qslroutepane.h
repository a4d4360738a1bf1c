// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/panes/actionpane.h"

class QLineEdit;
class QPushButton;

/**
 * The "Get QSL Route" pane: asks for the QSL route of one call sign. Get
 * Route refuses only an empty call sign (the focus stays where it is) and
 * emits a RequestCode::GetQSLRoute packet whose whole text is the call sign,
 * spaces included.
 */
class QslRoutePane : public RequestPane {
    Q_OBJECT

public:
    explicit QslRoutePane(QWidget *parent = nullptr);

    /// Get Route: checks the call sign and emits the packet.
    void sendRequest() override;

private:
    QLineEdit *m_call;
    QPushButton *m_getRoute;
};
