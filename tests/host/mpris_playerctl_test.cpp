// The desktop's media controls against a real client: the engine over real libmpv (no sound
// output) plays demo stations of the real stand-in service, the MPRIS plug-in offers it on a
// private session bus, and playerctl reads and drives it as a desktop shell or media key would.

#include "plugins/mpris/mpris_media_session.h"
#include "plugins/mpris/mpris_properties.h"
#include "plugins/mpv/mpv_audio_player.h"

#include "app/media_session_bridge.h"
#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "providers/radio_providers.h"

#include "await_task.h"
#include "demo_server_process.h"
#include "fake_platform.h"
#include "private_session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// playerctl talks to this process over the bus, so the event loop runs while it does.
QString playerctl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=halcyra")} + arguments);
    if (!process.waitForStarted(5000) || !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return QStringLiteral("<playerctl did not finish>");
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}
} // namespace

class MprisPlayerctlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed (package dbus-daemon): no private session bus to test on");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty(),
                 "playerctl is not installed (package playerctl, in scripts/deps/base.list)");
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_bus.start(m_folder.path()).isEmpty(), "the private session bus did not start");
    }

    void playerctlReadsAndDrivesTheEngine()
    {
        DemoServerProcess server;
        QVERIFY2(server.start(QStringLiteral(HALCYRA_SERVER_BIN)), qPrintable(server.error()));
        FakePlatform platform;
        platform.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        registry.overrideWith(appSettingsProvider, [url = server.baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        Registry::setInstance(&registry);
        const auto resetInstance = qScopeGuard([] { Registry::setInstance(nullptr); });
        auto engine = registry.read(audioPlayerProvider);
        const auto disposeEngine = qScopeGuard([&] { engine->dispose(); });

        std::unique_ptr<host::MprisMediaSession> session = host::MprisMediaSession::startOnSessionBus();
        QVERIFY(session);
        QWindow window;
        auto bridge = std::make_unique<MediaSessionBridge>(registry, *session, &window);

        // Before anything plays: a player with nothing to play.
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

        // playerctl --follow hears only what is announced: every change must come as a signal.
        QProcess follower;
        follower.start(QStringLiteral("playerctl"), {QStringLiteral("--player=halcyra"), QStringLiteral("--follow"),
                                                     QStringLiteral("metadata"), QStringLiteral("--format"),
                                                     QStringLiteral("{{status}}|{{artist}}|{{volume}}")});
        QVERIFY(follower.waitForStarted(5000));
        const auto endFollower = qScopeGuard([&] {
            follower.kill();
            follower.waitForFinished(3000);
        });
        const auto followed = [&] { return QString::fromUtf8(follower.peek(1 << 20)); };
        // The status on its own: the metadata follower prints an empty line, not the status, when
        // a stop clears the metadata in the same announcement.
        QProcess statusFollower;
        statusFollower.start(QStringLiteral("playerctl"),
                             {QStringLiteral("--player=halcyra"), QStringLiteral("--follow"), QStringLiteral("status")});
        QVERIFY(statusFollower.waitForStarted(5000));
        const auto endStatusFollower = qScopeGuard([&] {
            statusFollower.kill();
            statusFollower.waitForFinished(3000);
        });
        const auto lastFollowedStatus = [&] {
            return QString::fromUtf8(statusFollower.peek(1 << 20)).trimmed().split(u'\n').constLast().trimmed();
        };

        const QList<RadioStation> demo = awaitTask(registry.read(radioApiProvider)->stationsByTag(QStringLiteral("demo"), 10, 0));
        QVERIFY(demo.size() >= 2);
        // A station whose stream names its titles (not every demo station's does).
        const auto lofi = std::find_if(demo.cbegin(), demo.cend(), [](const RadioStation &s) { return s.name == u"Halcyra Lofi Loop"; });
        QVERIFY(lofi != demo.cend());
        const RadioStation first = *lofi;
        const RadioStation following = demo.at((int(lofi - demo.cbegin()) + 1) % int(demo.size()));
        awaitTask(engine->play(first, demo), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!engine->state().streamTitleText().isEmpty(), 15000);
        const QString station = first.name;
        const QString title = engine->state().streamTitleText();

        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
        const QString metadata = playerctl({QStringLiteral("metadata")});
        QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("xesam:title +") + QRegularExpression::escape(title))),
                 qPrintable(metadata));
        QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("xesam:artist +") + QRegularExpression::escape(station))),
                 qPrintable(metadata));
        QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("xesam:album +") + QRegularExpression::escape(station))),
                 qPrintable(metadata));
        qInfo().noquote() << QStringLiteral("playerctl metadata while a demo station plays:\n") + metadata;
        // The station's icon, once the cache has it, as a local file.
        QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")}).startsWith(u"file:///"),
                                 10000);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                            QStringLiteral("{{mpris:trackid}}|{{xesam:title}}")}),
                 // playerctl quotes an object path (D-Bus type "o"), as it would not a string.
                 u'\'' + session->state().trackId + QStringLiteral("'|") + title);

        // The media key.
        playerctl({QStringLiteral("play-pause")});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::paused, 10000);
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
        QTRY_VERIFY_WITH_TIMEOUT(followed().contains(QStringLiteral("Paused|") + station), 5000);
        playerctl({QStringLiteral("play-pause")});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 15000);

        playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().volume, 0.5, 5000);
        QCOMPARE(playerctl({QStringLiteral("volume")}).toDouble(), 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(followed().contains(QStringLiteral("Playing|") + station + QStringLiteral("|0.5")), 5000);

        // A live station without a rewind window cannot be moved in: nothing happens.
        playerctl({QStringLiteral("position"), QStringLiteral("30")});
        QCOMPARE(engine->state().status, PlayStatus::playing);

        // Next moves within the list the station was played from.
        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().stationValue().stationuuid, following.stationuuid, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(followed().contains(u'|' + following.name + u'|'), 10000);
        playerctl({QStringLiteral("previous")});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().stationValue().stationuuid, first.stationuuid, 10000);

        // Raise brings the window up (a second start of the program calls it).
        QVERIFY(!window.isVisible());
        const QDBusMessage raised = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                host::mpris::serviceName(), host::mpris::objectPath(), host::mpris::rootInterface(), QStringLiteral("Raise")));
        QCOMPARE(raised.type(), QDBusMessage::ReplyMessage);
        QVERIFY(window.isVisible());

        // An address handed over plays; one that is not a stream address is refused.
        playerctl({QStringLiteral("open"), QStringLiteral("file:///etc/passwd")});
        QCOMPARE(engine->state().stationValue().stationuuid, first.stationuuid);
        playerctl({QStringLiteral("open"), server.stationUrl(QStringLiteral("jingles"))});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().stationValue().playUrl(), server.stationUrl(QStringLiteral("jingles")), 10000);

        playerctl({QStringLiteral("stop")});
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::stopped, 10000);
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
        QTRY_COMPARE_WITH_TIMEOUT(lastFollowedStatus(), QStringLiteral("Stopped"), 5000);

        bridge.reset();
        session.reset();
        // Gone from the bus with the session.
        QTRY_VERIFY_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).contains(QStringLiteral("No players found")), 5000);
    }

private:
    QTemporaryDir m_folder;
    PrivateSessionBus m_bus;
};

QTEST_MAIN(MprisPlayerctlTest)
#include "mpris_playerctl_test.moc"
