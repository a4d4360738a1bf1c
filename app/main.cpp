// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/commandline.h"
#include "gui/mainwindow.h"
#include "gui/tarvikapplication.h"

int main(int argc, char **argv)
{
    CommandLine::answerHelpAndVersion(argc, argv);
    TarvikApplication app(argc, argv);
    const QString logPath = CommandLine::parse(app);
    if (!app.initInstance())
        return 1;
    if (!logPath.isEmpty())
        app.mainFrame()->openLogInImportPane(logPath);
    return app.exec();
}
