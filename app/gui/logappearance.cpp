// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/logappearance.h"

#include "gui/storedcolor.h"
#include "settings/settingsstore.h"
#include "widgets/responselog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

void readLogAppearance(ResponseLog &log, const SettingsStore &store, const ColorValue &background)
{
    if (auto color = store.readColor(background.name))
        log.setBackgroundColor(toQColor(*color));
    if (auto text = store.readColor(Setting::Text.name))
        log.setTextColor(toQColor(*text));
    if (auto size = store.readNumber(Setting::DefaultFontSize.name))
        // 64 bits: the size of a damaged store can give more twentieths than an int holds.
        log.setCharacterHeight(int(std::min<std::int64_t>(18 * std::llabs(*size), INT32_MAX)));
    if (auto face = store.readText(Setting::DefaultFontFace.name, Setting::DefaultFontFace.maxLength))
        log.setFaceName(*face);
}
