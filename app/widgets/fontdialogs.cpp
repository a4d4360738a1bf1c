// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/fontdialogs.h"

#include <QFontDialog>

namespace FontDialogs {
namespace {

// Sends a font request to the one function held here for the life of the process or, while that is
// empty, to a modal QFontDialog opened on the initial font.
Handler &handler()
{
    static Handler installed;
    return installed;
}

} // namespace

std::optional<QFont> ask(QWidget *parent, const QFont &initial)
{
    if (handler())
        return handler()(parent, initial);
    QFontDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

void setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}

} // namespace FontDialogs
