// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/aboutdialog.h"
#include "guitesting.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "programwindow.h"
#include "widgets/navigationbar.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace guitest;

// Writes the program's look as PNG files, for a person to look at.
class Screenshots : public QObject {
    Q_OBJECT

    static bool save(QWidget *widget, const char *name)
    {
        // Pending events run first, so that changes made just before, such as appended log lines
        // or a new bar width, are laid out before the widget is grabbed.
        QApplication::processEvents();
        const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QLatin1String(name));
        // The directory has to exist before the picture is written, as QPixmap::save() does not
        // create it. mkpath() also returns true when the directory is already there, and the file
        // format follows from the ".png" suffix of the name.
        return QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)) && widget->grab().save(path);
    }

    // The size is set before the window is shown, so the main window pictures are all asked for at
    // 1100 by 720. Callers wrap the result in QVERIFY, which ends the slot when the window does
    // not appear in time.
    static bool shown(MainWindow &frame)
    {
        frame.resize(1100, 720);
        frame.show();
        return QTest::qWaitForWindowExposed(&frame);
    }

    // The wait keeps a picture from catching the bar halfway through its slide. A QTRY_VERIFY that
    // fails here returns from this helper only, not from the slot that called it.
    static void clickFolder(MainWindow &frame, int folder)
    {
        NavigationBar *bar = frame.navigationBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->folderButtonRect(folder).center());
        QTRY_VERIFY(!bar->isSliding());
    }

private slots:
    void mainWindowWithTheFullLog()
    {
        // Declared before the window, so it is destroyed after it and outlasts whatever the window
        // does while closing.
        TemporaryLocations settings;
        ProgramWindow frame;
        QVERIFY(shown(frame));
        for (const char *line : {"POST http://127.0.0.1:18080/webservices/kardo.asmx HTTP/1.1",
                                 "Host: 127.0.0.1:18080", "Content-Type: text/xml; charset=utf-8",
                                 "SOAPAction: \"http://127.0.0.1:18080/webservices/ValidateUser\"", "",
                                 " *** Connected to 127.0.0.1:18080 *** ", "HTTP/1.1 200 OK",
                                 "<ValidateUserResult>OK: user DL1ABC is valid</ValidateUserResult>"})
            frame.appendFullLog(line);
        frame.appendBriefLog("Validating User: DL1ABC");
        frame.appendBriefLog("OK: user DL1ABC is valid");
        QVERIFY(save(&frame, "mainwindow-fulllog.png"));
    }

    void mainWindowWithACheckedTable()
    {
        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        const std::string log = "Sample log <EOH>\r\n" + contact("DL1ABC") + contact("G4XYZ", "20M", "599")
                                + contact("JA1QRZ", "15m") + contact("K1AB", "40M", "5NN") + contact("OH2BH")
                                + contact("VK2", "10M") + contact("ZL1ABC", "160M");
        QVERIFY(writeFile(path, log));
        ProgramWindow frame;
        QVERIFY(shown(frame));
        // The spy is connected before the load starts. wait() then runs the event loop until a
        // further logLoaded arrives, so checkLog() works on a filled table.
        QSignalSpy loaded(frame.logView(), &LogView::logLoaded);
        QVERIFY(frame.loadLog(path));
        QVERIFY(loaded.wait(10000));
        frame.checkLog();
        clickFolder(frame, 4);
        QVERIFY(frame.logView()->isTableShown());
        // Neither the load nor the check may have raised a message box for this log.
        QVERIFY(boxes.boxes.empty());
        QVERIFY(save(&frame, "mainwindow-checkedtable.png"));
    }

    void aboutBox()
    {
        AboutDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(save(&dialog, "about.png"));
    }

    void navigationBarCollapsed()
    {
        TemporaryLocations settings;
        ProgramWindow frame;
        QVERIFY(shown(frame));
        frame.navigationBar()->setBarWidth(NavigationBar::CollapsedWidth);
        QVERIFY(save(&frame, "navigationbar-collapsed.png"));
    }
};

QTEST_MAIN(Screenshots)
#include "screenshots_test.moc"
