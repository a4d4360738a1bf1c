// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <functional>
#include <optional>

class QWidget;

/// The one way the program asks for a font. No value means Cancel.
namespace FontDialogs {

using Handler = std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)>;

std::optional<QFont> ask(QWidget *parent, const QFont &initial);

/// Replaces the real dialog; an empty handler restores it.
void setHandler(Handler handler);

} // namespace FontDialogs
