// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>

#include <string_view>

class QComboBox;
class QDateEdit;
class QLineEdit;

/// Controls shared by the panes.
namespace PaneControls {

/// An edit that turns every letter into a capital as it is typed or pasted.
QLineEdit *upperCaseEdit();
/// An edit whose characters are masked; case is kept.
QLineEdit *passwordEdit();

/// A drop-down list of the service's band names in capitals, 160M selected.
QComboBox *bandList();
/// A drop-down list of the service's mode names, SSB selected.
QComboBox *modeList();
/// A view of `text` for RequestPacket::make(); valid while `text` lives.
inline std::string_view bytes(const QByteArray &text)
{
    return {text.constData(), std::size_t(text.size())};
}

/// The selected entry's text as it goes into a packet.
QByteArray selectedText(const QComboBox *list);

/// Today's date in UTC: the date the service records a contact under.
QDate utcToday();
/// A date picker with a drop-down calendar, showing `date`.
QDateEdit *datePicker(QDate date);
/// The picker's date as eight digits, year, month, day.
QByteArray dateText(const QDateEdit *picker);

} // namespace PaneControls
