#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

namespace halcyra {

struct PlayerState;
struct OutputTarget;
struct RadioStation;
struct SonosState;

// What is loaded in the playback engine. Episodes and recordings join stations as the
// engine learns to play them.
enum class LoadedItem { none, station, episode, recording };
LoadedItem loadedItem(const PlayerState &state);

// The player bar's leading artwork for each kind of item.
enum class ArtworkKind { none, stationFavicon, episodeImage, recordingNote };
ArtworkKind artworkFor(LoadedItem item);

// The player bar's two lines for a station: its name, then the stream title once one has
// been read, the country before that.
struct PlayerBarLines {
    QString title;
    QString subtitle;
    bool operator==(const PlayerBarLines &) const = default;
};
PlayerBarLines stationBarLines(const RadioStation &station, const QString &streamTitle);
PlayerBarLines playerBarLines(const PlayerState &state);

// The full-screen player a tap on the bar opens; empty when there is none.
QString fullScreenRoute(LoadedItem item);

// The play/pause button pauses only what is playing; anything else is resumed.
bool playPausePauses(int playStatus);

// Volume symbol: muted at 0, low below one half, high otherwise.
QString volumeSymbol(double volume);
// The mute button does not remember the volume: 0 when sound is on, a third when muted.
constexpr double unmutedVolume = 0.33;
double muteToggledVolume(double volume);

// The output as a symbol: the bar draws a speaker, outlined for this device and filled for
// a speaker; the device row draws a computer for this device (the program runs on one).
QString barOutputSymbol(const OutputTarget &target);
QString deviceSymbol(const OutputTarget &target);
// The marker of the kind of output beside its name: empty for this device.
QString outputKind(const OutputTarget &target);

// Everything the player bar and the volume-and-device row show, derived from the engine's
// state and the output selection. Views are told of a change only when this changes.
struct PlayerView {
    LoadedItem item = LoadedItem::none;
    ArtworkKind artwork = ArtworkKind::none;
    QString artworkUrl;
    PlayerBarLines lines;
    bool playing = false;
    bool loading = false;
    double volume = 0;
    QString volumeSymbol;
    QString outputName;
    bool outputIsSpeaker = false;
    QString barOutputSymbol;
    QString deviceSymbol;
    QString fullScreenRoute;
    bool operator==(const PlayerView &) const = default;
};
PlayerView playerView(const PlayerState &state, const SonosState &output);

// What a key pressed in the window (and not taken by the focused control) does.
enum class WindowKeyAction { none, togglePlayback, closeFullScreen };
WindowKeyAction windowKeyAction(int key, Qt::KeyboardModifiers modifiers, bool itemLoaded, bool fullScreenShown);

} // namespace halcyra
