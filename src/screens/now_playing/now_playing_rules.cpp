/*
 * Pure rules that turn the player's state into what the live now-playing screen shows, and lay out
 * its tag chips. nowPlayingView is the only function here that reads PlayerState. It derives the
 * codec line and the chip list once for the text and again for the matching shows flag, so each
 * flag agrees with its text.
 */
#include "now_playing_rules.h"

#include "dvr_window.h"
#include "providers/player_state.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

QString codecBitrateLine(const QString &codec, int bitrate)
{
    QStringList parts;
    if (!codec.isEmpty())
        parts.append(codec);
    // A zero or negative bitrate counts as unknown: codec "AAC" with bitrate 0 gives just "AAC".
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
    // Without a station every field keeps its default, so hasStation is false and the controller
    // schedules the screen's close.
    if (!state.station)
        return {};
    const RadioStation &station = *state.station;
    // rewindable shows the buttons for either a locally seekable stream or an active speaker
    // window, while rewindableNow adds the window checks of dvrRewindableNow.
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
        .showsStreamTitle = state.streamTitle && !state.streamTitle->isEmpty(),
        .showsCountry = !station.country.isEmpty(),
        .showsCodecLine = !codecBitrateLine(station.codec, station.bitrate).isEmpty(),
        .showsRewindNotice = state.rewindNotice && !state.rewindNotice->isEmpty(),
        .showsTags = !tagChips(station).isEmpty(),
    };
}

double chipRowsInset(double width, const QList<double> &chipWidths, double spacing)
{
    // A zero, negative or NaN width gives no inset.
    if (!(width > 0))
        return 0;
    double widestRow = 0;
    // Worked case: width 100, spacing 10, chips 40, 40, 40. The rows go 40, then 90, then 140
    // exceeds 100 and a new row starts at 40. The widest row is 90, so the inset is floor(10 / 2)
    // = 5.
    double row = -1; // no chip in the row yet
    for (const double chip : chipWidths) {
        const double widened = row < 0 ? chip : row + spacing + chip;
        // A chip wider than the whole width still takes a row of its own and is capped at width,
        // so the inset does not go negative.
        row = row >= 0 && widened > width ? chip : widened;
        widestRow = std::max(widestRow, std::min(row, width));
    }
    return std::max(0.0, std::floor((width - widestRow) / 2));
}

StarView starView(bool signedIn, bool stationIsUsers)
{
    return {.visible = signedIn, .filled = signedIn && stationIsUsers};
}

} // namespace halcyra
