/*
 * The tray icon is tested on a private bus against a StatusNotifierWatcher object of the test's
 * own, with its properties and menu read, and its clicks sent, by the gdbus tool running as a
 * separate process. RecordingWatcher keeps the service names that register with it, and
 * RecordingCommands keeps the order in which the icon invokes each tray command. The watcher
 * object is exported once per run. Before each test, init clears its list and claims the watcher's
 * service name, and cleanup releases the name again, so each test begins with a tray present.
 * Because the icon answers on this process's event loop, every gdbus call keeps that loop running
 * while it waits.
 */
#include "plugins/tray/dbus_menu.h"
#include "plugins/tray/sni_tray_icon.h"
#include "private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::host;

namespace {

// The desktop's side of the tray, of the test's own: a StatusNotifierWatcher that records
// the items registered with it.
class RecordingWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    // A host is always reported as registered, with protocol version 0.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Service names are kept in registration order, and the list is cleared before each test.
    QStringList items;
public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString &) { }
};

// Each command appends its name, so a test can compare the exact sequence of calls.
class RecordingCommands final : public TrayCommands {
public:
    void playPause() override { calls << QStringLiteral("playPause"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void showWindow() override { calls << QStringLiteral("showWindow"); }
    void quit() override { calls << QStringLiteral("quit"); }
    QStringList calls;
};

} // namespace

// The tray icon against a watcher of the test's own on a private bus, read and driven by
// gdbus, a D-Bus client of its own process, as the desktop's tray would.
class TrayIconTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    PrivateSessionBus m_bus;
    RecordingWatcher m_watcher;
    // This is the name of the watcher's own connection, apart from the icon's sessionBus
    // connection, and the watcher service is claimed on it.
    QString m_watcherConnection;

    // Claiming or releasing the service name makes a tray appear or vanish, while the exported
    // object stays in place.
    void showWatcher(bool shown)
    {
        QDBusConnection connection(m_watcherConnection);
        if (shown)
            QVERIFY(connection.registerService(SniTrayIcon::watcherService));
        else
            QVERIFY(connection.unregisterService(SniTrayIcon::watcherService));
    }
    // gdbus's answer; the event loop runs meanwhile, since the icon answering lives here.
    static QString gdbus(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("gdbus"), arguments);
        if (!process.waitForStarted(5000))
            return QStringLiteral("gdbus did not start");
        // The loop polls every 20 ms for up to 10 s, and the output returned merges standard
        // output and standard error. If gdbus fails, its message becomes the text that the
        // assertions print.
        QDeadlineTimer deadline(10000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    }
    static QString call(const SniTrayIcon &icon, const QString &path, const QString &method, const QStringList &arguments)
    {
        return gdbus(QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), icon.serviceName(),
                                 QStringLiteral("--object-path"), path, QStringLiteral("--method"), method}
                     + arguments);
    }
    static QString property(const SniTrayIcon &icon, const QString &name)
    {
        return call(icon, SniTrayIcon::itemPath, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    {QStringLiteral("org.kde.StatusNotifierItem"), name});
    }
    static QString layout(const SniTrayIcon &icon)
    {
        // The arguments ask for the root item 0 at depth -1, with an empty list of property names.
        // The @i and @as prefixes give gdbus the D-Bus types.
        return call(icon, SniTrayIcon::menuPath, QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                    {QStringLiteral("0"), QStringLiteral("@i -1"), QStringLiteral("@as []")});
    }
    static void click(const SniTrayIcon &icon, int id)
    {
        // The arguments are the item id, the clicked event, an empty string as the variant
        // payload, and a timestamp of 0.
        call(icon, SniTrayIcon::menuPath, QStringLiteral("com.canonical.dbusmenu.Event"),
             {QString::number(id), QStringLiteral("clicked"), QStringLiteral("<''>"), QStringLiteral("0")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!PrivateSessionBus::available() || QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
            QSKIP("dbus-daemon or gdbus (libglib2.0-bin) is not installed");
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_bus.start(m_folder.path()).isEmpty(), "the private session bus did not start");
        m_watcherConnection = QStringLiteral("watcher");
        QDBusConnection connection = QDBusConnection::connectToBus(m_bus.address(), m_watcherConnection);
        // Both slots and properties are exported, so the icon can read
        // IsStatusNotifierHostRegistered and ProtocolVersion.
        QVERIFY(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    }
    void init()
    {
        m_watcher.items.clear();
        showWatcher(true);
    }
    void cleanup()
    {
        // The result is ignored here, since the test may already have released the name.
        QDBusConnection(m_watcherConnection).unregisterService(SniTrayIcon::watcherService);
    }
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(m_watcherConnection);
    }

    void showsInTheTrayWithTooltipAndMenu()
    {
        auto icon = SniTrayIcon::start(QDBusConnection::sessionBus());
        QVERIFY(icon);
        RecordingCommands commands;
        icon->attach(&commands);
        // Even with the watcher present, the icon is not available until it has been made visible.
        QVERIFY(!icon->isAvailable());
        icon->setVisible(true);
        QTRY_VERIFY(icon->isAvailable());
        QCOMPARE(m_watcher.items, QStringList{icon->serviceName()});
        icon->publish({.tooltipTitle = QStringLiteral("Miles Davis - So What"), .tooltipText = QStringLiteral("Radio Swiss Jazz"),
                       .playing = true, .canPlayPause = true, .canStop = true});

        const QString tip = property(*icon, QStringLiteral("ToolTip"));
        QVERIFY2(tip.contains(QStringLiteral("'Miles Davis - So What', 'Radio Swiss Jazz'")), qPrintable(tip));
        QVERIFY2(property(*icon, QStringLiteral("Menu")).contains(QStringLiteral("'/MenuBar'")), "the menu's path");
        QVERIFY2(property(*icon, QStringLiteral("IconPixmap")).contains(QStringLiteral("(22, 22, [byte ")), "an icon picture");

        QString menu = layout(*icon);
        for (const char *label : {"'Pause'", "'Stop'", "'Show Halcyra Radio'", "'Quit'", "'separator'"})
            QVERIFY2(menu.contains(QString::fromLatin1(label)), qPrintable(menu));
        // Paused: the first entry offers to play.
        icon->publish({.tooltipTitle = QStringLiteral("Radio Swiss Jazz"), .playing = false, .canPlayPause = true, .canStop = true});
        menu = layout(*icon);
        QVERIFY2(menu.contains(QStringLiteral("'Play'")) && !menu.contains(QStringLiteral("'Pause'")), qPrintable(menu));

        // The four menu clicks come first. Activate on the item itself must then map to
        // showWindow, which is why showWindow appears twice in the expected list.
        for (int id : {int(TrayMenu::playPause), int(TrayMenu::stop), int(TrayMenu::showWindow), int(TrayMenu::quit)})
            click(*icon, id);
        call(*icon, SniTrayIcon::itemPath, QStringLiteral("org.kde.StatusNotifierItem.Activate"), {QStringLiteral("10"), QStringLiteral("10")});
        QCOMPARE(commands.calls, (QStringList{QStringLiteral("playPause"), QStringLiteral("stop"), QStringLiteral("showWindow"),
                                              QStringLiteral("quit"), QStringLiteral("showWindow")}));

        // Hidden: the name leaves the bus, and closing the window must quit again.
        icon->setVisible(false);
        QVERIFY(!icon->isAvailable());
        // Hiding the icon takes its own service name off the bus.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(icon->serviceName()).value());
    }

    void entriesThatDoNothingNowAreNotCarriedOut()
    {
        auto icon = SniTrayIcon::start(QDBusConnection::sessionBus());
        RecordingCommands commands;
        icon->attach(&commands);
        icon->setVisible(true);
        QTRY_VERIFY(icon->isAvailable());
        icon->publish({.tooltipTitle = QStringLiteral("Halcyra Radio")});
        const QString properties = call(*icon, SniTrayIcon::menuPath, QStringLiteral("com.canonical.dbusmenu.GetGroupProperties"),
                                        {QStringLiteral("[1, 2]"), QStringLiteral("@as []")});
        // With only a tooltip published, both requested entries report enabled as false. Clicking
        // them, or the unknown id 99, must invoke no command.
        QCOMPARE(properties.count(QStringLiteral("'enabled': <false>")), 2);
        for (int id : {1, 2, 99})
            click(*icon, id);
        QVERIFY(commands.calls.isEmpty());
    }

    // No tray on this desktop: the icon says so, and takes one that appears later.
    void aWatcherThatAppearsLaterTakesTheIcon()
    {
        showWatcher(false);
        auto icon = SniTrayIcon::start(QDBusConnection::sessionBus());
        icon->setVisible(true);
        // The icon gets 200 ms to find a watcher that is not there.
        QTest::qWait(200);
        QVERIFY(!icon->isAvailable());
        showWatcher(true);
        QTRY_VERIFY(icon->isAvailable());
        QCOMPARE(m_watcher.items, QStringList{icon->serviceName()});
    }
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
