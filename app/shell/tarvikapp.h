#pragma once

#include <QApplication>

#include <memory>

class CMainFrame;

/**
 * The application: creates the main window and shows it normally, whatever
 * state the launcher asked for, and answers the About command with the About
 * box. The service library is not loaded here; the first request loads it.
 */
class CTarvikApp : public QApplication {
    Q_OBJECT

public:
    CTarvikApp(int &argc, char **argv);
    ~CTarvikApp() override;

    /// Creates and shows the main window. True when the program may run.
    bool initInstance();
    CMainFrame *mainFrame() const { return m_mainFrame.get(); }

    /// Runs the About box modally over the main window.
    void about();

private:
    std::unique_ptr<CMainFrame> m_mainFrame;
};
