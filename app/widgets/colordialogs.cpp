// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colordialogs.h"

#include <QColorDialog>

namespace ColorDialogs {
namespace {

// Sends a colour request to the one function held here for the life of the process or, while that
// is empty, to a modal QColorDialog opened on the initial colour.
Handler &handler()
{
    static Handler installed;
    return installed;
}

} // namespace

std::optional<QColor> ask(QWidget *parent, const QColor &initial)
{
    if (handler())
        return handler()(parent, initial);
    QColorDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

void setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}

} // namespace ColorDialogs
