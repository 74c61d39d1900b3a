// The entry of the module that holds the libmpv player: the app loads it at the first open,
// so libmpv and the FFmpeg libraries behind it are mapped only once something plays.
#include "mpv_audio_player.h"

extern "C" Q_DECL_EXPORT halcyra::AudioPlayer *halcyraCreateMpvAudioPlayer()
{
    return new halcyra::host::MpvAudioPlayer(halcyra::host::MpvPlayerOptions::fromEnvironment());
}
