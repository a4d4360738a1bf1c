// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/panes/actionpane.h"
#include "gui/panes/panecontrols.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

/**
 * The "Verify QSO" pane: asks whether a contact between two stations is on
 * record. Verify checks that both call signs have at least three characters
 * and emits a RequestCode::VerifyQSO packet of five fields: call sign from,
 * call sign to, date (yyyyMMdd, the UTC date the picker shows), band, mode.
 * Nothing is taken from the settings.
 */
class VerifyQsoPane : public RequestPane {
    Q_OBJECT

public:
    /// `today` is the date the picker starts at; it is not advanced later.
    explicit VerifyQsoPane(QWidget *parent = nullptr, QDate today = PaneControls::utcToday());

    /// Verify: checks the call signs and emits the packet.
    void sendRequest() override;

private:
    QLineEdit *m_callFrom;
    QLineEdit *m_callTo;
    QDateEdit *m_date;
    QComboBox *m_band;
    QComboBox *m_mode;
    QPushButton *m_verify;
};
