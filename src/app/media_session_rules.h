#pragma once

#include "platform/media_session.h"
#include "providers/player_state.h"

#include <QUrl>

#include <chrono>
#include <optional>

namespace halcyra {

// What the desktop's media controls show and do for a given state of the playback engine.
// Pure: the bridge feeds it the engine's state, whether the engine can skip, and the
// station icon's local file.
class MediaSessionRules {
public:
    // The player reports its position every second while it plays, so a change of more
    // than this between two readings of the same item is a jump (a seek), not playback.
    static constexpr std::chrono::milliseconds jumpThreshold{3000};
    // MPRIS's path for "no item".
    static QString noTrackId() { return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"); }

    static MediaSessionState sessionState(const PlayerState &player, bool canSkip, const QUrl &artUrl);
    // A D-Bus object path that stays the same for a station across titles.
    static QString trackIdFor(const RadioStation &station);
    // An episode: its title, the show as artist and album, its length, seekable within it.
    static MediaSessionState episodeState(MediaSessionState session, const PlayerState &player, bool canSkip);
    // Whether the position moved other than by playing (MPRIS's Seeked).
    static bool isJump(const MediaSessionState &before, const MediaSessionState &after);

    enum class Transport { none, pause, resume };
    static Transport forPlay(const PlayerState &player);
    static Transport forPause(const PlayerState &player);
    static Transport forPlayPause(const PlayerState &player);
    // Where a requested position lands in what can be moved in; none when nothing can.
    static std::optional<std::chrono::milliseconds> seekTarget(const PlayerState &player,
                                                               std::chrono::milliseconds requested);
    static bool canSeek(const PlayerState &player);
};

} // namespace halcyra
