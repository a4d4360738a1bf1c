// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/verifyqsopane.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using PaneControls::bytes;
using Rule = PaneLayout::Rule;

// Gathers two call signs, a date, a band and a mode, and sends them as one five-field request.
// Only the call signs are checked, as the picker and the two lists start with a value. The button
// and Enter share sendRequest(), which reads the controls afresh each time.
VerifyQsoPane::VerifyQsoPane(QWidget *parent, QDate today)
    : RequestPane(QSize(125, 165), parent)
{
    QLabel *callFrom = placeLabel(QStringLiteral("&Callsign From:"), {7, 7, 44, 8});
    m_callFrom = place(PaneControls::upperCaseEdit(), {6, 16, 112, 13}, Rule::Stretch);
    QLabel *callTo = placeLabel(QStringLiteral("Callsign &To:"), {7, 33, 38, 8});
    m_callTo = place(PaneControls::upperCaseEdit(), {6, 42, 112, 13}, Rule::Stretch);
    QLabel *date = placeLabel(QStringLiteral("&Date:"), {7, 59, 18, 8});
    m_date = place(PaneControls::datePicker(today), {6, 68, 112, 13}, Rule::Stretch);
    QLabel *band = placeLabel(QStringLiteral("&Band:"), {7, 85, 20, 8});
    m_band = place(PaneControls::bandList(), {6, 94, 112, 13}, Rule::Stretch);
    QLabel *mode = placeLabel(QStringLiteral("&Mode:"), {7, 113, 21, 8});
    m_mode = place(PaneControls::modeList(), {6, 123, 112, 13}, Rule::Stretch);
    // Each label's & letter becomes a shortcut that moves the focus to its buddy, so the letters
    // have to differ within the pane.
    callFrom->setBuddy(m_callFrom);
    callTo->setBuddy(m_callTo);
    date->setBuddy(m_date);
    band->setBuddy(m_band);
    mode->setBuddy(m_mode);
    m_verify = place(new QPushButton(QStringLiteral("Verify")), {72, 143, 45, 14}, Rule::PinRight);
    connect(m_verify, &QPushButton::clicked, this, &VerifyQsoPane::sendRequest);

    m_callFrom->setObjectName(QStringLiteral("callFrom"));
    m_callTo->setObjectName(QStringLiteral("callTo"));
    m_date->setObjectName(QStringLiteral("date"));
    m_band->setObjectName(QStringLiteral("band"));
    m_mode->setObjectName(QStringLiteral("mode"));
    m_verify->setObjectName(QStringLiteral("verify"));

    chainTabOrder({m_callFrom, m_callTo, m_date, m_band, m_mode, m_verify});
}

void VerifyQsoPane::sendRequest()
{
    // Fewer than three characters count as empty: K1 is refused, K1A passes. The From field is
    // reported first when both are too short.
    if (m_callFrom->text().size() < 3)
        return refuseField(QStringLiteral("Callsign 'From' Value is Empty"), m_callFrom);
    if (m_callTo->text().size() < 3)
        return refuseField(QStringLiteral("Callsign 'To' Value is Empty"), m_callTo);

    // The fields go out in this order, with the date as eight digits: 5 March 2024 becomes
    // 20240305. The views point into temporaries that live until the statement ends.
    emit requestPacket(RequestPacket::make(RequestCode::VerifyQSO, {
        bytes(m_callFrom->text().toUtf8()),
        bytes(m_callTo->text().toUtf8()),
        bytes(PaneControls::dateText(m_date)),
        bytes(PaneControls::selectedText(m_band)),
        bytes(PaneControls::selectedText(m_mode)),
    }));
}
