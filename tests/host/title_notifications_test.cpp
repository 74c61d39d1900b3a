#include "plugins/notifications/freedesktop_notifications.h"
#include "private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::host;

namespace {

// A notification server of the test's own, on its own connection to the private bus: it
// records every Notify call and answers with ids of its own, a fresh one unless the call
// replaces one it gave out before (as org.freedesktop.Notifications defines replaces_id).
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
        uint answeredId = 0;
    };
    QList<Received> received;
    uint nextId = 41;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        const uint id = replacesId != 0 ? replacesId : ++nextId;
        received.append({appName, replacesId, appIcon, summary, body, hints, id});
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
};

} // namespace

class TitleNotificationsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    PrivateSessionBus m_bus;
    std::unique_ptr<RecordingNotificationServer> m_server;
    int m_connections = 0;

    // The server on a connection apart from the app's, as a real one would be.
    QDBusConnection startServer()
    {
        const QString name = QStringLiteral("server") + QString::number(++m_connections);
        QDBusConnection connection = QDBusConnection::connectToBus(m_bus.address(), name);
        m_server = std::make_unique<RecordingNotificationServer>();
        connection.registerObject(FreedesktopNotifications::path, m_server.get(), QDBusConnection::ExportAllSlots);
        connection.registerService(FreedesktopNotifications::service);
        return connection;
    }
    void stopServer(QDBusConnection connection)
    {
        connection.unregisterService(FreedesktopNotifications::service);
        connection.unregisterObject(FreedesktopNotifications::path);
        QDBusConnection::disconnectFromBus(connection.name());
        m_server.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_bus.start(m_folder.path()).isEmpty(), "the private session bus did not start");
    }

    void theSecondTitleReplacesTheFirst()
    {
        QDBusConnection server = startServer();
        FreedesktopNotifications notifications;
        QSignalSpy answered(&notifications, &FreedesktopNotifications::answered);
        const QUrl icon = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("favicons/jazz.png")));
        notifications.show({.summary = QStringLiteral("Miles Davis - So What"), .body = QStringLiteral("Radio Swiss Jazz"), .icon = icon});
        QTRY_COMPARE(answered.size(), 1);
        notifications.show({.summary = QStringLiteral("John Coltrane - Naima"), .body = QStringLiteral("Radio Swiss Jazz"), .icon = icon});
        QTRY_COMPARE(answered.size(), 2);

        QCOMPARE(m_server->received.size(), 2);
        const auto &first = m_server->received.at(0);
        const auto &second = m_server->received.at(1);
        QCOMPARE(first.appName, QStringLiteral("Halcyra Radio"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("Miles Davis - So What"));
        QCOMPARE(first.body, QStringLiteral("Radio Swiss Jazz"));
        QCOMPARE(first.appIcon, icon.toString());
        QCOMPARE(first.hints.value(QStringLiteral("image-path")).toString(), icon.toString());
        QCOMPARE(second.replacesId, first.answeredId);
        QCOMPARE(second.summary, QStringLiteral("John Coltrane - Naima"));
        QCOMPARE(notifications.shownId(), first.answeredId);
        stopServer(server);
    }

    // Titles that come faster than the server answers: only the newest waits, and it
    // replaces the first (a second fresh notification would need the first one's id).
    void aBurstEndsWithTheNewestInPlaceOfTheFirst()
    {
        QDBusConnection server = startServer();
        FreedesktopNotifications notifications;
        QSignalSpy answered(&notifications, &FreedesktopNotifications::answered);
        for (const char *title : {"One", "Two", "Three", "Four"})
            notifications.show({.summary = QString::fromLatin1(title), .body = QStringLiteral("Station")});
        QTRY_COMPARE(answered.size(), 2);
        QTest::qWait(100);
        QCOMPARE(m_server->received.size(), 2);
        QCOMPARE(m_server->received.at(0).summary, QStringLiteral("One"));
        QCOMPARE(m_server->received.at(1).summary, QStringLiteral("Four"));
        QCOMPARE(m_server->received.at(1).replacesId, m_server->received.at(0).answeredId);
        // No icon: none is named.
        QCOMPARE(m_server->received.at(0).appIcon, QString());
        QVERIFY(!m_server->received.at(0).hints.contains(QStringLiteral("image-path")));
        stopServer(server);
    }

    // Markup in a body is the server's to draw: a station name is shown as written.
    void theBodyIsPlainText()
    {
        QDBusConnection server = startServer();
        FreedesktopNotifications notifications;
        QSignalSpy answered(&notifications, &FreedesktopNotifications::answered);
        notifications.show({.summary = QStringLiteral("A <b> & B"), .body = QStringLiteral("Rock & <Roll> FM")});
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(m_server->received.at(0).body, QStringLiteral("Rock &amp; &lt;Roll&gt; FM"));
        stopServer(server);
    }

    // No server on the bus: nothing is shown, nothing breaks, and a later one is asked afresh.
    void withoutAServerNothingBreaks()
    {
        FreedesktopNotifications notifications;
        QSignalSpy answered(&notifications, &FreedesktopNotifications::answered);
        notifications.show({.summary = QStringLiteral("Lost"), .body = QStringLiteral("Station")});
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(notifications.shownId(), 0u);

        QDBusConnection server = startServer();
        notifications.show({.summary = QStringLiteral("Found"), .body = QStringLiteral("Station")});
        QTRY_COMPARE(answered.size(), 2);
        QCOMPARE(m_server->received.size(), 1);
        QCOMPARE(m_server->received.at(0).replacesId, 0u);
        stopServer(server);
    }
};

QTEST_GUILESS_MAIN(TitleNotificationsTest)
#include "title_notifications_test.moc"
