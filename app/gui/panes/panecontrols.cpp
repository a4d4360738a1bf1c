// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/panecontrols.h"

#include <telvane/vocabulary.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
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

/**
 * A pane's list as assistive technology sees it: named by what it chooses
 * ("Band"), its current entry as its value and description, and its
 * popup list as its only child. Qt's own interface names such a list by its
 * current entry on this platform, so the field itself has no name.
 */
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || (t == QAccessible::Description && box()->accessibleDescription().isEmpty()))
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return QStringList(showMenuAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }
};

constexpr const char *PaneListProperty = "tarvikPaneList";

QAccessibleInterface *listFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QComboBox") && object && object->property(PaneListProperty).toBool())
        return new ListAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

QComboBox *listOf(std::string_view names, int selected, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    Q_UNUSED(installed);
    auto *box = new QComboBox;
    box->setProperty(PaneListProperty, true);
    box->setAccessibleName(name);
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
QComboBox *bandList() { return listOf(telvane::BandList, 1, QStringLiteral("Band")); }
QComboBox *modeList() { return listOf(telvane::ModeList, 0, QStringLiteral("Mode")); }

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
