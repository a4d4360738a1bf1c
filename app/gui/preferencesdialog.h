// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settingsstore.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <array>

class ColorSwatch;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/**
 * The Preferences dialog: the proxy connection and the choice of HTTPS, the
 * login for the service, the ten colours of the table and the logs, and the
 * logs' font.
 *
 * It reads the settings when it is made and writes all nineteen values only
 * on OK; it then ends with Accepted, and the caller has every part read its
 * settings again. A save is all or nothing: when the settings cannot be
 * saved (the password cannot be sealed, the file cannot be written), no value
 * reaches the file, OK says so ("Cannot save the preferences") and the dialog
 * stays open with the user's changes. Cancel writes and applies nothing.
 *
 * Enter on a focused push button presses that button; Enter anywhere else is OK.
 *
 * Controls carry object names for tests: proxyEdit, portEdit, useProxyBox,
 * secureConnectionBox, loginEdit, passwordEdit, fontSample, fontButton,
 * defaultButton, okButton, cancelButton, and "swatch" + the value's name
 * (swatchGridValid, ...).
 */
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget *parent = nullptr);

    void accept() override;

private:
    /// The logs' font as the dialog edits it: only the face and the height
    /// (negative: the character height in pixels) are kept.
    struct FontRecord {
        int height = -13;
        QString face = QStringLiteral("Courier New");
    };

    struct Swatch {
        const ColorValue *value;
        ColorSwatch *label;
    };

    void buildControls();
    void load();
    bool save();
    void chooseColor(ColorSwatch *swatch);
    void chooseFont();
    void restoreDefaults();
    void showFont();
    QFont recordFont() const;

    QLineEdit *m_proxy = nullptr;
    QLineEdit *m_port = nullptr;
    QCheckBox *m_useProxy = nullptr;
    QCheckBox *m_secureConnection = nullptr;
    QRadioButton *m_stopOnInvalid = nullptr;
    QRadioButton *m_skipInvalid = nullptr;
    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    bool m_passwordUnread = false; ///< kept in the keyring, which did not give it
    QLabel *m_fontSample = nullptr;
    QPushButton *m_fontButton = nullptr;
    std::array<Swatch, 10> m_swatches{};

    FontRecord m_font;
    std::int32_t m_fontSizeRead = Setting::DefaultFontSize.dialogDefault;
    bool m_fontChanged = false;
};
