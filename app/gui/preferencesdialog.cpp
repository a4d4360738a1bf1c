// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/preferencesdialog.h"
#include "gui/storedcolor.h"

#include "widgets/colordialogs.h"
#include "widgets/colorswatch.h"
#include "widgets/fontdialogs.h"
#include "widgets/messageboxes.h"

#include <QCheckBox>
#include <QColor>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QValidator>

namespace {

// Shows the stored settings for editing and writes them back on OK. The constructor builds the
// controls at fixed places measured in the dialog font and then load() fills them, defaults first
// and stored values over them. Edits stay in the widgets, in m_font and in m_fontChanged until
// accept() runs save(); Cancel writes nothing. Two values need care on the way back: an untouched
// font size is written as the number that was read, and a password the keyring could not give is
// left alone unless the user typed another.
constexpr int EditLimit = 254;
// Longest font family name chooseFont() keeps, in characters.
constexpr int FaceLimit = 31;

/// Turns every typed or pasted letter into one case.
class CaseValidator : public QValidator {
public:
    CaseValidator(bool upper, QObject *parent) : QValidator(parent), m_upper(upper) {}

    // Rewrites the text in place and accepts it, so no input is refused, only changed in case.
    State validate(QString &input, int &) const override
    {
        input = m_upper ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool m_upper;
};

struct SwatchRow {
    const ColorValue *value;
    const char *label;
};

// The order is the order on screen. Ten entries are needed: with fewer, the rest would hold null
// pointers that buildControls() dereferences.
const std::array<SwatchRow, 10> swatchRows{{
    {&Setting::GridBackColor, "Grid Background"},
    {&Setting::GridTextColor, "Grid Text"},
    {&Setting::RowSelectedColor, "Grid Selected Row"},
    {&Setting::GridValid, "Grid Valid Value"},
    {&Setting::GridInvalid, "Grid Invalid Value"},
    {&Setting::GridSucceeded, "Grid Succeeded Kardo"},
    {&Setting::GridFailed, "Grid Failed Kardo"},
    {&Setting::FullWindow, "Full Log Window Back"},
    {&Setting::BriefWindow, "Brief Log Window Back"},
    {&Setting::Text, "Log Window Text"},
}};

/// Places controls in dialog units: a quarter of the font's average character
/// width across, an eighth of its height down.
class DialogUnits {
public:
    // The average is taken over the 52 letters. If it is 8 pixels and the font is 16 high, one
    // unit is 2 pixels both ways. The units stay fractional, so rounding happens once per
    // coordinate and does not add up.
    explicit DialogUnits(const QFont &font)
    {
        const QFontMetricsF metrics(font);
        m_x = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
        m_y = metrics.height() / 8.0;
    }

    QRect rect(int x, int y, int width, int height) const
    {
        return {qRound(x * m_x), qRound(y * m_y), qRound(width * m_x), qRound(height * m_y)};
    }

    /// A label at (x, y) as large as its text; vertically centred on a line
    /// of eight units, so that it sits level with the edit beside it.
    void placeLabel(QLabel *label, int x, int y) const
    {
        const QSize size = label->sizeHint();
        // With 2 pixels a unit, y = 16 starts a 16-pixel line at 32; a label 14 high goes to 33. A
        // label taller than the line gets a negative shift and sticks out equally above and below.
        label->setGeometry(qRound(x * m_x), qRound(y * m_y + (8 * m_y - size.height()) / 2), size.width(), size.height());
    }

private:
    double m_x;
    double m_y;
};

} // namespace

// The controls have to exist before load(), which writes straight into them.
PreferencesDialog::PreferencesDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Preferences"));
    buildControls();
    load();
    m_proxy->setFocus();
}

// Positions are worked out once from the font the dialog has now, and the size is fixed at the
// end, so nothing moves later. No explicit tab order is set: it follows from the order of
// creation, and a control created elsewhere in this method changes it.
void PreferencesDialog::buildControls()
{
    const DialogUnits units(font());
    const auto group = [&](const QString &title, int x, int y, int w, int h) {
        auto *box = new QGroupBox(title, this);
        box->setGeometry(units.rect(x, y, w, h));
    };
    const auto label = [&](const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        units.placeLabel(l, x, y);
        return l;
    };
    const auto edit = [&](const char *name, QRect rect) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(rect);
        // save() cuts the texts to the same limit again before writing them.
        e->setMaxLength(EditLimit);
        return e;
    };

    // Group boxes first, so that the controls drawn over them stay on top.
    group(QStringLiteral(" Connection "), 7, 3, 149, 74);
    group(QStringLiteral(" Kardo User "), 7, 79, 149, 49);
    group(QStringLiteral(" Font "), 7, 131, 149, 25);
    group(QStringLiteral(" Colors "), 164, 3, 149, 153);
    group(QStringLiteral(" When a row is invalid "), 7, 159, 306, 25);

    // Created in tab order.
    label(QStringLiteral("Proxy:"), 17, 16)->setBuddy(m_proxy = edit("proxyEdit", units.rect(42, 14, 104, 12)));
    m_proxy->setValidator(new CaseValidator(false, m_proxy));
    label(QStringLiteral("Port:"), 17, 33)->setBuddy(m_port = edit("portEdit", units.rect(42, 30, 37, 12)));
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    m_useProxy = new QCheckBox(QStringLiteral("Connect via Proxy Server"), this);
    m_useProxy->setObjectName(QStringLiteral("useProxyBox"));
    m_useProxy->setGeometry(units.rect(17, 47, 101, 11));
    // Widened to the size hint, so that a caption longer than its dialog units allow is not cut
    // off.
    m_useProxy->resize(qMax(m_useProxy->width(), m_useProxy->sizeHint().width()), m_useProxy->height());
    m_secureConnection = new QCheckBox(QStringLiteral("Use a secure connection (HTTPS)"), this);
    m_secureConnection->setObjectName(QStringLiteral("secureConnectionBox"));
    m_secureConnection->setGeometry(units.rect(17, 59, 129, 11));
    m_secureConnection->resize(qMax(m_secureConnection->width(), m_secureConnection->sizeHint().width()),
                               m_secureConnection->height());

    label(QStringLiteral("Login (Callsign):"), 17, 94)->setBuddy(m_login = edit("loginEdit", units.rect(72, 92, 74, 12)));
    m_login->setValidator(new CaseValidator(true, m_login));
    label(QStringLiteral("Password:"), 17, 109)->setBuddy(m_password = edit("passwordEdit", units.rect(72, 108, 74, 12)));
    m_password->setEchoMode(QLineEdit::Password);

    m_fontSample = new QLabel(QStringLiteral("Window Text"), this);
    m_fontSample->setObjectName(QStringLiteral("fontSample"));
    m_fontSample->setGeometry(units.rect(34, 137, 86, 16));
    m_fontSample->setAlignment(Qt::AlignCenter);
    m_fontButton = new QPushButton(QStringLiteral("..."), this);
    m_fontButton->setObjectName(QStringLiteral("fontButton"));
    m_fontButton->setAccessibleName(QStringLiteral("Choose font"));
    m_fontButton->setGeometry(units.rect(132, 138, 14, 13));
    connect(m_fontButton, &QPushButton::clicked, this, &PreferencesDialog::chooseFont);

    // The two radio buttons exclude each other because they share a parent, the dialog; the group
    // box around them is only drawn behind. Giving one of them another parent would let both be
    // checked.
    m_stopOnInvalid = new QRadioButton(QStringLiteral("&Stop the upload"), this);
    m_stopOnInvalid->setObjectName(QStringLiteral("stopOnInvalidRadio"));
    m_stopOnInvalid->setGeometry(units.rect(17, 170, 120, 10));
    m_skipInvalid = new QRadioButton(QStringLiteral("&Mark it INVALID and go on"), this);
    m_skipInvalid->setObjectName(QStringLiteral("skipInvalidRadio"));
    m_skipInvalid->setGeometry(units.rect(150, 170, 150, 10));
    for (QRadioButton *radio : {m_stopOnInvalid, m_skipInvalid})
        radio->resize(qMax(radio->width(), radio->sizeHint().width()), qMax(radio->height(), radio->sizeHint().height()));

    for (std::size_t k = 0; k < swatchRows.size(); ++k) {
        // Rows are 12 units apart, from 16 for the first to 124 for the tenth. The label starts
        // one unit lower, which centres its line of eight units on the swatch of ten.
        const int y = 16 + 12 * int(k);
        label(QString::fromLatin1(swatchRows[k].label), 174, y + 1);
        auto *swatch = new ColorSwatch(this);
        swatch->setObjectName(QStringLiteral("swatch") + QLatin1String(swatchRows[k].value->name));
        swatch->setFrameStyle(QFrame::Box | QFrame::Plain); // pale colours stay visible
        swatch->setAccessibleName(QString::fromLatin1(swatchRows[k].label));
        swatch->setGeometry(units.rect(258, y, 44, 10));
        // The pointer is captured by value, as the local variable is gone after each pass.
        connect(swatch, &ColorSwatch::clicked, this, [this, swatch] { chooseColor(swatch); });
        // load(), restoreDefaults() and save() walk this table, so it must be filled before the
        // first of them runs.
        m_swatches[k] = {swatchRows[k].value, swatch};
    }

    // The three buttons are 50 wide with gaps of 8; the last ends at 263 + 50 = 313, level with
    // the right edge of the group boxes.
    const auto button = [&](const QString &text, const char *name, int x) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(units.rect(x, 189, 50, 14));
        return b;
    };
    QPushButton *defaults = button(QStringLiteral("Default"), "defaultButton", 147);
    QPushButton *ok = button(QStringLiteral("OK"), "okButton", 205);
    QPushButton *cancel = button(QStringLiteral("Cancel"), "cancelButton", 263);
    ok->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &PreferencesDialog::restoreDefaults);
    connect(ok, &QPushButton::clicked, this, &PreferencesDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PreferencesDialog::reject);

    setFixedSize(units.rect(0, 0, 321, 209).size());
}

// Works in two layers: defaults go in first, then whatever the store holds replaces them, so a
// missing value needs no case of its own.
void PreferencesDialog::load()
{
    for (const Swatch &swatch : m_swatches)
        swatch.label->setBackColor(toQColor(swatch.value->dialogDefault));
    m_font = FontRecord{};
    m_fontSizeRead = Setting::DefaultFontSize.dialogDefault;
    m_fontChanged = false;

    const SettingsStore store = SettingsStore::openExisting();
    for (const Swatch &swatch : m_swatches)
        if (const auto color = store.readColor(swatch.value->name))
            swatch.label->setBackColor(toQColor(*color));
    // The number is kept as read beside the height derived from it. save() writes that number back
    // while the font is unchanged, so opening and closing the dialog cannot shift the size.
    if (const auto size = store.readNumber(Setting::DefaultFontSize.name)) {
        m_fontSizeRead = *size;
        m_font.height = dialogFontHeight(*size);
    }
    if (const auto face = store.readText(Setting::DefaultFontFace.name, Setting::DefaultFontFace.maxLength))
        m_font.face = *face;
    const auto text = [&store](const TextValue &value) { return store.readText(value.name, value.maxLength).value_or(QString()); };
    m_proxy->setText(text(Setting::Proxy));
    m_port->setText(text(Setting::Port));
    m_login->setText(text(Setting::Callsign));
    const auto password = store.readPassword();
    // True only when the keyring is said to hold a password but none came back; the edit then
    // shows empty without meaning an empty password.
    m_passwordUnread = !password && store.passwordInKeyring();
    // setText() also resets the edit's modified mark, which save() relies on to tell typing from
    // loading.
    m_password->setText(password.value_or(QString()));
    // An absent value compares unequal to 1, so the box is checked only for a stored 1.
    m_useProxy->setChecked(store.readNumber(Setting::UseProxy.name) == 1);
    (store.readNumber(Setting::SkipInvalidRows.name) == 1 ? m_skipInvalid : m_stopOnInvalid)->setChecked(true);
    m_secureConnection->setChecked(store.readNumber(Setting::UseSecureConnection.name) == 1);
    showFont();
}

QFont PreferencesDialog::recordFont() const
{
    QFont font(m_font.face);
    // The height may carry a minus sign, so -13 gives 13 pixels; a height of 0 is raised to 1, as
    // Qt takes no pixel size below that.
    font.setPixelSize(qMax(1, qAbs(m_font.height)));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void PreferencesDialog::showFont()
{
    m_fontSample->setFont(recordFont());
    m_fontSample->setText(m_font.face);
}

void PreferencesDialog::chooseColor(ColorSwatch *swatch)
{
    // The chooser starts from black, not from the swatch's present colour; without a choice the
    // swatch keeps its colour.
    if (const auto color = ColorDialogs::ask(this, QColor(Qt::black)))
        swatch->setBackColor(*color);
}

void PreferencesDialog::chooseFont()
{
    const auto chosen = FontDialogs::ask(this, recordFont());
    if (!chosen)
        return;
    // Only the face and the character height are kept: the logs are always
    // drawn regular and upright.
    m_font.face = chosen->family().left(FaceLimit);
    // Qt reports a pixel size of -1 for a font set in points. The size is then converted: 10
    // points at 96 dpi give 13.33, stored as -13.
    if (chosen->pixelSize() > 0)
        m_font.height = -chosen->pixelSize();
    else
        m_font.height = -qRound(chosen->pointSizeF() * logicalDpiY() / 72.0);
    m_fontChanged = true;
    showFont();
}

// Resets the colours and the font only; connection, login and the choice for invalid rows stay.
// Nothing is stored until OK. The changed mark makes save() derive the size from the new height
// instead of the number read earlier.
void PreferencesDialog::restoreDefaults()
{
    for (const Swatch &swatch : m_swatches)
        swatch.label->setBackColor(toQColor(swatch.value->dialogDefault));
    m_font = FontRecord{};
    m_fontChanged = true;
    showFont();
}

bool PreferencesDialog::save()
{
    // The password is sealed before anything is written, for the case that no
    // keyring takes it: a save is all or nothing, and the store writes the
    // file in one step when it closes. A password the keyring holds but could
    // not give is left where it is unless the user typed a new one.
    const QString passwordText = m_password->text().left(EditLimit);
    // An unread password is skipped while the edit is untouched. In the other cases the edit is
    // written as it stands, even when empty.
    const bool writePassword = !m_passwordUnread || m_password->isModified();
    std::optional<QByteArray> sealed;
    if (writePassword && !(sealed = SettingsStore::protectPassword(passwordText)))
        return false;
    SettingsStore store = SettingsStore::openOrCreate();
    if (!store.isOpen())
        return false;
    for (const Swatch &swatch : m_swatches)
        store.writeColor(swatch.value->name, fromQColor(swatch.label->backColor()));
    // The height is converted back only after a choice or a reset; otherwise the number from
    // load() goes back unaltered.
    store.writeNumber(Setting::DefaultFontSize.name, m_fontChanged ? fontSizeFromDialogHeight(m_font.height) : m_fontSizeRead);
    store.writeText(Setting::DefaultFontFace.name, m_font.face);
    store.writeText(Setting::Proxy.name, m_proxy->text().left(EditLimit));
    store.writeText(Setting::Port.name, m_port->text().left(EditLimit));
    store.writeText(Setting::Callsign.name, m_login->text().left(EditLimit));
    // The same condition guards the sealing above, so the optional holds a value whenever it is
    // dereferenced here.
    if (writePassword)
        store.writePassword(passwordText, *sealed);
    store.writeNumber(Setting::UseProxy.name, m_useProxy->isChecked() ? 1 : 0);
    store.writeNumber(Setting::SkipInvalidRows.name, m_skipInvalid->isChecked() ? 1 : 0);
    store.writeNumber(Setting::UseSecureConnection.name, m_secureConnection->isChecked() ? 1 : 0);
    // The result of closing decides whether the save counts, so it has to reach accept().
    return store.close();
}

// Runs for OK. A failed save leaves the dialog open with the entries intact, so the user can try
// again or cancel.
void PreferencesDialog::accept()
{
    if (!save()) {
        MessageBoxes::show(this, QStringLiteral("Cannot save the preferences"), QStringLiteral("ERROR"), MessageIcon::Stop);
        return;
    }
    QDialog::accept();
}
