#include "now_playing_rules.h"

#include "dvr_window.h"
#include "providers/player_state.h"

namespace halcyra {

QString codecBitrateLine(const QString &codec, int bitrate)
{
    QStringList parts;
    if (!codec.isEmpty())
        parts.append(codec);
    if (bitrate > 0)
        parts.append(QString::number(bitrate) + QStringLiteral(" kbps"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QStringList tagChips(const RadioStation &station)
{
    return station.tagList().mid(0, maxTagChips);
}

NowPlayingView nowPlayingView(const PlayerState &state, bool canSkip)
{
    if (!state.station)
        return {};
    const RadioStation &station = *state.station;
    return {
        .hasStation = true,
        .name = station.name,
        .streamTitle = state.streamTitle.value_or(QString()),
        .country = station.country,
        .codecLine = codecBitrateLine(station.codec, station.bitrate),
        .tags = tagChips(station),
        .faviconUrl = station.favicon,
        .playing = state.status == PlayStatus::playing,
        .loading = state.status == PlayStatus::loading,
        .canSkip = canSkip,
        .rewindable = state.liveSeekable || state.sonosDvrActive,
        .rewindableNow = dvrRewindableNow(state),
        .rewindNotice = state.rewindNotice.value_or(QString()),
    };
}

StarView starView(bool signedIn, bool stationIsUsers)
{
    return {.visible = signedIn, .filled = signedIn && stationIsUsers};
}

} // namespace halcyra
