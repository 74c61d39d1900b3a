#pragma once

#include "player_fixtures.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace halcyra {
class AudioNotifier;
class Registry;
}

namespace halcyra::sim {
class SpeakerSim;
}

namespace halcyra::test {

class FakeAudioPlayer;
class FakePlatform;
class TestHttpServer;

// What the player's QML tests do outside QML: play stations on the engine (whose audio
// player is a fake that the test drives), sign in, and script the speaker search.
class PlayerTestDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList playerCalls READ playerCalls)
    Q_PROPERTY(int status READ status)
    Q_PROPERTY(double volume READ volume)
    Q_PROPERTY(int speakerSearches READ speakerSearches)
    Q_PROPERTY(QString outputName READ outputName)
public:
    PlayerTestDriver(FakePlatform &platform, Registry &registry, std::shared_ptr<ScriptedSpeakerSearch> search,
                     std::shared_ptr<FakeUserStations> userStations, QObject *parent = nullptr);
    ~PlayerTestDriver() override;

    // Plays a station until it plays. fields: name, country, tags, codec, bitrate, favicon,
    // hls (a rewindable mirror address); siblings: how many stations share its list.
    Q_INVOKABLE void playStation(const QVariantMap &fields, int siblings = 0);
    Q_INVOKABLE void emitTitle(const QString &title);
    // The local live window: its length and where the listener is in it, in seconds.
    Q_INVOKABLE void emitWindow(int windowSec, int positionSec);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setSignedIn(bool signedIn);
    Q_INVOKABLE bool isUsersStation(const QString &stationuuid) const;
    // Speaker searches wait until released while held; they find these names.
    Q_INVOKABLE void holdSpeakerSearch(bool hold);
    Q_INVOKABLE void releaseSpeakerSearch();
    Q_INVOKABLE void setSpeakersToFind(const QStringList &names);
    // Simulated speakers of one household on loopback, named in order; searches then scan
    // for them for real. False (with a warning) when a simulator cannot start.
    Q_INVOKABLE bool useSimulatedSpeakers(const QStringList &names);
    // A generic renderer on loopback (its description and icon) that those searches also find.
    Q_INVOKABLE bool useSimulatedRenderer(const QString &name);
    Q_INVOKABLE void reset();
    // A key pressed in a window of the test's own (Qt Quick Test sends keys to its own window).
    Q_INVOKABLE void keyClick(QObject *window, int key, int modifiers = Qt::NoModifier);

    QStringList playerCalls() const;
    int status() const;
    double volume() const;
    int speakerSearches() const { return m_search->calls; }
    QString outputName() const;

private:
    FakeAudioPlayer *player() const;

    FakePlatform &m_platform;
    Registry &m_registry;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<ScriptedSpeakerSearch> m_search;
    std::shared_ptr<FakeUserStations> m_userStations;
    std::vector<std::unique_ptr<sim::SpeakerSim>> m_simulators;
    std::unique_ptr<TestHttpServer> m_renderer;
};

} // namespace halcyra::test
