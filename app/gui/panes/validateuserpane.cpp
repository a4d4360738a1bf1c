// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/validateuserpane.h"

#include "gui/panes/panecontrols.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using PaneControls::bytes;
using Rule = PaneLayout::Rule;

// Takes a call sign and a password and sends them as one two-field request. A click on Validate
// and an Enter forwarded by RequestPane both run sendRequest(), which checks the fields from top
// to bottom and emits only when both are filled.
ValidateUserPane::ValidateUserPane(QWidget *parent)
    : RequestPane(QSize(125, 102), parent)
{
    QLabel *call = placeLabel(QStringLiteral("&Callsign:"), {7, 7, 27, 8});
    m_call = place(PaneControls::upperCaseEdit(), {6, 17, 112, 13}, Rule::Stretch);
    QLabel *password = placeLabel(QStringLiteral("&Password:"), {7, 36, 34, 8});
    m_password = place(PaneControls::passwordEdit(), {6, 46, 112, 13}, Rule::Stretch);
    call->setBuddy(m_call);
    password->setBuddy(m_password);
    m_validate = place(new QPushButton(QStringLiteral("Validate")), {73, 67, 45, 14}, Rule::PinRight);
    connect(m_validate, &QPushButton::clicked, this, &ValidateUserPane::sendRequest);

    m_call->setObjectName(QStringLiteral("call"));
    m_password->setObjectName(QStringLiteral("password"));
    m_validate->setObjectName(QStringLiteral("validate"));
    chainTabOrder({m_call, m_password, m_validate});
}

void ValidateUserPane::sendRequest()
{
    // The checks return at the first failure, so with both edits empty only the call sign is
    // reported.
    if (m_call->text().isEmpty())
        return refuseField(QStringLiteral("Callsign Value is Empty"), m_call);
    if (m_password->text().isEmpty())
        return refuseField(QStringLiteral("Password Value is Empty"), m_password);

    // The UTF-8 temporaries live until the statement ends, which keeps the views valid during
    // make().
    emit requestPacket(RequestPacket::make(RequestCode::ValidateUser, {
        bytes(m_call->text().toUtf8()),
        bytes(m_password->text().toUtf8()),
    }));
}
