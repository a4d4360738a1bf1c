// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logtable.h"
#include "gui/application.h"
#include "gui/commandline.h"
#include "gui/mainwindow.h"
#include "service/servicelink.h"
#include "settings/settingsstore.h"
#include "widgets/messageboxes.h"

#include <QApplication>

int main(int argc, char **argv)
{
    CommandLine::answerHelpAndVersion(argc, argv);
    QApplication application(argc, argv);
    describeApplication(application);
    const QString logPath = CommandLine::parse(application);

    LogTable table;
    // The boxes of the service link show over the window, which is made after the link.
    MessageBoxes::Sink messages(nullptr);
    ServiceLink serviceLink(table, messages, ServiceLink::defaultLibraryPaths());
    SettingsStore settings = SettingsStore::openExisting();
    serviceLink.readSettings(settings);
    MainWindow window(table, serviceLink, settings);
    settings.close();
    messages.setParent(&window);

    // The library is not loaded here; the first request loads it.
    window.showNormal();
    if (!logPath.isEmpty())
        window.openLogInImportPane(logPath);
    return application.exec();
}
