// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/panes/actionpane.h"

class QLineEdit;
class QPushButton;

/**
 * The "Validate User" pane: asks whether a login is valid. Validate refuses
 * an empty call sign or password, moving the focus to it, and emits a
 * RequestCode::ValidateUser packet: call sign, line feed, password. The edits
 * start empty; nothing is taken from the settings.
 */
class ValidateUserPane : public RequestPane {
    Q_OBJECT

public:
    explicit ValidateUserPane(QWidget *parent = nullptr);

    /// Validate: checks both edits and emits the packet.
    void sendRequest() override;

private:
    QLineEdit *m_call;
    QLineEdit *m_password;
    QPushButton *m_validate;
};
