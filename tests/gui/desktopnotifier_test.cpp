// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktopnotifier.h"
#include "gui/logview.h"
#include "gui/mainwindow.h"
#include "gui/panes/importlogpane.h"
#include "guitesting.h"
#include "privatekeyring.h"
#include "programwindow.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace guitest;

namespace {

/// A notification service of the test's own: it keeps what it is asked to show.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call that the tests look at. The replaced id, the actions and
    // the timeout are dropped.
    struct Shown {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    // In order of arrival, so front() is the first call and back() the latest.
    QList<Shown> shown;

public slots:
    // Exported as a D-Bus method, so its name and parameter types form the signature callers use.
    // Every call appends, even one that names an id to replace, and the id returned is the new
    // count: 1 for the first call.
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        shown.push_back({app, icon, summary, body, hints});
        return uint(shown.size());
    }
};

} // namespace

// The tests share one private bus and the named connections "service" and "client". They run in
// the order declared, and the first one relies on it: it needs a bus on which no notification
// service is registered yet. Asking connectToBus() for a name already in use gives the existing
// connection back.
class DesktopNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A session bus of the test's own, where nothing is activated.
        m_bus = std::make_unique<tarvik::test::PrivateKeyring>(tarvik::test::PrivateKeyring::Service::None);
        m_address = QString::fromStdString(m_bus->busAddress());
    }

    void cleanupTestCase()
    {
        // Qt keeps named connections for the whole process, so dropping the local objects does not
        // close them. They are closed here by name, before the bus they are attached to goes away.
        for (const char *name : {"service", "client"})
            QDBusConnection::disconnectFromBus(QLatin1String(name));
        m_bus.reset();
    }

    void withoutAServiceOrABusNothingHappens()
    {
        QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
        QVERIFY(client.isConnected());
        // The precondition of the next call: with a service present, the notifier would have
        // someone to talk to and the case would not be tested.
        QVERIFY(!client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
        DesktopNotifier onAnEmptyBus(client);
        onAnEmptyBus.notify(QStringLiteral("summary"), QStringLiteral("body"));

        // No socket exists at this path, so the notifier gets a connection that was never
        // established, and notify() has to return all the same.
        DesktopNotifier withoutABus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                  QStringLiteral("nowhere")));
        withoutABus.notify(QStringLiteral("summary"), QStringLiteral("body"));
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));

        // The session bus of this process leads nowhere either.
        DesktopNotifier onTheSessionBus;
        onTheSessionBus.notify(QStringLiteral("summary"), QStringLiteral("body"));
        // Still usable afterwards: a ping to the bus is answered.
        QVERIFY(client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    }

    void aBatchThatEndsWhileTheWindowIsNotActiveIsNotifiedOnTheDesktop()
    {
        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
        NotificationService notifications;
        // The object is exported before the service name is claimed, so a client that finds the
        // name also finds something to answer it.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

        TemporaryLocations settings;
        RecordedBoxes boxes;
        const QString path = settings.path("log.adi");
        QVERIFY(writeFile(path, contact("DL1ABC")));
        ProgramWindow frame;
        // Set before any batch runs; the notifications then go to the private bus, where the
        // test's service listens.
        frame.desktopNotifier()->setConnection(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        // A second window to take the activation away from the program window.
        QWidget elsewhere;
        frame.show();
        elsewhere.show();
        QSignalSpy loaded(frame.logView(), &LogView::logLoaded);
        frame.openLogInImportPane(path);
        QVERIFY(loaded.wait(10000));
        QSignalSpy ended(frame.serviceLink(), &ServiceLink::batchFinished);
        auto *send = frame.importPane()->findChild<QAbstractButton *>(QStringLiteral("sendLog"));
        // Activates the given window, presses Send and waits for the batch to end. Waiting until
        // the window is really active comes first, because that state decides whether a
        // notification is sent.
        const auto sendWhile = [&](QWidget *active) {
            active->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(active));
            // No login in the settings: the batch comes to rest at once, with a box.
            QTest::mouseClick(send, Qt::LeftButton);
            QVERIFY(ended.wait(5000));
        };

        sendWhile(&elsewhere);
        // The call travels over the bus and is delivered by the event loop, so it may arrive after
        // the batch has ended.
        QTRY_COMPARE(notifications.shown.size(), 1);
        // The reference holds only until the next batch: another Notify appends to the list and
        // may move its elements.
        const NotificationService::Shown &shown = notifications.shown.front();
        QCOMPARE(shown.app, QStringLiteral("Tarvik"));
        QCOMPARE(shown.summary, QStringLiteral("Tarvik: upload ended"));
        QCOMPARE(shown.body, QStringLiteral("The upload stopped: the window says why."));
        QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tarvik"));

        // While the user looks at the window it says nothing. The bus keeps
        // one connection's calls in order: once a last call sent after the
        // batches has arrived, every notification of theirs has too.
        sendWhile(&frame);
        sendWhile(&elsewhere);
        frame.desktopNotifier()->notify(QStringLiteral("marker"), QString());
        QTRY_VERIFY(!notifications.shown.isEmpty() && notifications.shown.back().summary == QStringLiteral("marker"));
        // The first batch, the third batch and the marker. Had the batch with the window active
        // been notified as well, there would be four.
        QCOMPARE(notifications.shown.size(), 3);
        // Each of the three batches shows its box, whichever window is active.
        QCOMPARE(boxes.boxes.size(), std::size_t(3));
        service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }

private:
    // Owns the bus that m_address leads to; created once for all tests and released last.
    std::unique_ptr<tarvik::test::PrivateKeyring> m_bus;
    QString m_address;
};

QTEST_MAIN(DesktopNotifierTest)
#include "desktopnotifier_test.moc"
