// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/icons.h"

#include <QFile>

namespace Icons {

// Looks up icons by name among the built-in SVG resources; a missing file yields a null icon.
QIcon application()
{
    return named("tarvik");
}

QIcon named(const char *name)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
    if (!QFile::exists(path))
        return {};
    return QIcon(path);
}

} // namespace Icons
