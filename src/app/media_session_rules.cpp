#include "media_session_rules.h"

#include <QCryptographicHash>

#include <algorithm>

namespace halcyra {

using Status = MediaSessionState::Status;

namespace {
// Loading counts as playing: the listener asked for sound, and pausing stops the open.
bool soundsOrIsAboutTo(PlayStatus status)
{
    return status == PlayStatus::playing || status == PlayStatus::loading;
}

// A station or an episode: what the controllers can show and command.
bool hasItem(const PlayerState &player)
{
    return player.station || player.episode;
}

QString hashedTrackId(const QString &kind, const QString &key)
{
    // Object path elements allow only [A-Za-z0-9_]; a hash keeps any key within that.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("/org/halcyra/Radio/") + kind + QStringLiteral("/s") + QString::fromLatin1(digest);
}

Status statusFor(const PlayerState &player)
{
    if (!hasItem(player))
        return Status::stopped;
    switch (player.status) {
    case PlayStatus::playing:
    case PlayStatus::loading:
        return Status::playing;
    case PlayStatus::paused:
        return Status::paused;
    case PlayStatus::stopped:
        break;
    }
    return Status::stopped;
}
} // namespace

MediaSessionState MediaSessionRules::sessionState(const PlayerState &player, bool canSkip, const QUrl &artUrl)
{
    MediaSessionState session;
    session.volume = player.volume;
    session.trackId = noTrackId();
    if (player.episode)
        return episodeState(std::move(session), player, canSkip);
    if (!player.station)
        return session;
    const RadioStation &station = *player.station;
    session.status = statusFor(player);
    session.trackId = trackIdFor(station);
    const QString streamTitle = player.streamTitle.value_or(QString()).trimmed();
    // Until the stream names what it plays, the station is the title: controllers show the
    // title largest and would otherwise show nothing.
    session.title = streamTitle.isEmpty() ? station.name : streamTitle;
    session.artist = station.name;
    session.album = station.name;
    if (artUrl.isLocalFile())
        session.artUrl = artUrl;
    session.canSeek = canSeek(player);
    if (session.canSeek)
        session.position = player.position.value_or(std::chrono::milliseconds{0});
    // A station that stopped (a failed open) plays again from the start; see forPlay.
    session.canPlay = true;
    session.canPause = soundsOrIsAboutTo(player.status);
    session.canGoNext = canSkip;
    session.canGoPrevious = canSkip;
    return session;
}

MediaSessionState MediaSessionRules::episodeState(MediaSessionState session, const PlayerState &player, bool canSkip)
{
    const PodcastEpisode &episode = *player.episode;
    const QString show = player.show ? player.show->title : QString();
    session.status = statusFor(player);
    session.trackId = hashedTrackId(QStringLiteral("episode"), episode.episodeId.isEmpty() ? episode.audioUrl
                                                                                             : episode.episodeId);
    session.title = episode.title.trimmed().isEmpty() ? show : episode.title;
    session.artist = show;
    session.album = show;
    session.length = player.duration;
    session.canSeek = canSeek(player);
    if (session.canSeek)
        session.position = player.position.value_or(std::chrono::milliseconds{0});
    session.canPlay = true;
    session.canPause = soundsOrIsAboutTo(player.status);
    session.canGoNext = canSkip;
    session.canGoPrevious = canSkip;
    return session;
}

QString MediaSessionRules::trackIdFor(const RadioStation &station)
{
    return hashedTrackId(QStringLiteral("station"), station.stationuuid.isEmpty() ? station.playUrl() : station.stationuuid);
}

bool MediaSessionRules::isJump(const MediaSessionState &before, const MediaSessionState &after)
{
    if (!after.canSeek || !before.canSeek || before.trackId != after.trackId)
        return false;
    return std::chrono::abs(after.position - before.position) > jumpThreshold;
}

MediaSessionRules::Transport MediaSessionRules::forPlay(const PlayerState &player)
{
    if (!hasItem(player) || soundsOrIsAboutTo(player.status))
        return Transport::none;
    // Paused, or stopped by a failure: the engine opens the station again when nothing is open.
    return Transport::resume;
}

MediaSessionRules::Transport MediaSessionRules::forPause(const PlayerState &player)
{
    return hasItem(player) && soundsOrIsAboutTo(player.status) ? Transport::pause : Transport::none;
}

MediaSessionRules::Transport MediaSessionRules::forPlayPause(const PlayerState &player)
{
    const Transport pause = forPause(player);
    return pause != Transport::none ? pause : forPlay(player);
}

bool MediaSessionRules::canSeek(const PlayerState &player)
{
    // An episode moves anywhere within its known length.
    if (player.episode)
        return player.status != PlayStatus::stopped && player.duration && player.duration->count() > 0;
    // Live radio moves only within a known rewind window; on a speaker the window is moved
    // by its distance behind live, which the player bar offers instead.
    return player.station && player.status != PlayStatus::stopped && player.liveDvrAvailable() && !player.sonosDvrActive;
}

std::optional<std::chrono::milliseconds> MediaSessionRules::seekTarget(const PlayerState &player,
                                                                       std::chrono::milliseconds requested)
{
    if (!canSeek(player))
        return std::nullopt;
    return std::clamp(requested, std::chrono::milliseconds{0}, *player.duration);
}

} // namespace halcyra
