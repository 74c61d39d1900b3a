// Moving between stations of the list a station was played from, and within the live window.
#include "audio_provider.h"

#include <algorithm>

namespace halcyra {

int AudioNotifier::stationContextIndex() const
{
    if (!state().station)
        return -1;
    const QString &uuid = state().station->stationuuid;
    const auto it = std::find_if(m_stationContext.cbegin(), m_stationContext.cend(),
                                 [&](const RadioStation &s) { return s.stationuuid == uuid; });
    return it == m_stationContext.cend() ? -1 : int(it - m_stationContext.cbegin());
}

bool AudioNotifier::canSkip() const
{
    return m_stationContext.size() > 1 && stationContextIndex() >= 0;
}

QCoro::Task<> AudioNotifier::skipToNext()
{
    return skipBy(1);
}

QCoro::Task<> AudioNotifier::skipToPrevious()
{
    return skipBy(-1);
}

QCoro::Task<> AudioNotifier::skipBy(int step)
{
    if (m_disposed || !canSkip())
        co_return;
    const int count = int(m_stationContext.size());
    const int next = ((stationContextIndex() + step) % count + count) % count;
    // play() replaces the list it is given; a copy keeps it valid meanwhile.
    QList<RadioStation> context = m_stationContext;
    RadioStation station = context.at(next);
    co_await play(std::move(station), std::move(context));
}

QCoro::Task<> AudioNotifier::dvrNudge(int deltaSeconds)
{
    if (m_disposed)
        co_return;
    // On a speaker the distance behind live is what moves (towards live: less behind).
    if (state().sonosDvrActive) {
        co_await sonosDvrSeek(state().sonosDvrBackSec - deltaSeconds);
        co_return;
    }
    if (outputIsSpeaker() || !state().liveDvrAvailable())
        co_return;
    const std::chrono::milliseconds position = state().position.value_or(std::chrono::milliseconds{0});
    const std::chrono::milliseconds target = std::clamp(position + std::chrono::seconds(deltaSeconds),
                                                        std::chrono::milliseconds{0}, *state().duration);
    seek(target);
}

} // namespace halcyra
