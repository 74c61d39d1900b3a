/*
 * Names the play/pause button after the action a press takes.
 */
#include "play_pause_texts.h"

namespace halcyra {

QString PlayPauseTexts::label(bool playing)
{
    return playing ? QStringLiteral("Pause") : QStringLiteral("Play");
}

} // namespace halcyra
