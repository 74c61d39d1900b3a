// The program as a listener starts it from a terminal or a launcher: its command line, and
// a second start that hands over to the first over a private session bus.

#include "plugins/mpris/mpris_properties.h"

#include "demo_server_process.h"
#include "private_session_bus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// Path of the built program, fixed at build time.
const QString program = QStringLiteral(HALCYRA_PROGRAM);

// The environment of a listener's session: its own HOME and XDG folders, no display (the
// offscreen platform when a window is wanted), sound to nowhere.
QProcessEnvironment sessionEnvironment(const QString &home, bool withWindow)
{
    // Starts from the test's own environment so PATH and library paths stay; only the session
    // variables below change.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QLatin1String(name), home);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Removed so the test's own environment cannot choose the platform; offscreen is set only when
    // a window is wanted.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (withWindow)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HALCYRA_AUDIO_OUTPUT"), QStringLiteral("null"));
    // What Qt Quick's renderer keeps at exit is not this test's business; its leak report
    // would replace the program's own exit code.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

// Reads one MPRIS player property through org.freedesktop.DBus.Properties.Get; an error reply or a
// reply with no arguments gives an invalid QVariant, whose text is empty, so the comparisons below
// fail instead of crashing.
QVariant playerProperty(const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(host::mpris::serviceName(), host::mpris::objectPath(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << host::mpris::playerInterface() << name;
    // Blocks for at most 5 s.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get returns the value wrapped in a D-Bus variant, which is unwrapped here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}
} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows give the arguments, whether the offscreen platform is set, the expected exit code, the
    // expected start of stdout and text that stderr must contain.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        // No display at all: help and version are answered before the window system is reached.
        QTest::addRow("version") << QStringList{u"--version"_qs} << false << 0
                                 << u"Halcyra Radio " HALCYRA_VERSION "\n"_qs << QString();
        QTest::addRow("help") << QStringList{u"--help"_qs} << false << 0 << u"Usage: Halcyra_Radio_AV [OPTION]...\n"_qs
                              << QString();
        // Qt's own -platform option before -h must not stop the help from being printed.
        QTest::addRow("help beside Qt's options") << QStringList{u"-platform"_qs, u"offscreen"_qs, u"-h"_qs} << false << 0
                                                  << u"Usage: Halcyra_Radio_AV [OPTION]...\n"_qs << QString();
        // Usage errors exit with code 2 and print only to stderr.
        QTest::addRow("unknown option") << QStringList{u"--bogus"_qs} << true << 2 << QString()
                                        << u"Halcyra_Radio_AV: Unknown option: --bogus\n"
                                           "Try 'Halcyra_Radio_AV --help' for more information.\n"_qs;
        QTest::addRow("play without an address") << QStringList{u"--play"_qs} << true << 2 << QString()
                                                 << u"Halcyra_Radio_AV: --play needs a stream address\n"_qs;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withWindow);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        // A fresh home for each row, so no row reads settings another row left.
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(sessionEnvironment(home.path(), withWindow));
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
        // stdout is checked by its start, so help may go on past its first line, and an empty
        // expected text matches any output.
        QVERIFY2(out.startsWith(output), qPrintable(out));
        // Every text contains the empty string, so rows with no expected errors do not check
        // stderr.
        QVERIFY2(err.contains(errors), qPrintable(err));
        // When output is expected, the usage text must go to stdout only.
        if (!output.isEmpty())
            QVERIFY2(!err.contains(u"Usage"_qs), qPrintable(err));
    }

    // Three starts share one private bus, so the second and third find the first through it.
    void aSecondStartHandsOverToTheFirst()
    {
        if (!PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed (package dbus-daemon): no private session bus to test on");
        QTemporaryDir folder;
        PrivateSessionBus bus;
        // Started before this process first uses the bus, since QDBusConnection::sessionBus()
        // below must connect to this private bus.
        QVERIFY2(bus.start(folder.path()).isEmpty(), "the private session bus did not start");
        DemoServerProcess server;
        QVERIFY2(server.start(QStringLiteral(HALCYRA_SERVER_BIN)), qPrintable(server.error()));

        QProcessEnvironment environment = sessionEnvironment(folder.path(), true);
        // The children are also given the address directly in their environment.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("HALCYRA_SERVICE_URL"), server.baseUrl());
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        // stdout and stderr are merged so the window-raise line can be searched in one stream.
        first.start(program, {});
        QVERIFY(first.waitForStarted(10000));
        // Kills the first instance when a failed check returns early.
        const auto endFirst = qScopeGuard([&] {
            first.kill();
            first.waitForFinished(5000);
        });
        // The MPRIS name appearing shows that the first instance is up; it may take up to 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(host::mpris::serviceName()), 60000);
        QCOMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

        // Started again with an address: the first plays it, the second ends at once.
        QProcess second;
        second.setProcessEnvironment(environment);
        // The second start carries --play with a demo station address; it is expected to hand it
        // over and exit with 0.
        second.start(program, {QStringLiteral("--play"), server.stationUrl(QStringLiteral("lofi"))});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"), 20000);
        const QVariantMap metadata = qdbus_cast<QVariantMap>(playerProperty(QStringLiteral("Metadata")));
        // The stream has no artist tag of its own, so the artist shown is the host of the station
        // address.
        QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{u"127.0.0.1"_qs});
        // peek reads up to 1 MiB without consuming it, so every later count sees the whole log
        // from the start.
        QTRY_VERIFY_WITH_TIMEOUT(first.peek(1 << 20).contains("Brought to the front"), 5000);

        // Started again without one: only the window comes up.
        const qsizetype raisedBefore = first.peek(1 << 20).count("Brought to the front");
        QProcess third;
        third.setProcessEnvironment(environment);
        third.start(program, {});
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        // Exactly one more raise, and playback keeps going.
        QTRY_COMPARE_WITH_TIMEOUT(first.peek(1 << 20).count("Brought to the front"), raisedBefore + 1, 5000);
        QCOMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

        // Quit from the desktop ends the first.
        const QDBusMessage quit = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                host::mpris::serviceName(), host::mpris::objectPath(), host::mpris::rootInterface(), QStringLiteral("Quit")));
        // Quit must get a normal reply before the first instance exits.
        QCOMPARE(quit.type(), QDBusMessage::ReplyMessage);
        QVERIFY(first.waitForFinished(30000));
        // On failure, the last 4000 bytes of the merged output are shown.
        QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0, first.readAll().right(4000).constData());
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
