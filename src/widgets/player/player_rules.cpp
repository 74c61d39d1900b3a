/*
 * Pure functions that turn the engine's PlayerState and the output's SonosState into what the
 * player bar and device row show, and that decide what play/pause, mute and window keys do.
 * playerView gathers the others into one comparable value. loadedItem yields only station or none.
 */
#include "player_rules.h"

#include "providers/player_state.h"
#include "providers/sonos_provider.h"

namespace halcyra {

LoadedItem loadedItem(const PlayerState &state)
{
    return state.station ? LoadedItem::station : LoadedItem::none;
}

ArtworkKind artworkFor(LoadedItem item)
{
    switch (item) {
    case LoadedItem::none:
        return ArtworkKind::none;
    case LoadedItem::station:
        return ArtworkKind::stationFavicon;
    case LoadedItem::episode:
        return ArtworkKind::episodeImage;
    case LoadedItem::recording:
        return ArtworkKind::recordingNote;
    }
    // Reached only for a value outside the enum, such as one cast from an int.
    return ArtworkKind::none;
}

PlayerBarLines stationBarLines(const RadioStation &station, const QString &streamTitle)
{
    // An empty stream title falls back to the country, so a station whose title has not yet been
    // read shows its country under its name.
    return {.title = station.name, .subtitle = streamTitle.isEmpty() ? station.country : streamTitle};
}

PlayerBarLines playerBarLines(const PlayerState &state)
{
    if (!state.station)
        return {};
    return stationBarLines(*state.station, state.streamTitle.value_or(QString()));
}

QString fullScreenRoute(LoadedItem item)
{
    // The episode and recording screens bring their own routes.
    return item == LoadedItem::station ? QStringLiteral("/now-playing") : QString();
}

bool playPausePauses(int playStatus)
{
    // Every other status, loading included, leads to a resume.
    return playStatus == int(PlayStatus::playing);
}

QString volumeSymbol(double volume)
{
    // Negative volumes also count as muted; 0.49 gives low, and 0.5 gives high.
    if (volume <= 0)
        return QStringLiteral("volumeMuted");
    return volume < 0.5 ? QStringLiteral("volumeLow") : QStringLiteral("volumeHigh");
}

double muteToggledVolume(double volume)
{
    // The comparison is exact: 0.33 becomes 0 and 0 becomes 0.33, but 0.001 counts as on and goes
    // to 0.
    return volume == 0 ? unmutedVolume : 0;
}

QString barOutputSymbol(const OutputTarget &target)
{
    // A renderer gets the same filled speaker as a speaker.
    return target.isSpeaker() || target.isRenderer() ? QStringLiteral("speakerFilled") : QStringLiteral("speaker");
}

QString deviceSymbol(const OutputTarget &target)
{
    if (target.isRenderer())
        return QStringLiteral("renderer");
    return target.isSpeaker() ? QStringLiteral("speaker") : QStringLiteral("computer");
}

QString outputKind(const OutputTarget &target)
{
    if (target.isRenderer())
        return QStringLiteral("DLNA");
    return target.isSpeaker() ? QStringLiteral("Sonos") : QString();
}

PlayerView playerView(const PlayerState &state, const SonosState &output)
{
    const LoadedItem item = loadedItem(state);
    // Both speakers and renderers set outputIsSpeaker, matching the filled icon in
    // barOutputSymbol.
    return {
        .item = item,
        .artwork = artworkFor(item),
        .artworkUrl = state.station ? state.station->favicon : QString(),
        .lines = playerBarLines(state),
        .playing = state.status == PlayStatus::playing,
        .loading = state.status == PlayStatus::loading,
        .volume = state.volume,
        .volumeSymbol = volumeSymbol(state.volume),
        .outputName = output.activeTarget.name,
        .outputIsSpeaker = output.activeTarget.isSpeaker() || output.activeTarget.isRenderer(),
        .barOutputSymbol = barOutputSymbol(output.activeTarget),
        .deviceSymbol = deviceSymbol(output.activeTarget),
        .fullScreenRoute = fullScreenRoute(item),
    };
}

WindowKeyAction windowKeyAction(int key, Qt::KeyboardModifiers modifiers, bool itemLoaded, bool fullScreenShown)
{
    // Keypad state is not a modifier the listener chose.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return WindowKeyAction::none;
    // Shift+Space never gets here, because any modifier other than keypad returns none above.
    // Space with nothing loaded, or Escape with no full-screen player, also gives none.
    if (key == Qt::Key_Space && itemLoaded)
        return WindowKeyAction::togglePlayback;
    if (key == Qt::Key_Escape && fullScreenShown)
        return WindowKeyAction::closeFullScreen;
    return WindowKeyAction::none;
}

} // namespace halcyra
