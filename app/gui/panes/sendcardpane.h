// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/panes/actionpane.h"
#include "gui/panes/panecontrols.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class SettingsStore;

/**
 * The "Send Kardo" pane: one card typed by hand. Send checks that the login,
 * the other call sign, the report and the time are filled and emits a
 * RequestCode::SendCard packet of ten fields: user, password, call sign to,
 * date (yyyyMMdd, the UTC date the picker shows), time, band, mode, report,
 * comment, and the program identification ProgramId.
 *
 * The pane checks only emptiness and length 3 for call signs; the library's
 * own rules (for example a time of at least three digits) refuse the rest,
 * silently.
 */
class SendCardPane : public RequestPane {
    Q_OBJECT

public:
    /// `today` is the date the picker starts at; it is not advanced later.
    explicit SendCardPane(QWidget *parent = nullptr, QDate today = PaneControls::utcToday());

    /// Send: checks the fields and emits the packet.
    void sendRequest() override;

    /// Puts the login call sign and the password the store holds into their
    /// edits; a value that is absent leaves its edit as it is. The main window
    /// runs it at its start and after Preferences OK. The other fields keep
    /// what the user typed.
    ///
    /// A password kept in the desktop keyring is not read here: the edit is
    /// emptied and says so, and Send reads the keyring when the edit is still
    /// empty then.
    void readLogin(const SettingsStore &store);

private:
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLineEdit *m_callTo;
    QDateEdit *m_date;
    QLineEdit *m_time;
    QComboBox *m_band;
    QLineEdit *m_report;
    QComboBox *m_mode;
    QLineEdit *m_comment;
    QPushButton *m_send;
    bool m_passwordInKeyring = false;
};
