// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colordialogs.h"
#include "widgets/colorswatch.h"
#include "widgets/fontdialogs.h"
#include "widgets/logtablemodel.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "programwindow.h"
#include "widgets/messageboxes.h"
#include "gui/preferencesdialog.h"
#include "widgets/responselog.h"
#include "gui/panes/sendcardpane.h"
#include "service/servicelink.h"
#include "temporarylocations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

/// The Preferences command as the user runs it from the main window, and what
/// every part shows after the dialog ends.
class PreferencesRefreshTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that even without cleanup() the locations are destroyed after
    // the window that was built on them.
    std::unique_ptr<TemporaryLocations> m_locations;
    std::unique_ptr<MainWindow> m_frame;

    // Looks the child up by object name through the whole widget tree below `parent`. A missing
    // name or a wrong type ends the test program with qFatal, because QVERIFY cannot be used in a
    // function that returns a value; callers may therefore use the result without a null check.
    template <class T>
    static T *control(QWidget *parent, const char *name)
    {
        T *widget = parent->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    /// Runs the Preferences command; `edit` works the dialog while it is
    /// modal and ends it with `button`.
    void runPreferences(const std::function<void(PreferencesDialog &)> &edit, const char *button)
    {
        bool reached = false;
        // The timer has to be queued before the command is triggered: trigger() does not return
        // while the modal dialog is open, so the lambda runs inside the dialog's own event loop. A
        // QVERIFY that fails in the lambda leaves only the lambda, which is why `reached` is
        // checked again outside.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<PreferencesDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            reached = true;
            edit(*dialog);
            QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
        });
        m_frame->command(Command::Preferences)->trigger();
        QVERIFY(reached);
    }

private slots:
    // Runs before each test. The temporary locations come first, so that the window never exists
    // without them.
    void init()
    {
        m_locations = std::make_unique<TemporaryLocations>();
        m_frame = std::make_unique<ProgramWindow>();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // Both handlers ignore what they are given and answer at once, so a click on a swatch or
        // on the font button yields a known result: the colour 10, 20, 30, or a 16 pixel font.
        ColorDialogs::setHandler([](QWidget *, const QColor &) { return std::optional<QColor>(QColor(10, 20, 30)); });
        FontDialogs::setHandler([](QWidget *, const QFont &) {
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(16);
            return std::optional<QFont>(font);
        });
    }

    void cleanup()
    {
        // The handlers are set on the classes, not on the window, and would outlast this test if
        // they were not emptied here.
        ColorDialogs::setHandler({});
        FontDialogs::setHandler({});
        m_frame->hide();
        m_frame.reset();
        m_locations.reset();
    }

    void okReachesEveryPartAtOnce()
    {
        // The starting colours differ from the dialog's defaults checked below: valid goes from
        // (100, 255, 100) to (0, 255, 0) and the log text from (0, 0, 100) to (0, 0, 150), though
        // neither is edited. Without this difference a missed refresh would go unnoticed.
        QCOMPARE(m_frame->logView()->model()->colors().valid, QColor(100, 255, 100));
        QCOMPARE(m_frame->fullLog()->textColor(), QColor(0, 0, 100));

        runPreferences(
            [](PreferencesDialog &dialog) {
                QTest::mouseClick(control<ColorSwatch>(&dialog, "swatchGridSucceeded"), Qt::LeftButton);
                QTest::mouseClick(control<QPushButton>(&dialog, "fontButton"), Qt::LeftButton);
                // Typed in lower case and expected as N0CALL everywhere; the proxy host goes the
                // other way, from Proxy.Example.org to proxy.example.org. keyClicks adds to the
                // text already there, so the exact results also rely on these edits starting
                // empty.
                QTest::keyClicks(control<QLineEdit>(&dialog, "loginEdit"), QStringLiteral("n0call"));
                QTest::keyClicks(control<QLineEdit>(&dialog, "passwordEdit"), QStringLiteral("secret"));
                QTest::keyClicks(control<QLineEdit>(&dialog, "proxyEdit"), QStringLiteral("Proxy.Example.org"));
                QTest::keyClicks(control<QLineEdit>(&dialog, "portEdit"), QStringLiteral("3128"));
                control<QCheckBox>(&dialog, "useProxyBox")->setChecked(true);
            },
            "okButton");

        // the table: the chosen colour, and the dialog's own defaults now stored
        const GridColors &colors = m_frame->logView()->model()->colors();
        QCOMPARE(colors.succeeded, QColor(10, 20, 30));
        QCOMPARE(colors.valid, QColor(0, 255, 0));
        QCOMPARE(m_frame->serviceLink()->sender().loginCallsign(), std::string("N0CALL"));
        QCOMPARE(m_frame->serviceLink()->sender().loginPassword(), std::string("secret"));
        // both logs: the chosen face, regular, size 12 (216 twentieths), the dialog's text colour
        for (ResponseLog *log : {m_frame->fullLog(), m_frame->briefLog()}) {
            QCOMPARE(log->faceName(), QStringLiteral("DejaVu Sans Mono"));
            QCOMPARE(log->characterHeight(), 18 * 12);
            QCOMPARE(log->textColor(), QColor(0, 0, 150));
        }
        QCOMPARE(control<QLineEdit>(m_frame->sendPane(), "login")->text(), QStringLiteral("N0CALL"));
        QCOMPARE(control<QLineEdit>(m_frame->sendPane(), "password")->text(), QStringLiteral("secret"));
        const ProxySettings &proxy = m_frame->serviceLink()->bridge().proxy();
        QCOMPARE(QString::fromStdString(proxy.host), QStringLiteral("proxy.example.org"));
        QCOMPARE(QString::fromStdString(proxy.port), QStringLiteral("3128"));
        QCOMPARE(proxy.useProxy, true);
    }

    void cancelChangesNothingAnywhere()
    {
        // Has to be a copy: a reference to the model's colours would be compared with itself at
        // the end.
        const GridColors before = m_frame->logView()->model()->colors();
        runPreferences(
            [](PreferencesDialog &dialog) {
                // Changes colours and login in the dialog first, so that Cancel really has
                // something to discard.
                QTest::mouseClick(control<QPushButton>(&dialog, "defaultButton"), Qt::LeftButton);
                QTest::mouseClick(control<ColorSwatch>(&dialog, "swatchGridBackColor"), Qt::LeftButton);
                QTest::keyClicks(control<QLineEdit>(&dialog, "loginEdit"), QStringLiteral("N0CALL"));
            },
            "cancelButton");
        QVERIFY(m_frame->logView()->model()->colors() == before);
        QCOMPARE(m_frame->fullLog()->textColor(), QColor(0, 0, 100));
        QCOMPARE(m_frame->fullLog()->faceName(), QStringLiteral("Courier New"));
        QCOMPARE(control<QLineEdit>(m_frame->sendPane(), "login")->text(), QString());
        QCOMPARE(m_frame->serviceLink()->sender().loginCallsign(), std::string());
        // Not even a file with unchanged values may appear: neither starting the window nor the
        // cancelled dialog writes the settings.
        QVERIFY(!QFile::exists(SettingsStore::filePath()));
    }
};

// Creates the QApplication and runs the private slots, with init() and cleanup() around each test.
QTEST_MAIN(PreferencesRefreshTest)
#include "preferencesrefresh_test.moc"
