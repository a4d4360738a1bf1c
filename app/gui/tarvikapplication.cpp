// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tarvikapplication.h"

#include "gui/aboutdialog.h"
#include "widgets/bytetext.h"
#include "resources/icons.h"
#include "gui/mainwindow.h"
#include "core/usermessage.h"

#include <QAction>

// Sets the application's name, version and icon on construction, but leaves the main window to
// initInstance(), which also connects the window's About command to about().
TarvikApplication::TarvikApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(textFromBytes(ApplicationTitle));
    setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    setDesktopFileName(QStringLiteral("tarvik"));
    setWindowIcon(Icons::application());
}

// Defined here because destroying the unique_ptr needs the complete MainWindow type.
TarvikApplication::~TarvikApplication() = default;

bool TarvikApplication::initInstance()
{
    m_mainFrame = std::make_unique<MainWindow>();
    connect(m_mainFrame->command(Command::About), &QAction::triggered, this, &TarvikApplication::about);
    m_mainFrame->showNormal();
    m_mainFrame->repaint();
    return true;
}

void TarvikApplication::about()
{
    AboutDialog dialog(m_mainFrame.get());
    // exec() returns once the box is closed, so the dialog can live on the stack.
    dialog.exec();
}
