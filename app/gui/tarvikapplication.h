// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <memory>

class MainWindow;

/**
 * The application: creates the main window and shows it normally, whatever
 * state the launcher asked for, and answers the About command with the About
 * box. The service library is not loaded here; the first request loads it.
 */
class TarvikApplication : public QApplication {
    Q_OBJECT

public:
    TarvikApplication(int &argc, char **argv);
    ~TarvikApplication() override;

    /// Creates and shows the main window. True when the program may run.
    bool initInstance();
    MainWindow *mainFrame() const { return m_mainFrame.get(); }

    /// Runs the About box modally over the main window.
    void about();

private:
    std::unique_ptr<MainWindow> m_mainFrame;
};
