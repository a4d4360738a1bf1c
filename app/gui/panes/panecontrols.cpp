// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/panecontrols.h"

#include <telvane/vocabulary.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QValidator>

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override
    {
        input = input.toUpper();
        position = qMin(position, int(input.size()));
        return Acceptable;
    }
};

/// Tab leaves the picker, as it leaves every other control, instead of
/// stepping through day, month and year.
class DatePicker : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

QComboBox *listOf(std::string_view names, int selected)
{
    auto *box = new QComboBox;
    for (std::string_view name : telvane::listNames(names))
        box->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())).toUpper());
    box->setCurrentIndex(selected);
    return box;
}

} // namespace

namespace PaneControls {

QLineEdit *upperCaseEdit()
{
    auto *edit = new QLineEdit;
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

QLineEdit *passwordEdit()
{
    auto *edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The lists keep the service's order; the default band is the second entry.
QComboBox *bandList() { return listOf(telvane::BandList, 1); }
QComboBox *modeList() { return listOf(telvane::ModeList, 0); }

QByteArray selectedText(const QComboBox *list)
{
    return list->currentText().toUtf8();
}

QDate utcToday()
{
    return QDateTime::currentDateTimeUtc().date();
}

QDateEdit *datePicker(QDate date)
{
    auto *picker = new DatePicker(date);
    picker->setCalendarPopup(true);
    // A short date is numeric, but some locales (C among them) name the month.
    if (picker->displayFormat().contains(QLatin1String("MMM")))
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

QByteArray dateText(const QDateEdit *picker)
{
    return picker->date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

} // namespace PaneControls
