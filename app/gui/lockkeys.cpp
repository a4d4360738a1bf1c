// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/lockkeys.h"

#include <QGuiApplication>

#ifdef TARVIK_HAVE_X11
#include <X11/XKBlib.h>
#include <qguiapplication_platform.h>
#endif

// Asks the X server for the state of three named keyboard indicators, and answers empty when built
// without X11 or when the application has no X11 display.
std::optional<LockKeys> readLockKeys()
{
#ifdef TARVIK_HAVE_X11
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    // Indicators are found by name: their bit positions differ between keymaps.
    static const Atom names[3] = {XInternAtom(display, "Caps Lock", False), XInternAtom(display, "Num Lock", False),
                                  XInternAtom(display, "Scroll Lock", False)};
    bool on[3] = {};
    for (int i = 0; i < 3; ++i) {
        Bool state = False;
        // A keymap without an indicator of this name makes the call fail, and the key then counts
        // as off.
        if (XkbGetNamedIndicator(display, names[i], nullptr, &state, nullptr, nullptr))
            on[i] = state;
    }
    return LockKeys{on[0], on[1], on[2]};
#else
    return std::nullopt;
#endif
}
