/*
 * Translates a MediaSessionState into MPRIS property names and values. playbackStatusText and
 * metadata build the values, and the two time helpers convert between milliseconds and the
 * microseconds MPRIS uses. changedPlayerProperties compares two states field by field, so that
 * PropertiesChanged carries only what differs.
 */
#include "mpris_properties.h"

#include <QDBusObjectPath>

namespace halcyra::host::mpris {

QString playbackStatusText(MediaSessionState::Status status)
{
    switch (status) {
    case MediaSessionState::Status::playing:
        return QStringLiteral("Playing");
    case MediaSessionState::Status::paused:
        return QStringLiteral("Paused");
    case MediaSessionState::Status::stopped:
        // Stopped falls through to the return after the switch, which also covers any value
        // outside the three named ones.
        break;
    }
    return QStringLiteral("Stopped");
}

qlonglong microseconds(std::chrono::milliseconds time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time).count();
}

std::chrono::milliseconds fromMicroseconds(qlonglong time)
{
    // duration_cast truncates toward zero: 1999 microseconds becomes 1 ms, and -1999 becomes -1
    // ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(time));
}

QVariantMap metadata(const MediaSessionState &state)
{
    QVariantMap map;
    // The track id is always present, even when every other field is empty.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(state.trackId)));
    if (!state.title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), state.title);
    if (!state.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    if (!state.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), state.album);
    if (!state.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), state.artUrl.toString(QUrl::FullyEncoded));
    if (state.length)
        map.insert(QStringLiteral("mpris:length"), microseconds(*state.length));
    return map;
}

QVariantMap changedPlayerProperties(const MediaSessionState &before, const MediaSessionState &after)
{
    QVariantMap changed;
    if (before.status != after.status)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatusText(after.status));
    // A change in any one track field makes the whole Metadata map go out again in full.
    if (before.trackId != after.trackId || before.title != after.title || before.artist != after.artist
        || before.album != after.album || before.artUrl != after.artUrl || before.length != after.length)
        changed.insert(QStringLiteral("Metadata"), metadata(after));
    if (before.volume != after.volume)
        changed.insert(QStringLiteral("Volume"), after.volume);
    // A pointer to a bool member lets one lambda compare each capability flag and insert it under
    // its MPRIS name.
    const auto flag = [&](const char *name, bool MediaSessionState::*member) {
        if (before.*member != after.*member)
            changed.insert(QLatin1String(name), after.*member);
    };
    flag("CanPlay", &MediaSessionState::canPlay);
    flag("CanPause", &MediaSessionState::canPause);
    flag("CanGoNext", &MediaSessionState::canGoNext);
    flag("CanGoPrevious", &MediaSessionState::canGoPrevious);
    flag("CanSeek", &MediaSessionState::canSeek);
    return changed;
}

} // namespace halcyra::host::mpris
