// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colordialogs.h"
#include "widgets/colorswatch.h"
#include "widgets/fontdialogs.h"
#include "widgets/messageboxes.h"
#include "gui/preferencesdialog.h"
#include "gui/storedcolor.h"
#include "settings/settingsstore.h"
#include "temporarylocations.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

// The keys that OK is expected to write, 19 in number. The first ten are the colours, and the
// screenshot test pairs them by position with its own colour list, so new keys that are not
// colours belong behind "Text".
const char *const allStored[] = {"GridBackColor", "GridTextColor", "RowSelectedColor", "GridValid",
                                 "GridInvalid", "GridSucceeded", "GridFailed", "FullWindow",
                                 "BriefWindow", "Text", "DefaultFontSize", "DefaultFontFace",
                                 "Proxy", "Port", "Callsign", "Password", "UseProxy", "SkipInvalidRows",
                                 "UseSecureConnection"};

// One message box as the handler installed in init() received it; nothing appears on screen.
struct ShownBox {
    QString text;
    QString caption;
    MessageIcon icon;
};

// Reads the file itself rather than through the store, so that tests can compare it byte by byte.
// A file that cannot be opened gives the same empty result as an empty one.
QByteArray fileBytes()
{
    QFile file(SettingsStore::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A store as a user who has been here before left it.
void storeCustomSettings()
{
    SettingsStore store = SettingsStore::openOrCreate();
    // One odd value for all ten colours, unlike the defaults the tests look for, so a reset to
    // defaults is told apart from a kept value.
    for (const char *name : {"GridBackColor", "GridTextColor", "RowSelectedColor", "GridValid", "GridInvalid",
                             "GridSucceeded", "GridFailed", "FullWindow", "BriefWindow", "Text"})
        store.writeColor(name, rgb(1, 2, 3));
    store.writeNumber(Setting::DefaultFontSize.name, 14);
    store.writeText(Setting::DefaultFontFace.name, QStringLiteral("DejaVu Sans Mono"));
    store.writeText(Setting::Proxy.name, QStringLiteral("proxy.example.org"));
    store.writeText(Setting::Port.name, QStringLiteral("3128"));
    store.writeText(Setting::Callsign.name, QStringLiteral("N0CALL"));
    store.writePassword(QStringLiteral("secret"));
    // SkipInvalidRows is not written by this helper, so a later OK has at least one key to add to
    // the file.
    store.writeNumber(Setting::UseProxy.name, 1);
    store.writeNumber(Setting::UseSecureConnection.name, 1);
    // A failure here returns from this helper only; the calling test is marked as failed but runs
    // on.
    QVERIFY(store.close());
}

} // namespace

// Drives the real dialog by mouse and keyboard and then checks what reached the settings file.
// init() gives each test and each data row its own empty locations and replaces the message,
// colour and font dialogs by handlers that record the call and return the prepared answer. Tests
// therefore set m_colorAnswer or m_fontAnswer before the click that opens the dialog, and reopen
// the store after OK to see the result.
class PreferencesDialogTest : public QObject {
    Q_OBJECT

private:
    // The folders the store works in. Tests point the config or data home at an unusable path
    // through it to make saving fail.
    std::unique_ptr<TemporaryLocations> m_locations;
    std::vector<ShownBox> m_boxes;
    // The colour each colour dialog was asked to start from, in the order of the calls.
    std::vector<QColor> m_colorDialogStarts;
    // What the next colour dialogs return; empty stands for a cancelled choice.
    std::optional<QColor> m_colorAnswer;
    // The same for the font dialog: empty means cancelled.
    std::optional<QFont> m_fontAnswer;
    int m_fontDialogsShown = 0;

    // Stops the program when no child has this name and type, so callers use the result without a
    // check.
    template <class T>
    static T *control(QDialog &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // Clicks through the event system, so a disabled or unwired button shows up as a failure.
    static void press(QDialog &dialog, const char *button)
    {
        QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
    }

    /// A plain file where a settings folder would go, so that nothing can be
    /// created under it; empty when the file cannot be made.
    QString fileInPlaceOfAFolder() const
    {
        const QString path = m_locations->root() + QStringLiteral("/not-a-folder");
        QFile file(path);
        // Opening for writing is enough to create the file; it stays empty.
        return file.open(QIODevice::WriteOnly) ? path : QString();
    }

private slots:
    // Pins the byte order: 0x0080C0 has C0 = 192 as red in the lowest byte, 80 = 128 as green and
    // 00 as blue. A set top byte changes nothing, and on the way back the alpha of 4 is dropped.
    void storedColoursKeepRedInTheLowestByte()
    {
        QCOMPARE(toQColor(0x0080C0), QColor(192, 128, 0));
        QCOMPARE(toQColor(0xFF0080C0), QColor(192, 128, 0));
        QCOMPARE(fromQColor(QColor(1, 2, 3, 4)), rgb(1, 2, 3));
        // A colour held as HSV must be converted to RGB first; hue 120 at full saturation and
        // value is pure green.
        QCOMPARE(fromQColor(QColor::fromHsv(120, 255, 255)), rgb(0, 255, 0));
    }

    // Recorded calls and answers are cleared along with the locations, since the test object is
    // the same for all slots.
    void init()
    {
        m_locations = std::make_unique<TemporaryLocations>();
        m_boxes.clear();
        m_colorDialogStarts.clear();
        m_colorAnswer.reset();
        m_fontAnswer.reset();
        m_fontDialogsShown = 0;
        MessageBoxes::setHandler([this](QWidget *, const QString &text, const QString &caption, MessageIcon icon) {
            m_boxes.push_back({text, caption, icon});
        });
        // Reads the answer at the time of the call, so a test may change it between two clicks.
        ColorDialogs::setHandler([this](QWidget *, const QColor &initial) {
            m_colorDialogStarts.push_back(initial);
            return m_colorAnswer;
        });
        FontDialogs::setHandler([this](QWidget *, const QFont &) {
            ++m_fontDialogsShown;
            return m_fontAnswer;
        });
    }

    // The handlers capture this object, so they are removed here and do not outlive it. The
    // folders go last.
    void cleanup()
    {
        MessageBoxes::setHandler({});
        ColorDialogs::setHandler({});
        FontDialogs::setHandler({});
        m_locations.reset();
    }

    // An untouched dialog must still write the complete set, so that later readers find each key.
    void okOnAnEmptyStoreWritesEveryValueWithTheDialogsDefaults()
    {
        PreferencesDialog dialog;
        dialog.show();
        press(dialog, "okButton");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(m_boxes.empty());

        // Read with QSettings directly, because the store's typed readers would not reveal a
        // superfluous or misspelt key.
        QSettings raw(SettingsStore::filePath(), QSettings::IniFormat);
        QStringList expected;
        for (const char *name : allStored)
            expected << QLatin1String(name);
        // allStored is grouped by meaning, while allKeys() comes back in alphabetical order.
        expected.sort();
        QCOMPARE(raw.allKeys(), expected);

        const SettingsStore store = SettingsStore::openExisting();
        QCOMPARE(store.readColor("GridBackColor"), rgb(192, 192, 192));
        QCOMPARE(store.readColor("GridValid"), rgb(0, 255, 0));
        QCOMPARE(store.readColor("Text"), rgb(0, 0, 150));
        QCOMPARE(store.readColor("BriefWindow"), rgb(230, 230, 240));
        QCOMPARE(store.readNumber("DefaultFontSize"), 10);
        QCOMPARE(store.readText("DefaultFontFace", 31), QStringLiteral("Courier New"));
        for (const char *name : {"Proxy", "Port", "Callsign"})
            QCOMPARE(store.readText(name, 255), QString());
        // The Password key is present, as the list above demands, yet an empty password reads back
        // as empty text.
        QCOMPARE(store.readPassword(), QString());
        QCOMPARE(store.readNumber("UseProxy"), 0);
        QCOMPARE(store.readNumber("SkipInvalidRows"), 0);
        QCOMPARE(store.readNumber("UseSecureConnection"), 0);
    }

    // The block closes the first dialog before the second is made, so the choice can only travel
    // through the store.
    void theInvalidRowChoiceIsKept()
    {
        {
            PreferencesDialog dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            // With nothing stored, stopping is the default.
            QVERIFY(control<QRadioButton>(dialog, "stopOnInvalidRadio")->isChecked());
            QTest::mouseClick(control<QRadioButton>(dialog, "skipInvalidRadio"), Qt::LeftButton);
            QVERIFY(control<QRadioButton>(dialog, "skipInvalidRadio")->isChecked());
            QVERIFY(!control<QRadioButton>(dialog, "stopOnInvalidRadio")->isChecked());
            press(dialog, "okButton");
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(SettingsStore::openExisting().readNumber("SkipInvalidRows"), 1);
        // Never shown: the constructor alone has to load the choice.
        PreferencesDialog again;
        QVERIFY(control<QRadioButton>(again, "skipInvalidRadio")->isChecked());
        QVERIFY(!control<QRadioButton>(again, "stopOnInvalidRadio")->isChecked());
    }

    // The dialog is not shown here either, so these values must be in place once it is
    // constructed.
    void theDialogShowsWhatIsStored()
    {
        storeCustomSettings();
        PreferencesDialog dialog;
        QCOMPARE(control<QLineEdit>(dialog, "proxyEdit")->text(), QStringLiteral("proxy.example.org"));
        QCOMPARE(control<QLineEdit>(dialog, "portEdit")->text(), QStringLiteral("3128"));
        QCOMPARE(control<QLineEdit>(dialog, "loginEdit")->text(), QStringLiteral("N0CALL"));
        QCOMPARE(control<QLineEdit>(dialog, "passwordEdit")->text(), QStringLiteral("secret"));
        QVERIFY(control<QCheckBox>(dialog, "useProxyBox")->isChecked());
        QVERIFY(control<QCheckBox>(dialog, "secureConnectionBox")->isChecked());
        QCOMPARE(control<ColorSwatch>(dialog, "swatchGridValid")->backColor(), QColor(1, 2, 3));
        QCOMPARE(control<QLabel>(dialog, "fontSample")->text(), QStringLiteral("DejaVu Sans Mono"));
        // 14 points at 96 dpi are 14 * 96 / 72 = 18.67 pixels, and the fraction is cut off.
        QCOMPARE(control<QLabel>(dialog, "fontSample")->font().pixelSize(), 18);
    }

    // Pins that an overlong login is dropped as a whole and not shortened.
    void aLoginTooLongForItsReadersOpensEmpty()
    {
        {
            SettingsStore store = SettingsStore::openOrCreate();
            // Fifteen letters, one more than the limit of 14 with which Callsign is read elsewhere
            // in these tests.
            store.writeText(Setting::Callsign.name, QStringLiteral("ABCDEFGHIJKLMNO"));
            QVERIFY(store.close());
        }
        PreferencesDialog dialog;
        QCOMPARE(control<QLineEdit>(dialog, "loginEdit")->text(), QString());
    }

    // The expected heights are exact pins, not plain rounding: 10 gives 13 of 13.33, yet 9 gives
    // 11 although 9 * 96 / 72 is 12. A negative size shows a height of the same kind, here 15 for
    // -12.
    void aStoredFontSizeShowsItsHeightAndIsWrittenBackUnchanged_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("9 shows height -11") << 9 << 11;
        QTest::newRow("10 shows height -13") << 10 << 13;
        QTest::newRow("-12 shows height 15") << -12 << 15;
    }

    void aStoredFontSizeShowsItsHeightAndIsWrittenBackUnchanged()
    {
        QFETCH(int, stored);
        QFETCH(int, pixelSize);
        {
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeNumber(Setting::DefaultFontSize.name, stored);
            QVERIFY(store.close());
        }
        PreferencesDialog dialog;
        dialog.show();
        QCOMPARE(control<QLabel>(dialog, "fontSample")->font().pixelSize(), pixelSize);
        // OK without a new font must write the stored number again. Working back from the sample
        // would not do: 11 pixels are 11 * 72 / 96 = 8.25 points, not 9, and the sign of -12 would
        // be lost.
        press(dialog, "okButton");
        QCOMPARE(SettingsStore::openExisting().readNumber("DefaultFontSize"), stored);
    }

    // The sizes follow from 96 dpi: 12 points are 12 * 96 / 72 = 16 pixels, 12 pixels are 12 * 72
    // / 96 = 9 points, and 16 pixels are 12 points again.
    void aChosenFontKeepsOnlyItsFaceAndHeight_data()
    {
        QTest::addColumn<QFont>("chosen");
        QTest::addColumn<int>("storedSize");
        QTest::addColumn<int>("samplePixels");
        QFont points(QStringLiteral("DejaVu Sans"));
        points.setPointSize(12);
        QFont pixels(QStringLiteral("DejaVu Serif"));
        pixels.setPixelSize(12);
        QFont boldItalic(QStringLiteral("DejaVu Sans Mono"));
        boldItalic.setPixelSize(16);
        boldItalic.setBold(true);
        boldItalic.setItalic(true);
        boldItalic.setUnderline(true);
        QTest::newRow("12 points at 96 dpi") << points << 12 << 16;
        QTest::newRow("height -12") << pixels << 9 << 12;
        QTest::newRow("bold italic underlined") << boldItalic << 12 << 16;
    }

    void aChosenFontKeepsOnlyItsFaceAndHeight()
    {
        QFETCH(QFont, chosen);
        QFETCH(int, storedSize);
        QFETCH(int, samplePixels);
        PreferencesDialog dialog;
        dialog.show();
        // The rows are worked out for this resolution, so another one should fail here and not in
        // the sizes below.
        QCOMPARE(dialog.logicalDpiY(), 96);
        // Set before the click, as the handler hands it over while the button is being pressed.
        m_fontAnswer = chosen;
        press(dialog, "fontButton");

        const QLabel *sample = control<QLabel>(dialog, "fontSample");
        QCOMPARE(sample->text(), chosen.family());
        QCOMPARE(sample->font().family(), chosen.family());
        QCOMPARE(sample->font().pixelSize(), samplePixels);
        // The store has no key for weight, slant or underline, so the sample must not promise
        // them.
        QVERIFY(!sample->font().bold());
        QVERIFY(!sample->font().italic());
        QVERIFY(!sample->font().underline());

        press(dialog, "okButton");
        const SettingsStore store = SettingsStore::openExisting();
        QCOMPARE(store.readNumber("DefaultFontSize"), storedSize);
        QCOMPARE(store.readText("DefaultFontFace", 31), chosen.family());
    }

    // init() left m_fontAnswer empty, so the font dialog counts as cancelled. OK is pressed
    // afterwards to show that the old face and size survive a save.
    void aCancelledFontChoiceChangesNothing()
    {
        storeCustomSettings();
        PreferencesDialog dialog;
        dialog.show();
        press(dialog, "fontButton");
        QCOMPARE(control<QLabel>(dialog, "fontSample")->text(), QStringLiteral("DejaVu Sans Mono"));
        press(dialog, "okButton");
        QCOMPARE(SettingsStore::openExisting().readNumber("DefaultFontSize"), 14);
    }

    // The first click is answered by a cancelled choice, the second by a colour, so one swatch
    // shows both cases.
    void aSwatchClickSetsTheChosenColourAndACancelledChoiceKeepsIt()
    {
        PreferencesDialog dialog;
        dialog.show();
        auto *swatch = control<ColorSwatch>(dialog, "swatchGridFailed");
        QTest::mouseClick(swatch, Qt::LeftButton);
        // Still the default for this swatch, since the store is empty and the choice was
        // cancelled.
        QCOMPARE(swatch->backColor(), QColor(255, 200, 200));
        m_colorAnswer = QColor(10, 20, 30);
        QTest::mouseClick(swatch, Qt::LeftButton);
        QCOMPARE(swatch->backColor(), QColor(10, 20, 30));
        QCOMPARE(m_colorDialogStarts.size(), std::size_t(2));
        // The colour dialog is opened on black and not on the swatch's present colour, which was
        // (255, 200, 200) at this click.
        QCOMPARE(m_colorDialogStarts.back(), QColor(Qt::black));

        press(dialog, "okButton");
        QCOMPARE(SettingsStore::openExisting().readColor("GridFailed"), rgb(10, 20, 30));
        // A neighbouring colour still has its default, so the choice went to the clicked swatch
        // alone.
        QCOMPARE(SettingsStore::openExisting().readColor("GridInvalid"), rgb(255, 0, 0));
    }

    // Default changes the dialog's own state and leaves the file untouched until OK; the byte
    // comparison would also notice a rewrite with other contents.
    void defaultThenCancelChangesNothing()
    {
        storeCustomSettings();
        const QByteArray before = fileBytes();
        PreferencesDialog dialog;
        dialog.show();
        press(dialog, "defaultButton");
        QCOMPARE(control<ColorSwatch>(dialog, "swatchText")->backColor(), QColor(0, 0, 150));
        press(dialog, "cancelButton");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(fileBytes(), before);
    }

    // The Default button covers colours and font only. The proxy, login and password come from the
    // earlier store and must survive the save that follows.
    void defaultThenOkResetsColoursAndFontAndKeepsTheFields()
    {
        storeCustomSettings();
        PreferencesDialog dialog;
        dialog.show();
        press(dialog, "defaultButton");
        QCOMPARE(control<QLabel>(dialog, "fontSample")->text(), QStringLiteral("Courier New"));
        press(dialog, "okButton");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const SettingsStore store = SettingsStore::openExisting();
        QCOMPARE(store.readColor("GridBackColor"), rgb(192, 192, 192));
        QCOMPARE(store.readColor("GridValid"), rgb(0, 255, 0));
        QCOMPARE(store.readColor("Text"), rgb(0, 0, 150));
        QCOMPARE(store.readNumber("DefaultFontSize"), 10);
        QCOMPARE(store.readText("DefaultFontFace", 31), QStringLiteral("Courier New"));
        QCOMPARE(store.readText("Proxy", 255), QStringLiteral("proxy.example.org"));
        QCOMPARE(store.readText("Port", 19), QStringLiteral("3128"));
        QCOMPARE(store.readText("Callsign", 14), QStringLiteral("N0CALL"));
        QCOMPARE(store.readPassword(), QStringLiteral("secret"));
        QCOMPARE(store.readNumber("UseProxy"), 1);
    }

    // The port row types "80a8x0 ": the letters and the space are refused one by one and the
    // digits 8, 0, 8, 0 remain.
    void theEditsKeepTheirCaseAndDigitRules_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("proxy to lower case") << "proxyEdit" << "Proxy.EXAMPLE.org" << "proxy.example.org";
        QTest::newRow("login to upper case") << "loginEdit" << "n0call/p" << "N0CALL/P";
        QTest::newRow("port takes digits only") << "portEdit" << "80a8x0 " << "8080";
    }

    // The store is empty, so each edit starts out blank and ends with just what was typed.
    void theEditsKeepTheirCaseAndDigitRules()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        PreferencesDialog dialog;
        dialog.show();
        QLineEdit *line = control<QLineEdit>(dialog, qPrintable(edit));
        QTest::keyClicks(line, typed);
        QCOMPARE(line->text(), shown);
    }

    // Follows one password from the keyboard to the file and back: masked on screen, absent as
    // plain text on disk, readable again through the store.
    void thePasswordIsMaskedAndStoredProtected()
    {
        PreferencesDialog dialog;
        dialog.show();
        QLineEdit *password = control<QLineEdit>(dialog, "passwordEdit");
        QTest::keyClicks(password, QStringLiteral("Hunter2pw"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!password->displayText().contains(QStringLiteral("Hunter2pw")));
        // One mask character for each of the nine typed.
        QCOMPARE(password->displayText().size(), 9);
        press(dialog, "okButton");

        QVERIFY(!fileBytes().contains("Hunter2pw"));
        // The value must be kept as a byte array; a text value here would mean the password took
        // the path of the ordinary fields.
        QCOMPARE(QSettings(SettingsStore::filePath(), QSettings::IniFormat).value("Password").metaType(),
                 QMetaType::fromType<QByteArray>());
        QCOMPARE(SettingsStore::openExisting().readPassword(), QStringLiteral("Hunter2pw"));
    }

    // The config home is a plain file, so the settings folder cannot be created below it. The
    // failure has to be reported once, with the typed login still in its edit.
    void okThatCannotSaveSaysSoAndKeepsTheDialogOpen()
    {
        const QString blocker = fileInPlaceOfAFolder();
        QVERIFY(!blocker.isEmpty());
        // Set before the dialog is made, so loading meets the same unusable place and must cope
        // with it.
        m_locations->setConfigHome(blocker);
        PreferencesDialog dialog;
        dialog.show();
        QTest::keyClicks(control<QLineEdit>(dialog, "loginEdit"), QStringLiteral("N0CALL"));
        press(dialog, "okButton");

        QCOMPARE(m_boxes.size(), std::size_t(1));
        QCOMPARE(m_boxes[0].text, QStringLiteral("Cannot save the preferences"));
        QCOMPARE(m_boxes[0].caption, QStringLiteral("ERROR"));
        QCOMPARE(m_boxes[0].icon, MessageIcon::Stop);
        QVERIFY(dialog.isVisible());
        QCOMPARE(control<QLineEdit>(dialog, "loginEdit")->text(), QStringLiteral("N0CALL"));

        // Cancel has to work after a failed save, or the user could not leave the dialog.
        press(dialog, "cancelButton");
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Here the config home works and only the data home is blocked, so the settings could be
    // written but the password cannot be protected. Saving must fail rather than store it in the
    // clear.
    void okThatCannotProtectThePasswordSaysSo()
    {
        const QString blocker = fileInPlaceOfAFolder();
        QVERIFY(!blocker.isEmpty());
        m_locations->setDataHome(blocker);
        PreferencesDialog dialog;
        dialog.show();
        QTest::keyClicks(control<QLineEdit>(dialog, "passwordEdit"), QStringLiteral("secret"));
        press(dialog, "okButton");
        QCOMPARE(m_boxes.size(), std::size_t(1));
        QVERIFY(dialog.isVisible());
        // Holds as well when no settings file was made, because fileBytes() is then empty.
        QVERIFY(!fileBytes().contains("secret"));
    }

    // The last column says what the key must cause: "defaults" and "font dialog" leave the dialog
    // open, "accepted" and "rejected" close it.
    void enterPressesTheFocusedButtonAndIsOkElsewhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("outcome");
        // Return is the key of the main block and Enter that of the keypad; Qt reports them as
        // different keys, so both are tried. They are held as int to match the column.
        const int ret = Qt::Key_Return;
        const int enter = Qt::Key_Enter;
        QTest::newRow("Return on Default") << "defaultButton" << ret << "defaults";
        QTest::newRow("Enter on Default") << "defaultButton" << enter << "defaults";
        QTest::newRow("Return on the font button") << "fontButton" << ret << "font dialog";
        QTest::newRow("Enter on the font button") << "fontButton" << enter << "font dialog";
        QTest::newRow("Return on Cancel") << "cancelButton" << ret << "rejected";
        QTest::newRow("Return on OK") << "okButton" << ret << "accepted";
        QTest::newRow("Return in the login edit") << "loginEdit" << ret << "accepted";
        QTest::newRow("Enter in the port edit") << "portEdit" << enter << "accepted";
        QTest::newRow("Return on the proxy box") << "useProxyBox" << ret << "accepted";
    }

    void enterPressesTheFocusedButtonAndIsOkElsewhere()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, outcome);
        storeCustomSettings();
        const QByteArray before = fileBytes();
        PreferencesDialog dialog;
        dialog.show();
        // Focus is only given in an active window, and the key press below depends on it.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // This local hides the member template of the same name, hence the this-> further down.
        QWidget *control = dialog.findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
        QTest::keyClick(control, Qt::Key(key));

        // These two outcomes act inside the dialog; the others end it.
        const bool open = outcome == QLatin1String("defaults") || outcome == QLatin1String("font dialog");
        QCOMPARE(dialog.isVisible(), open);
        QCOMPARE(m_fontDialogsShown, outcome == QLatin1String("font dialog") ? 1 : 0);
        // The swatch tells whether Default ran: (0, 0, 150) is the default text colour, (1, 2, 3)
        // the stored one.
        QCOMPARE(this->control<ColorSwatch>(dialog, "swatchText")->backColor(),
                 outcome == QLatin1String("defaults") ? QColor(0, 0, 150) : QColor(1, 2, 3));
        if (outcome == QLatin1String("accepted")) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Nothing was edited, but OK writes the complete set of keys and so adds
            // SkipInvalidRows, which storeCustomSettings() leaves out.
            QVERIFY(fileBytes() != before);
        } else {
            QCOMPARE(fileBytes(), before);
        }
        if (outcome == QLatin1String("rejected"))
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Saving is all or nothing: the new login and the default colours could be stored without the
    // password, but a half-changed file must not result.
    void aPasswordThatCannotBeSealedLeavesEveryValueAsItWas()
    {
        storeCustomSettings();
        const QByteArray before = fileBytes();
        const QString blocker = fileInPlaceOfAFolder();
        QVERIFY(!blocker.isEmpty());
        // Blocked only after the custom settings are stored, since storing their password needs a
        // working data home.
        m_locations->setDataHome(blocker);
        PreferencesDialog dialog;
        dialog.show();
        QLineEdit *login = control<QLineEdit>(dialog, "loginEdit");
        // The edit opens with the stored N0CALL, which the typed text would otherwise follow.
        login->clear();
        QTest::keyClicks(login, QStringLiteral("DL1ABC"));
        press(dialog, "defaultButton");
        press(dialog, "okButton");

        QCOMPARE(m_boxes.size(), std::size_t(1));
        QCOMPARE(m_boxes[0].text, QStringLiteral("Cannot save the preferences"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(fileBytes(), before);
    }

    void theSecureConnectionBoxTakesAClickAndIsStoredOnOkOnly()
    {
        // Each round starts from what the previous one stored; the last is cancelled.
        struct Round {
            // The button that ends the round.
            const char *button;
            // The number the store must hold afterwards.
            std::int32_t stored;
        };
        // The box goes from unchecked to 1, then from checked to 0. In the last round the click
        // checks it again, but Cancel leaves the stored 0.
        for (const Round round : {Round{"okButton", 1}, Round{"okButton", 0}, Round{"cancelButton", 0}}) {
            PreferencesDialog dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto *box = control<QCheckBox>(dialog, "secureConnectionBox");
            const bool before = box->isChecked();
            // In the first round nothing is stored yet, and value_or(0) treats that as unchecked.
            QCOMPARE(before, SettingsStore::openExisting().readNumber("UseSecureConnection").value_or(0) == 1);
            // On the indicator, at the box's left edge.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
            QCOMPARE(box->isChecked(), !before);
            press(dialog, round.button);
            QCOMPARE(SettingsStore::openExisting().readNumber("UseSecureConnection").value_or(0), round.stored);
        }
    }

    // The window must be active first, as focusWidget() reports nothing for the dialog until then.
    void theProxyEditHasTheFocusFirst()
    {
        PreferencesDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(dialog, "proxyEdit"));
    }

    // Produces a picture for people to look at; the test itself checks only that it could be
    // saved.
    void savesAScreenshotOfTheDialogWithCustomColours()
    {
        storeCustomSettings();
        {
            SettingsStore store = SettingsStore::openOrCreate();
            // In the order of the first ten names of allStored: the fourth colour, green, goes to
            // GridValid and the last, dark blue, to Text.
            const StoredColor colors[] = {rgb(192, 192, 192), rgb(0, 0, 150), rgb(255, 128, 0), rgb(0, 255, 0),
                                          rgb(255, 0, 0), rgb(200, 255, 200), rgb(255, 200, 200), rgb(230, 240, 230),
                                          rgb(230, 230, 240), rgb(0, 0, 150)};
            // Ends before index 10, DefaultFontSize, which holds a number and not a colour.
            for (int k = 0; k < 10; ++k)
                store.writeColor(allStored[k], colors[k]);
            // Replaces the custom 14, so the sample appears at the default size while the custom
            // face stays.
            store.writeNumber(Setting::DefaultFontSize.name, 10);
            QVERIFY(store.close());
        }
        PreferencesDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Creates the folder with its parents, because save() does not make missing folders.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
        const QString path = QStringLiteral(SCREENSHOT_DIR "/preferences.png");
        QVERIFY(dialog.grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

QTEST_MAIN(PreferencesDialogTest)
#include "preferencesdialog_test.moc"
