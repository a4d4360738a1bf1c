// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/sendcardpane.h"

#include "core/requestpacket.h"
#include "settings/settingsstore.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using PaneControls::bytes;

using Rule = PaneLayout::Rule;

// Collects one card from ten controls and sends it as a request. The constructor places the fields
// in two columns, the left one stretching and the right one pinned, and readLogin() later fills in
// the login and password. The two methods share m_passwordInKeyring: readLogin() sets it and
// empties the password edit, and sendRequest() then fetches the password only when a card is
// really sent. Each failed check stops at the first bad field and puts the focus there.
SendCardPane::SendCardPane(QWidget *parent, QDate today)
    : RequestPane(QSize(125, 165), parent)
{
    QLabel *login = placeLabel(QStringLiteral("Kardo &User:"), {7, 7, 38, 8});
    m_login = place(PaneControls::upperCaseEdit(), {6, 16, 53, 13}, Rule::Stretch);
    QLabel *password = placeLabel(QStringLiteral("&Password:"), {65, 7, 34, 8}, Rule::PinRight);
    m_password = place(PaneControls::passwordEdit(), {64, 16, 53, 13}, Rule::PinRight);

    QLabel *callTo = placeLabel(QStringLiteral("Callsign &To:"), {7, 33, 38, 8});
    m_callTo = place(PaneControls::upperCaseEdit(), {6, 42, 53, 13}, Rule::Stretch);
    QLabel *date = placeLabel(QStringLiteral("&Date:"), {65, 33, 18, 8}, Rule::PinRight);
    m_date = place(PaneControls::datePicker(today), {64, 42, 54, 13}, Rule::PinRight);

    QLabel *time = placeLabel(QStringLiteral("UT&C:"), {7, 59, 18, 8});
    m_time = place(new QLineEdit, {6, 68, 53, 13}, Rule::Stretch);
    // Together with the digit pattern below this admits at most four digits, such as 0930; whether
    // any were typed is checked in sendRequest().
    m_time->setMaxLength(4);
    m_time->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_time));
    QLabel *band = placeLabel(QStringLiteral("&Band:"), {65, 59, 20, 8}, Rule::PinRight);
    m_band = place(PaneControls::bandList(), {64, 68, 54, 13}, Rule::PinRight);

    QLabel *report = placeLabel(QStringLiteral("&RST:"), {7, 85, 18, 8});
    m_report = place(PaneControls::upperCaseEdit(), {6, 94, 53, 13}, Rule::Stretch);
    QLabel *mode = placeLabel(QStringLiteral("&Mode:"), {65, 85, 21, 8}, Rule::PinRight);
    m_mode = place(PaneControls::modeList(), {64, 94, 54, 13}, Rule::PinRight);

    QLabel *comment = placeLabel(QStringLiteral("QSL C&omment:"), {7, 112, 48, 8});
    m_comment = place(new QLineEdit, {5, 121, 112, 13}, Rule::Stretch);
    const std::pair<QLabel *, QWidget *> buddies[] = {{login, m_login}, {password, m_password}, {callTo, m_callTo},
        {date, m_date}, {time, m_time}, {band, m_band}, {report, m_report}, {mode, m_mode}, {comment, m_comment}};
    // The buddy is what the & letter in a label's text leads to: its shortcut moves the focus to
    // that field.
    for (const auto &[label, field] : buddies)
        label->setBuddy(field);

    m_send = place(new QPushButton(QStringLiteral("Send Kardo")), {72, 143, 45, 14}, Rule::PinRight);
    connect(m_send, &QPushButton::clicked, this, &SendCardPane::sendRequest);

    m_login->setObjectName(QStringLiteral("login"));
    m_password->setObjectName(QStringLiteral("password"));
    m_callTo->setObjectName(QStringLiteral("callTo"));
    m_date->setObjectName(QStringLiteral("date"));
    m_time->setObjectName(QStringLiteral("time"));
    m_band->setObjectName(QStringLiteral("band"));
    m_report->setObjectName(QStringLiteral("report"));
    m_mode->setObjectName(QStringLiteral("mode"));
    m_comment->setObjectName(QStringLiteral("comment"));
    m_send->setObjectName(QStringLiteral("send"));

    chainTabOrder({m_login, m_password, m_callTo, m_date, m_time, m_band, m_report, m_mode, m_comment, m_send});
}

void SendCardPane::sendRequest()
{
    // The limit is three characters although the message speaks of an empty value: W1 is refused,
    // W1A passes.
    if (m_login->text().size() < 3)
        return refuseField(QStringLiteral("'Kardo User' Value is Empty"), m_login);
    // A typed password wins, since the keyring is read only while the edit is empty. The flag
    // falls only after a successful read, so after a failed one the next Send tries the keyring
    // again.
    if (m_password->text().isEmpty() && m_passwordInKeyring) {
        if (const auto password = SettingsStore::openExisting().readPassword()) {
            m_password->setText(*password);
            m_passwordInKeyring = false;
        }
    }
    // Reached with an empty edit both when nothing was typed and when the keyring gave no
    // password.
    if (m_password->text().isEmpty())
        return refuseField(QStringLiteral("'Password' Value is Empty"), m_password);
    if (m_callTo->text().size() < 3)
        return refuseField(QStringLiteral("Callsign 'To' Value is Empty"), m_callTo);
    if (m_report->text().isEmpty())
        return refuseField(QStringLiteral("'RST' Value is Empty"), m_report);
    if (m_time->text().isEmpty())
        return refuseField(QStringLiteral("'UTC' Value is Empty"), m_time);

    // The order here is the packet's field order and differs from the screen: mode goes before
    // report. The temporary arrays behind the views last until the end of this statement, so they
    // must not be moved into views declared earlier.
    emit requestPacket(RequestPacket::make(RequestCode::SendCard, {
        bytes(m_login->text().toUtf8()),
        bytes(m_password->text().toUtf8()),
        bytes(m_callTo->text().toUtf8()),
        bytes(PaneControls::dateText(m_date)),
        bytes(m_time->text().toUtf8()),
        bytes(PaneControls::selectedText(m_band)),
        bytes(PaneControls::selectedText(m_mode)),
        bytes(m_report->text().toUtf8()),
        bytes(m_comment->text().toUtf8()),
        ProgramId,
    }));
}

void SendCardPane::readLogin(const SettingsStore &store)
{
    if (const auto login = store.readText(Setting::Callsign.name, Setting::Callsign.maxLength))
        m_login->setText(login->toUpper());
    // Taken afresh on each call, so a password moved into or out of the keyring is noticed after
    // Preferences OK.
    m_passwordInKeyring = store.passwordInKeyring();
    m_password->setPlaceholderText(m_passwordInKeyring ? QStringLiteral("in the keyring") : QString());
    // A password left in the edit would keep sendRequest() from reading the keyring, so the old
    // one is cleared.
    if (m_passwordInKeyring)
        m_password->clear();
    else if (const auto password = store.readPassword())
        m_password->setText(*password);
}
