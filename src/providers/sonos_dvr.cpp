// The live window on a speaker: the speaker follows the service's mirror from a chosen
// distance behind live (the window's length comes from the mirror's playlist, read by the
// stall watch of the mirror session).
#include "sonos_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/start_detached.h"
#include "platform/platform.h"

#include <QPointer>

#include <algorithm>

namespace halcyra {

QCoro::Task<> AudioNotifier::sonosDvrSeek(int backSec)
{
    if (m_disposed || !speaker() || !m_mirror)
        co_return;
    const int clamped = std::clamp(backSec, sonosMinimumBehindSec, std::max(state().sonosDvrWindowSec, sonosMinimumBehindSec));
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    bool cast = false;
    try {
        cast = co_await sonosCastAt(clamped, token);
    } catch (...) {
        // The speaker plays on where it was; the listener can simply try again.
        qCDebug(lcPlayback).noquote() << QStringLiteral("sonos dvr seek failed: ") + errorText(std::current_exception());
        co_return;
    }
    // A seek that lands after a newer play or a stop leaves that one's state alone.
    if (cast && self && isCurrent(token))
        publish(state().copyWith({.sonosDvrBackSec = clamped}));
}

} // namespace halcyra
