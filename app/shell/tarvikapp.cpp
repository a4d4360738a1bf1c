/*
 * Gives the application its identity, then creates the main window in a separate step,
 * initInstance, which also connects the window's About command to the modal box run by about.
 */
#include "tarvikapp.h"

#include "aboutdialog.h"
#include "bytetext.h"
#include "icons.h"
#include "mainframe.h"
#include "usermessage.h"

#include <QAction>

CTarvikApp::CTarvikApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(textFromBytes(ApplicationTitle));
    setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    setDesktopFileName(QStringLiteral("tarvik"));
    setWindowIcon(Icons::application());
}

// Defaulted here because deleting the window through the unique_ptr needs the complete CMainFrame
// type from mainframe.h.
CTarvikApp::~CTarvikApp() = default;

bool CTarvikApp::initInstance()
{
    m_mainFrame = std::make_unique<CMainFrame>();
    connect(m_mainFrame->command(CommandId::About), &QAction::triggered, this, &CTarvikApp::about);
    m_mainFrame->showNormal();
    m_mainFrame->repaint();
    return true;
}

void CTarvikApp::about()
{
    CAboutDialog dialog(m_mainFrame.get());
    dialog.exec();
}
