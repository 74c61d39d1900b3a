/*
 * A QObject that the QML player tests call to drive the real playback engine and the test doubles
 * behind it. It starts plays through the engine and makes the fake audio player report titles,
 * durations and positions. It scripts the speaker search, either with a fixed list or with
 * loopback Sonos simulators plus an HTTP-served UPnP renderer. It also reads back status, volume,
 * output name and the player's recorded calls. reset() returns everything to this device, stopped,
 * at volume 0.33, with an empty search and a signed-out, empty station store.
 */
#include "player_test_driver.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "fake_platform.h"
#include "providers/audio_provider.h"
#include "quor/src/core/quor.h"
#include "sim_support.h"
#include "test_data.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <QTest>
#include <QVariantMap>
#include <QWindow>

namespace halcyra::test {

using namespace std::chrono_literals;

// The engine is read once from the registry here. The search script and the station store are the
// same objects the providers were given.
PlayerTestDriver::PlayerTestDriver(FakePlatform &platform, Registry &registry, std::shared_ptr<ScriptedSpeakerSearch> search,
                                   std::shared_ptr<FakeUserStations> userStations, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_registry(registry)
    , m_engine(registry.read(audioPlayerProvider))
    , m_search(std::move(search))
    , m_userStations(std::move(userStations))
{
}

FakeAudioPlayer *PlayerTestDriver::player() const
{
    // The engine owns the one player the fake platform made for it.
    return m_platform.audioPlayers.last().data();
}

void PlayerTestDriver::playStation(const QVariantMap &fields, int siblings)
{
    RadioStation station;
    station.stationuuid = fields.value(QStringLiteral("uuid"), QStringLiteral("station-0")).toString();
    station.name = fields.value(QStringLiteral("name")).toString();
    station.country = fields.value(QStringLiteral("country")).toString();
    station.tags = fields.value(QStringLiteral("tags")).toString();
    station.codec = fields.value(QStringLiteral("codec")).toString();
    station.bitrate = fields.value(QStringLiteral("bitrate")).toInt();
    station.favicon = fields.value(QStringLiteral("favicon")).toString();
    station.url = QStringLiteral("http://127.0.0.1:9/") + station.stationuuid
        + (fields.value(QStringLiteral("hls")).toBool() ? QStringLiteral("/index.m3u8") : QStringLiteral(".mp3"));
    QList<RadioStation> context;
    if (siblings > 0) {
        context.append(station);
        for (int i = 1; i <= siblings; ++i) {
            RadioStation sibling = station;
            sibling.stationuuid = QStringLiteral("sibling-%1").arg(i);
            sibling.name = QStringLiteral("Sibling %1").arg(i);
            context.append(sibling);
        }
    }
    // Set before the play so the fake player opens the stream at once. The play itself is not
    // awaited, and a failure is reported under the given prefix.
    player()->setOpensImmediately(true);
    startDetached(m_engine->play(station, context), QStringLiteral("Test play failed: "));
}

void PlayerTestDriver::emitTitle(const QString &title)
{
    player()->emitStreamTitle(title);
}

void PlayerTestDriver::emitWindow(int windowSec, int positionSec)
{
    // Duration comes before position, so the position arrives with the window already known.
    player()->emitDuration(std::chrono::seconds(windowSec));
    player()->emitPosition(std::chrono::seconds(positionSec));
}

void PlayerTestDriver::stop()
{
    startDetached(m_engine->stop(), QStringLiteral("Test stop failed: "));
}

void PlayerTestDriver::setSignedIn(bool signedIn)
{
    m_userStations->setSignedIn(signedIn);
}

bool PlayerTestDriver::isUsersStation(const QString &stationuuid) const
{
    return m_userStations->contains(stationuuid);
}

void PlayerTestDriver::holdSpeakerSearch(bool hold)
{
    m_search->hold = hold;
}

void PlayerTestDriver::releaseSpeakerSearch()
{
    m_search->release();
}

void PlayerTestDriver::setSpeakersToFind(const QStringList &names)
{
    m_search->found.clear();
    for (int i = 0; i < names.size(); ++i)
        m_search->found.append(loopbackSpeaker(names.at(i), i + 1));
}

PlayerTestDriver::~PlayerTestDriver() = default;

bool PlayerTestDriver::useSimulatedSpeakers(const QStringList &names)
{
    m_simulators.clear();
    // A new household: the topology the library keeps for a few seconds is the last one's.
    quor::Quor::resetZoneGroupStates();
    QStringList addresses;
    for (int i = 0; i < names.size(); ++i)
        addresses.append(QStringLiteral("127.0.65.%1").arg(i + 2));
    sim::Household household = sim::Household::singleRooms(addresses);
    for (int i = 0; i < names.size(); ++i)
        household.groups[i].members[0].zoneName = names.at(i);
    for (int i = 0; i < names.size(); ++i) {
        const auto &member = household.groups[i].members[0];
        auto speaker = startSpeaker(member.address, member.uuid, member.zoneName);
        if (!speaker)
            return false;
        speaker->setHousehold(household);
        m_simulators.push_back(std::move(speaker));
    }
    // The /28 holds the simulators and addresses where nothing listens.
    m_search->simulatedNetwork = QStringLiteral("127.0.65.0/28");
    return true;
}

namespace {
// A renderer's own icon: a small screen in a colour of its own, so the picture shows it is not ours.
QByteArray rendererIconPng(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1e, 0x88, 0xe5));
    painter.setPen(Qt::NoPen);
    // Every shape is drawn at fractions of the size, so the 64 and 128 pixel icons match.
    painter.drawRoundedRect(QRectF(size * 0.06, size * 0.12, size * 0.88, size * 0.62), size * 0.08, size * 0.08);
    painter.drawRect(QRectF(size * 0.44, size * 0.74, size * 0.12, size * 0.1));
    painter.drawRoundedRect(QRectF(size * 0.25, size * 0.84, size * 0.5, size * 0.08), size * 0.04, size * 0.04);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
} // namespace

bool PlayerTestDriver::useSimulatedRenderer(const QString &name)
{
    // Outside the speakers' scanned /28.
    m_renderer = std::make_unique<TestHttpServer>();
    if (!m_renderer->listen(QHostAddress(QStringLiteral("127.0.65.40"))))
        return false;
    QByteArray description = testData(QStringLiteral("upnp/gmediarender-description.xml"));
    const QByteArray friendlyName = QByteArray("<friendlyName>") + name.toHtmlEscaped().toUtf8() + QByteArray("</friendlyName>");
    // The name is HTML-escaped so that a name containing & or < keeps the description valid XML.
    description.replace(QByteArray("<friendlyName>gmediarender</friendlyName>"), friendlyName);
    m_renderer->route("GET", QStringLiteral("/upnp/description.xml"), ScriptedReply::text(description));
    for (const int size : {64, 128}) {
        ScriptedReply icon{.status = 200, .reason = {}, .headers = {{"Content-Type", "image/png"}}, .body = rendererIconPng(size)};
        // Both %1 markers take the size, as in /upnp/grender-64x64.png.
        m_renderer->route("GET", QStringLiteral("/upnp/grender-%1x%1.png").arg(size), icon);
    }
    m_search->rendererLocations = {m_renderer->url(QStringLiteral("/upnp/description.xml"))};
    return true;
}

void PlayerTestDriver::reset()
{
    // Back to this computer first: a stop sent to a speaker whose simulator is about to go
    // would fail and leave the station loaded.
    m_registry.read(sonosProvider)->selectTarget(OutputTarget::local());
    stop();
    m_engine->setVolume(0.33);
    // Hold is cleared before the release and before the discovery below, which would otherwise
    // wait at a gate that nothing opens.
    m_search->hold = false;
    m_search->release();
    m_search->found.clear();
    m_search->simulatedNetwork.reset();
    m_search->rendererLocations.clear();
    m_simulators.clear();
    m_renderer.reset();
    // An empty search leaves the list with this device only.
    startDetached(m_registry.read(sonosProvider)->discoverSpeakers(), QStringLiteral("Test search failed: "));
    // Zeroed after the discovery above, so the count a test reads begins after reset.
    m_search->calls = 0;
    m_userStations->signedIn = false;
    m_userStations->stationuuids.clear();
    Q_EMIT m_userStations->changed();
}

void PlayerTestDriver::keyClick(QObject *window, int key, int modifiers)
{
    auto *target = qobject_cast<QWindow *>(window);
    if (!target)
        return;
    // Keys go to the focused item of the active window.
    if (!target->isActive()) {
        target->requestActivate();
        // A window that never becomes active still gets the key, along with a warning.
        if (!QTest::qWaitForWindowActive(target))
            qWarning("The window did not become active; the key may reach nothing");
    }
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

QStringList PlayerTestDriver::playerCalls() const
{
    return player()->calls;
}

int PlayerTestDriver::status() const
{
    return m_engine->statusValue();
}

double PlayerTestDriver::volume() const
{
    return m_engine->state().volume;
}

QString PlayerTestDriver::outputName() const
{
    return m_registry.read(sonosProvider)->state().activeTarget.name;
}

} // namespace halcyra::test
