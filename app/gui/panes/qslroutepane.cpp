// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/qslroutepane.h"

#include "gui/panes/panecontrols.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Rule = PaneLayout::Rule;

// Asks for one call sign and turns it into a single-field request; the button and Enter both end
// in sendRequest(), which refuses an empty edit or emits the packet.
QslRoutePane::QslRoutePane(QWidget *parent)
    : RequestPane(QSize(125, 102), parent)
{
    QLabel *call = placeLabel(QStringLiteral("&Callsign:"), {7, 7, 27, 8});
    m_call = place(PaneControls::upperCaseEdit(), {6, 17, 112, 13}, Rule::Stretch);
    call->setBuddy(m_call);
    m_getRoute = place(new QPushButton(QStringLiteral("Get Route")), {73, 37, 45, 14}, Rule::PinRight);
    connect(m_getRoute, &QPushButton::clicked, this, &QslRoutePane::sendRequest);

    m_call->setObjectName(QStringLiteral("call"));
    m_getRoute->setObjectName(QStringLiteral("getRoute"));
    chainTabOrder({m_call, m_getRoute});
}

void QslRoutePane::sendRequest()
{
    if (m_call->text().isEmpty())
        return refuseField(QStringLiteral("Callsign Value is Empty"), nullptr);

    // The temporary UTF-8 array lives until this statement ends, so the view from bytes() holds
    // while make() reads it.
    emit requestPacket(RequestPacket::make(RequestCode::GetQSLRoute, {PaneControls::bytes(m_call->text().toUtf8())}));
}
