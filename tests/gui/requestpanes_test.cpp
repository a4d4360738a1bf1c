// SPDX-License-Identifier: GPL-3.0-or-later
#include "panetesting.h"
#include "gui/panes/qslroutepane.h"
#include "gui/panes/sendcardpane.h"
#include "settings/settingsstore.h"
#include "gui/panes/validateuserpane.h"
#include "gui/panes/verifyqsopane.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The order counts, since the whole list is compared with the combo box entries. The preselected
// 160M is the second entry, so a box left at index 0 would show 2190M and fail.
const QStringList Bands{
    "2190M", "160M", "80M", "60M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M", "4M", "2M",
    "1.25M", "70CM", "33CM", "23CM", "13CM", "9CM", "6CM", "3CM", "1.25CM", "6MM", "4MM", "2.5MM", "2MM", "1MM"};
// Compared in order like the bands; here the preselected SSB is also the first entry.
const QStringList Modes{
    "SSB", "CW", "FM", "AM", "ASCI", "ATV", "CLO", "FAX", "GTOR", "HELL", "HFSK", "JT44", "MFSK8", "MFSK16", "MTTY",
    "MT63", "PAC", "PAC2", "PAC3", "PCW", "PKT", "PSK31", "PSK63", "PSK125", "Q15", "RTTY", "SSTV", "THRB", "TOR"};

// Collects the entry texts in display order, so that one comparison covers content, order and
// count.
QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// An empty `entry` leaves the list at its preselected value, which is how the rows for default
// band and mode work. An entry that is not in the list makes findText return -1, which clears the
// selection, so a misspelt row shows up as a wrong packet.
void choose(QWidget *pane, const QString &list, const QString &entry)
{
    if (entry.isEmpty())
        return;
    auto *box = child<QComboBox>(pane, list);
    box->setCurrentIndex(box->findText(entry));
}

using PaneFactory = std::function<RequestPane *()>;

/// Fills a request pane with fields that pass its checks.
void fillValid(RequestPane *pane)
{
    // A field that the pane does not have is skipped, so one set of values serves all four kinds
    // of pane. Date, band and mode keep their initial values.
    const auto set = [pane](const char *name, const char *text) {
        if (auto *field = pane->findChild<QLineEdit *>(name))
            field->setText(text);
    };
    set("login", "N0CALL");
    set("password", "secret");
    set("callTo", "DL1ABC");
    set("callFrom", "N0CALL");
    set("call", "N0CALL");
    set("time", "1234");
    set("report", "599");
}

} // namespace

// Lets a factory travel in a QVariant, which test data columns and QFETCH need. The macro has to
// stand outside the unnamed namespace and before the first use as a column type.
Q_DECLARE_METATYPE(PaneFactory)

class RequestPanesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. All tests share this one store, so a test that writes to
    // it has to remove its entries again.
    void initTestCase()
    {
        // An empty settings store, so that the Send pane's login starts empty.
        QVERIFY(m_home.isValid());
        useSettingsHome(m_home);
    }

    // The packet is the request digit 4, a bar, and ten fields parted by slashes: login, password,
    // call sign, date as yyyyMMdd, time, band, mode, report, comment and the program's name with
    // its version. The columns follow the pane instead, with the report before the mode.
    void sendPacketHoldsTheTenFieldsInOrder_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("callTo");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("packet");

        // Login, call sign and report come out in upper case (5nn becomes 5NN), while password and
        // comment keep their case and their spaces. The leap day becomes 20240229.
        QTest::newRow("typed in lower case, band and mode chosen")
            << "n0call" << "Se cret" << "dl1abc" << QDate(2024, 2, 29) << "0915" << "20M" << "5nn" << "CW"
            << "Tnx QSO, 73!" << "4|N0CALL/Se cret/DL1ABC/20240229/0915/20M/CW/5NN/Tnx QSO, 73!/Tarvik v[1.1]";
        // The empty comment still takes its place, hence the two slashes in a row after 59.
        QTest::newRow("default band and mode, empty comment")
            << "N0CALL" << "pw" << "DL1ABC" << QDate(2023, 12, 31) << "2359" << "" << "59" << "" << ""
            << "4|N0CALL/pw/DL1ABC/20231231/2359/160M/SSB/59//Tarvik v[1.1]";
        // The pane sends a time of 12 and a report of 5 unchanged: it neither pads them nor
        // insists on full length.
        QTest::newRow("one-character report and two-digit time pass the pane")
            << "N0CALL" << "pw" << "DL1ABC" << QDate(2024, 1, 5) << "12" << "70CM" << "5" << "PSK31" << "x"
            << "4|N0CALL/pw/DL1ABC/20240105/12/70CM/PSK31/5/x/Tarvik v[1.1]";
        // 13 characters repeated 25 times make 325, ending in a space. The packet has to contain
        // them all, that last space included.
        const QString longComment = QString("73 de N0CALL ").repeated(25);
        QTest::newRow("a comment longer than the library takes goes out whole")
            << "N0CALL" << "pw" << "DL1ABC" << QDate(2024, 1, 5) << "1200" << "" << "59" << "" << longComment
            << "4|N0CALL/pw/DL1ABC/20240105/1200/160M/SSB/59/" + longComment + "/Tarvik v[1.1]";
        QTest::newRow("texts go out as UTF-8")
            << "N0CALL" << "pässwörd" << "DL1ABC" << QDate(2024, 1, 5) << "1200" << "" << "59" << "" << "Grüße"
            << "4|N0CALL/pässwörd/DL1ABC/20240105/1200/160M/SSB/59/Grüße/Tarvik v[1.1]";
    }

    // Fills the pane as a user would, clicks the send button and compares the one packet that
    // results. The pane is never shown, as no focus is checked here.
    void sendPacketHoldsTheTenFieldsInOrder()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, callTo);
        QFETCH(QDate, date);
        QFETCH(QString, time);
        QFETCH(QString, band);
        QFETCH(QString, report);
        QFETCH(QString, mode);
        QFETCH(QString, comment);
        QFETCH(QString, packet);

        MessageRecorder boxes;
        SendCardPane pane;
        PacketRecorder sent(&pane);
        retype(edit(&pane, "login"), login);
        retype(edit(&pane, "password"), password);
        retype(edit(&pane, "callTo"), callTo);
        child<QDateEdit>(&pane, "date")->setDate(date);
        retype(edit(&pane, "time"), time);
        choose(&pane, "band", band);
        retype(edit(&pane, "report"), report);
        choose(&pane, "mode", mode);
        retype(edit(&pane, "comment"), comment);

        QTest::mouseClick(child<QPushButton>(&pane, "send"), Qt::LeftButton);

        QCOMPARE(boxes.boxes.size(), 0);
        // fromStdString decodes UTF-8, so the row with umlauts matches only if the packet was
        // encoded that way.
        QCOMPARE(QString::fromStdString(sent.only()), packet);
    }

    // Rows with several bad fields fix the order of the checks: login comes before all others,
    // password before call sign, report and time, and report before time. Two characters are too
    // few for login and call sign, and give the same message as an empty field.
    void sendRefusesTheFirstFailingFieldAndFocusesIt_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("callTo");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("everything empty") << "" << "" << "" << "" << "" << "'Kardo User' Value is Empty" << "login";
        QTest::newRow("login of two characters") << "AB" << "pw" << "DL1ABC" << "59" << "1200"
                                                 << "'Kardo User' Value is Empty" << "login";
        QTest::newRow("no password") << "N0CALL" << "" << "" << "" << "" << "'Password' Value is Empty" << "password";
        QTest::newRow("call sign to of two characters") << "N0CALL" << "pw" << "DL" << "59" << "1200"
                                                        << "Callsign 'To' Value is Empty" << "callTo";
        QTest::newRow("no report, no time") << "N0CALL" << "pw" << "DL1ABC" << "" << ""
                                            << "'RST' Value is Empty" << "report";
        QTest::newRow("no time") << "N0CALL" << "pw" << "DL1ABC" << "59" << "" << "'UTC' Value is Empty" << "time";
    }

    void sendRefusesTheFirstFailingFieldAndFocusesIt()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, callTo);
        QFETCH(QString, report);
        QFETCH(QString, time);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        MessageRecorder boxes;
        SendCardPane pane;
        PacketRecorder sent(&pane);
        // A widget can hold the focus only in a shown, active window, so the focus check below
        // depends on this step.
        QVERIFY(showActive(&pane));
        edit(&pane, "login")->setText(login);
        edit(&pane, "password")->setText(password);
        edit(&pane, "callTo")->setText(callTo);
        edit(&pane, "report")->setText(report);
        edit(&pane, "time")->setText(time);
        // Moves the focus away from the edits first. Otherwise a pane that happened to start in
        // the login edit would pass the focus check without having moved anything.
        child<QPushButton>(&pane, "send")->setFocus();

        QTest::mouseClick(child<QPushButton>(&pane, "send"), Qt::LeftButton);

        QCOMPARE(boxes.onlyFieldError(), fieldError(message));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // A refused request must not reach the recorder at all, not even as a packet with empty
        // fields.
        QCOMPARE(sent.packets.size(), size_t(0));
    }

    // The packet is the digit 3, a bar, and five fields: both call signs, the date, band and mode.
    // Month and day are filled with zeros, as 2 January 1999 shows with 19990102.
    void verifyPacketHoldsTheFiveFieldsInOrder_data()
    {
        QTest::addColumn<QString>("callFrom");
        QTest::addColumn<QString>("callTo");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("packet");

        QTest::newRow("typed in lower case, band and mode chosen")
            << "n0call" << "dl1abc" << QDate(2024, 2, 29) << "1.25CM" << "RTTY" << "3|N0CALL/DL1ABC/20240229/1.25CM/RTTY";
        QTest::newRow("default band and mode")
            << "N0CALL" << "DL1ABC" << QDate(1999, 1, 2) << "" << "" << "3|N0CALL/DL1ABC/19990102/160M/SSB";
        // Picks the final entry of each list, 1MM and TOR, to show that the chosen text goes out
        // right up to the end of the lists.
        QTest::newRow("last entries of both lists")
            << "N0CALL" << "DL1ABC" << QDate(2024, 7, 1) << "1MM" << "TOR" << "3|N0CALL/DL1ABC/20240701/1MM/TOR";
    }

    // Works like the send test: fill, click, no message box, exactly one packet. An empty band or
    // mode leaves the preselected 160M or SSB in place.
    void verifyPacketHoldsTheFiveFieldsInOrder()
    {
        QFETCH(QString, callFrom);
        QFETCH(QString, callTo);
        QFETCH(QDate, date);
        QFETCH(QString, band);
        QFETCH(QString, mode);
        QFETCH(QString, packet);

        MessageRecorder boxes;
        VerifyQsoPane pane;
        PacketRecorder sent(&pane);
        retype(edit(&pane, "callFrom"), callFrom);
        retype(edit(&pane, "callTo"), callTo);
        child<QDateEdit>(&pane, "date")->setDate(date);
        choose(&pane, "band", band);
        choose(&pane, "mode", mode);

        QTest::mouseClick(child<QPushButton>(&pane, "verify"), Qt::LeftButton);

        QCOMPARE(boxes.boxes.size(), 0);
        QCOMPARE(QString::fromStdString(sent.only()), packet);
    }

    // With both call signs empty the message names 'From', so that field is checked first. Two
    // characters are refused in either field.
    void verifyRefusesShortCallSignsAndFocusesThem_data()
    {
        QTest::addColumn<QString>("callFrom");
        QTest::addColumn<QString>("callTo");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("both empty") << "" << "" << "Callsign 'From' Value is Empty" << "callFrom";
        QTest::newRow("from of two characters") << "N0" << "DL1ABC" << "Callsign 'From' Value is Empty" << "callFrom";
        QTest::newRow("to of two characters") << "N0CALL" << "DL" << "Callsign 'To' Value is Empty" << "callTo";
    }

    void verifyRefusesShortCallSignsAndFocusesThem()
    {
        QFETCH(QString, callFrom);
        QFETCH(QString, callTo);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        MessageRecorder boxes;
        VerifyQsoPane pane;
        PacketRecorder sent(&pane);
        QVERIFY(showActive(&pane));
        edit(&pane, "callFrom")->setText(callFrom);
        edit(&pane, "callTo")->setText(callTo);
        // Starts the focus on the button, so that finding it in a call sign edit afterwards proves
        // that the refusal moved it.
        child<QPushButton>(&pane, "verify")->setFocus();

        QTest::mouseClick(child<QPushButton>(&pane, "verify"), Qt::LeftButton);

        QCOMPARE(boxes.onlyFieldError(), fieldError(message));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(sent.packets.size(), size_t(0));
    }

    // This pane refuses only an empty text. Two characters pass, three spaces go out untrimmed,
    // and a slash inside the call sign is kept; only the case changes, from dl1abc/p to DL1ABC/P.
    void routeSendsTheCallSignAsItStands_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("packet");

        QTest::newRow("call sign") << "dl1abc/p" << "2|DL1ABC/P";
        QTest::newRow("two characters pass the pane") << "ab" << "2|AB";
        QTest::newRow("spaces are not empty") << "   " << "2|   ";
    }

    void routeSendsTheCallSignAsItStands()
    {
        QFETCH(QString, typed);
        QFETCH(QString, packet);

        MessageRecorder boxes;
        QslRoutePane pane;
        PacketRecorder sent(&pane);
        retype(edit(&pane, "call"), typed);

        QTest::mouseClick(child<QPushButton>(&pane, "getRoute"), Qt::LeftButton);

        QCOMPARE(boxes.boxes.size(), 0);
        QCOMPARE(QString::fromStdString(sent.only()), packet);
    }

    // Unlike the other panes, this one leaves the focus where it was after a refusal, so the
    // button itself is expected to hold it still.
    void routeRefusesAnEmptyCallSignAndLeavesTheFocus()
    {
        MessageRecorder boxes;
        QslRoutePane pane;
        PacketRecorder sent(&pane);
        QVERIFY(showActive(&pane));
        auto *button = child<QPushButton>(&pane, "getRoute");
        button->setFocus();

        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(boxes.onlyFieldError(), fieldError("Callsign Value is Empty"));
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(sent.packets.size(), size_t(0));
    }

    // The call sign is turned into upper case, the password goes out exactly as typed, with its
    // mixed case and its space.
    void validateSendsCallSignAndPassword()
    {
        MessageRecorder boxes;
        ValidateUserPane pane;
        PacketRecorder sent(&pane);
        retype(edit(&pane, "call"), "n0call");
        retype(edit(&pane, "password"), "PaSs word");

        QTest::mouseClick(child<QPushButton>(&pane, "validate"), Qt::LeftButton);

        QCOMPARE(boxes.boxes.size(), 0);
        QCOMPARE(sent.only(), "0|N0CALL/PaSs word");
    }

    // The call sign is checked first. In the second row the two characters N0 are enough for it,
    // so the message is about the password; the length rule of the send and verify panes does not
    // apply here.
    void validateRefusesAnEmptyFieldAndFocusesIt_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("both empty") << "" << "" << "Callsign Value is Empty" << "call";
        QTest::newRow("no password") << "N0" << "" << "Password Value is Empty" << "password";
    }

    void validateRefusesAnEmptyFieldAndFocusesIt()
    {
        QFETCH(QString, call);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        MessageRecorder boxes;
        ValidateUserPane pane;
        PacketRecorder sent(&pane);
        QVERIFY(showActive(&pane));
        edit(&pane, "call")->setText(call);
        edit(&pane, "password")->setText(password);
        // The focus must not begin in either edit, or the check below could pass without the pane
        // doing anything.
        child<QPushButton>(&pane, "validate")->setFocus();

        QTest::mouseClick(child<QPushButton>(&pane, "validate"), Qt::LeftButton);

        QCOMPARE(boxes.onlyFieldError(), fieldError(message));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(sent.packets.size(), size_t(0));
    }

    // Each row gives a first part for the keyboard and a second part to insert, then the text
    // expected from both. `masked` tells whether the edit has to hide its content.
    void editsChangeCaseOnlyWhereTheyShould_data()
    {
        QTest::addColumn<PaneFactory>("make");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("masked");

        // Each factory returns a new pane that the caller owns. The variables have the type
        // PaneFactory because a data row accepts only the exact type of its column, and a bare
        // lambda has a type of its own.
        const PaneFactory send = [] { return new SendCardPane; };
        const PaneFactory verify = [] { return new VerifyQsoPane; };
        const PaneFactory route = [] { return new QslRoutePane; };
        const PaneFactory validate = [] { return new ValidateUserPane; };
        QTest::newRow("send login") << send << "login" << "dl1" << "abc" << "DL1ABC" << false;
        QTest::newRow("send password") << send << "password" << "Pa" << "Ss" << "PaSs" << true;
        QTest::newRow("send call sign to") << send << "callTo" << "ok1" << "xyz" << "OK1XYZ" << false;
        // Typing 1a2b leaves 12, as letters are not taken; inserting 3456 then adds only 34,
        // because the edit is full at four digits.
        QTest::newRow("send time takes four digits") << send << "time" << "1a2b" << "3456" << "1234" << false;
        QTest::newRow("send report") << send << "report" << "5n" << "n" << "5NN" << false;
        QTest::newRow("send comment") << send << "comment" << "Tnx " << "Qso" << "Tnx Qso" << false;
        QTest::newRow("verify call sign from") << verify << "callFrom" << "n0" << "call" << "N0CALL" << false;
        QTest::newRow("verify call sign to") << verify << "callTo" << "dl" << "1abc" << "DL1ABC" << false;
        QTest::newRow("route call sign") << route << "call" << "g4" << "abc/m" << "G4ABC/M" << false;
        QTest::newRow("validate call sign") << validate << "call" << "ea" << "7xyz" << "EA7XYZ" << false;
        QTest::newRow("validate password") << validate << "password" << "lo" << "WER" << "loWER" << true;
    }

    void editsChangeCaseOnlyWhereTheyShould()
    {
        QFETCH(PaneFactory, make);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(bool, masked);

        std::unique_ptr<RequestPane> pane(make());
        QLineEdit *target = edit(pane.get(), field);
        // Text enters in two ways, by key events and by insert(), as a paste would. Case folding
        // done only on key presses would leave the second part in lower case and fail.
        QTest::keyClicks(target, typed);
        target->insert(pasted);

        QCOMPARE(target->text(), shown);
        QCOMPARE(target->echoMode() == QLineEdit::Password, masked);
    }

    // The factories are wrapped in PaneFactory explicitly, since a lambda passed as it is would
    // not match the column type.
    void bandAndModeListsOfferTheServiceNamesWith160MAndSSBSelected_data()
    {
        QTest::addColumn<PaneFactory>("make");
        QTest::newRow("send") << PaneFactory([] { return new SendCardPane; });
        QTest::newRow("verify") << PaneFactory([] { return new VerifyQsoPane; });
    }

    void bandAndModeListsOfferTheServiceNamesWith160MAndSSBSelected()
    {
        QFETCH(PaneFactory, make);
        std::unique_ptr<RequestPane> pane(make());
        const auto *band = child<QComboBox>(pane.get(), "band");
        const auto *mode = child<QComboBox>(pane.get(), "mode");

        QCOMPARE(entries(band), Bands);
        QCOMPARE(band->currentText(), "160M");
        // The lists must not accept free text, or a band or mode outside the expected names could
        // get into a packet.
        QVERIFY(!band->isEditable());
        QCOMPARE(entries(mode), Modes);
        QCOMPARE(mode->currentText(), "SSB");
        QVERIFY(!mode->isEditable());
    }

    // Runs in a time zone whose date differs from UTC's right now, so that a
    // local date cannot pass for the UTC date.
    void datePickersStartAtTodaysUtcDate()
    {
        const QByteArray oldZone = qgetenv("TZ");
        // For example, at 09:00 UTC the zone twelve hours behind shows 21:00 of the day before,
        // and at 12:00 UTC the zone fourteen hours ahead shows 02:00 of the next day. In the TZ
        // text the sign is reversed: XXX+12 lies behind UTC.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // UTC-12 is a day behind until noon UTC, UTC+14 a day ahead from 10:00 UTC.
        qputenv("TZ", now.time().hour() < 12 ? "XXX+12" : "XXX-14");
        // Makes the C library take over the changed TZ variable before any local date is asked
        // for.
        tzset();
        const QDate before = QDateTime::currentDateTimeUtc().date();
        QVERIFY2(QDate::currentDate() != before, "the local date must differ from the UTC date");

        SendCardPane send;
        VerifyQsoPane verify;
        // The UTC date is read on both sides of building the panes, because midnight may pass in
        // between; either date is then accepted.
        const QDate after = QDateTime::currentDateTimeUtc().date();
        qputenv("TZ", oldZone);
        tzset();

        // The list type is spelled out because the two addresses have different pointer types,
        // from which no common type would be deduced.
        for (RequestPane *pane : std::initializer_list<RequestPane *>{&send, &verify}) {
            const QDate shown = child<QDateEdit>(pane, "date")->date();
            QVERIFY2(shown == before || shown == after, qPrintable(shown.toString(Qt::ISODate)));
        }
    }

    // `field` is a line edit from which Return has to start the request, and `button` the one that
    // starts it when it has the focus itself.
    void enterRunsTheRequestOnceAndEscapeDoesNothing_data()
    {
        QTest::addColumn<PaneFactory>("make");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");

        QTest::newRow("send") << PaneFactory([] { return new SendCardPane; }) << "comment" << "send";
        QTest::newRow("verify") << PaneFactory([] { return new VerifyQsoPane; }) << "callTo" << "verify";
        QTest::newRow("route") << PaneFactory([] { return new QslRoutePane; }) << "call" << "getRoute";
        QTest::newRow("validate") << PaneFactory([] { return new ValidateUserPane; }) << "password" << "validate";
    }

    void enterRunsTheRequestOnceAndEscapeDoesNothing()
    {
        QFETCH(PaneFactory, make);
        QFETCH(QString, field);
        QFETCH(QString, button);

        MessageRecorder boxes;
        std::unique_ptr<RequestPane> pane(make());
        PacketRecorder sent(pane.get());
        // The fields have to pass the pane's checks, or Return would end in a message box and no
        // packet would be counted.
        fillValid(pane.get());
        QVERIFY(showActive(pane.get()));

        edit(pane.get(), field)->setFocus();
        // Escape would close a dialog; a pane has to ignore it, so it stays visible and sends
        // nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(sent.packets.size(), size_t(0));
        QVERIFY(pane->isVisible());

        // The count must rise by exactly one per key press, from 0 to 1 here and to 2 below. A
        // pane that reacted both in the edit and through its button would send twice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sent.packets.size(), size_t(1));

        child<QPushButton>(pane.get(), button)->setFocus();
        // Key_Enter is the key on the number pad, so together with Return above both keys are
        // covered.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(sent.packets.size(), size_t(2));
        QCOMPARE(boxes.boxes.size(), 0);
    }

    // Reads the login three times from changing settings: first into an empty pane, then over an
    // earlier login, and last from values that must not be taken over.
    void sendPaneTakesTheLoginFromTheSettingsAndKeepsOtherFields()
    {
        {
            // The store lives in its own block and is closed before the pane reads, so that
            // readLogin sees the finished settings. The call sign is stored in lower case on
            // purpose: the edit has to show N0CALL.
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeText(Setting::Callsign.name, "n0call");
            store.writePassword("Secret");
            QVERIFY(store.close());
        }
        SendCardPane pane;
        pane.readLogin(SettingsStore::openExisting());
        QCOMPARE(edit(&pane, "login")->text(), "N0CALL");
        QCOMPARE(edit(&pane, "password")->text(), "Secret");

        // Filled between two reads, to show that the second readLogin replaces login and password
        // but leaves call sign and report alone.
        retype(edit(&pane, "callTo"), "dl1abc");
        retype(edit(&pane, "report"), "59");
        {
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeText(Setting::Callsign.name, "G4XYZ");
            store.writePassword("Other");
            QVERIFY(store.close());
        }
        pane.readLogin(SettingsStore::openExisting());
        QCOMPARE(edit(&pane, "login")->text(), "G4XYZ");
        QCOMPARE(edit(&pane, "password")->text(), "Other");
        QCOMPARE(edit(&pane, "callTo")->text(), "DL1ABC");
        QCOMPARE(edit(&pane, "report")->text(), "59");

        // A login too long for its setting, and a missing password, leave the edits alone.
        {
            SettingsStore store = SettingsStore::openOrCreate();
            store.writeText(Setting::Callsign.name, "ABCDEFGHIJKLMNO");
            store.remove(Setting::Password.name);
            QVERIFY(store.close());
        }
        pane.readLogin(SettingsStore::openExisting());
        // Both edits still hold the values of the second read; neither a shortened call sign nor
        // an empty password may replace them.
        QCOMPARE(edit(&pane, "login")->text(), "G4XYZ");
        QCOMPARE(edit(&pane, "password")->text(), "Other");

        // The store is shared by the whole test class, and a call sign left in it would fill the
        // login of Send panes made later. The password has already been removed above.
        SettingsStore cleanup = SettingsStore::openOrCreate();
        cleanup.remove(Setting::Callsign.name);
        QVERIFY(cleanup.close());
    }

private:
    // Holds the settings for all tests; as a member it lasts until the test object goes, and its
    // directory is then deleted.
    QTemporaryDir m_home;
};

QTEST_MAIN(RequestPanesTest)
#include "requestpanes_test.moc"
