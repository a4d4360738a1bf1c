// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settingsstore.h"

#include <QColor>

/// A stored colour as the widgets take it; the top byte is ignored.
inline QColor toQColor(StoredColor color)
{
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

/// A widget's colour as the settings keep it; alpha is dropped.
inline StoredColor fromQColor(const QColor &color)
{
    const QColor rgbColor = color.toRgb();
    return rgb(rgbColor.red(), rgbColor.green(), rgbColor.blue());
}
