// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class ResponseLog;
class SettingsStore;
struct ColorValue;

/// Applies to a response log the values of its appearance that the store
/// holds: the background named by `background`, the Text colour, the font
/// size (DefaultFontSize, its absolute value) and the face (DefaultFontFace).
/// What the store does not hold keeps its current value.
void readLogAppearance(ResponseLog &log, const SettingsStore &store, const ColorValue &background);
