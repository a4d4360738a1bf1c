// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/application.h"

#include "core/usermessage.h"
#include "resources/icons.h"
#include "widgets/bytetext.h"

#include <QApplication>

// Needs a QApplication that already exists. The title is a byte view, so textFromBytes turns it
// into the QString that Qt takes.
void describeApplication(QApplication &application)
{
    application.setApplicationName(textFromBytes(ApplicationTitle));
    application.setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    application.setDesktopFileName(QStringLiteral("tarvik"));
    application.setWindowIcon(Icons::application());
}
