// Following the position of what a speaker plays: it is read from the speaker every second.
#include "sonos_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/start_detached.h"
#include "quor/src/core/quor.h"

#include <QPointer>

namespace halcyra {

std::optional<std::chrono::seconds> parseHms(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return std::nullopt;
    const auto number = [](const QString &part) {
        bool ok = false;
        const qint64 value = part.toInt(&ok, 10); // int: no product below can overflow
        return ok ? value : qint64(0);
    };
    return std::chrono::seconds(number(parts.at(0)) * 3600 + number(parts.at(1)) * 60 + number(parts.at(2)));
}

QString formatHms(std::chrono::milliseconds position)
{
    const qint64 seconds = std::max<qint64>(0, std::chrono::floor<std::chrono::seconds>(position).count());
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void AudioNotifier::startSonosPolling()
{
    stopSonosPolling();
    m_sonosPositionPoll = Scheduler::current().periodic(sonosPositionPollInterval, [this] { onSonosPositionTick(); });
}

void AudioNotifier::stopSonosPolling()
{
    m_sonosPositionPoll.cancel();
}

void AudioNotifier::onSonosPositionTick()
{
    quor::Quor *target = speaker();
    if (m_disposed || !target) {
        stopSonosPolling();
        return;
    }
    // One question at a time: a slow speaker does not pile up requests.
    if (m_sonosPositionReading)
        return;
    startDetached(readSonosPosition(target, currentPlay()), QStringLiteral("Speaker position read failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::readSonosPosition(quor::Quor *target, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    m_sonosPositionReading = true;
    std::optional<quor::TrackInfo> track;
    try {
        track = co_await target->getCurrentTrackInfo();
    } catch (...) {
        // The next tick asks again.
    }
    if (!self)
        co_return;
    m_sonosPositionReading = false;
    // A reading that lands after a stop or a newer play belongs to neither.
    if (!isCurrent(token) || !track)
        co_return;
    const std::optional<std::chrono::seconds> position = parseHms(track->position);
    if (!position)
        co_return;
    const std::optional<std::chrono::seconds> duration = parseHms(track->duration);
    // A speaker that does not know the length says 0:00:00: the length known so far stays.
    if (duration && *duration >= std::chrono::seconds(1))
        publish(state().copyWith({.position = *position, .duration = *duration}));
    else
        publish(state().copyWith({.position = *position}));
}

} // namespace halcyra
