// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

/// The program's own icons, drawn for it and built into the executable.
namespace Icons {

/// The application icon.
QIcon application();

/// An icon by its file name without extension, for example "stop".
/// A name that is not built in gives a null icon.
QIcon named(const char *name);

} // namespace Icons
