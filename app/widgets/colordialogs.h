// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <functional>
#include <optional>

class QWidget;

/// The one way the program asks for a colour. No value means Cancel.
namespace ColorDialogs {

using Handler = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;

std::optional<QColor> ask(QWidget *parent, const QColor &initial);

/// Replaces the real dialog; an empty handler restores it.
void setHandler(Handler handler);

} // namespace ColorDialogs
