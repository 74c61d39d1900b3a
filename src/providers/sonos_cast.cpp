// Playing live radio on a speaker: the station's own address, or the service's mirror of
// it from a chosen distance behind live, and the speaker's side of pause, resume and stop.
#include "sonos_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "platform/platform.h"
#include "quor/src/core/quor.h"

#include <QPointer>

#include <cmath>

namespace halcyra {

int speakerVolume(double volume)
{
    // std::lround rounds halves away from zero.
    return int(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
}

QString sonosDvrAddress(const QString &serviceBase, const QString &stationKey, int backSec)
{
    QString base = serviceBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return sonosCastScheme.toString() + base + QStringLiteral("/api/radio/hls/") + stationKey
        + QStringLiteral("/at?back=") + QString::number(backSec);
}

QString sonosDvrMarker(const QString &stationKey)
{
    return QStringLiteral("/api/radio/hls/") + stationKey + u'/';
}

namespace {
constexpr std::chrono::seconds sonosCushionLookLimit{10};
} // namespace

int playlistSegmentCount(const QByteArray &playlist)
{
    int count = 0;
    for (const QByteArray &line : playlist.split('\n'))
        if (line.trimmed().startsWith("#EXTINF:"))
            ++count;
    return count;
}

quor::Quor *AudioNotifier::speaker() const
{
    return m_output ? m_output->state().activeTarget.speaker : nullptr;
}

QCoro::Task<bool> AudioNotifier::castLiveToSpeaker(QUrl address, quint64 generation)
{
    QPointer<AudioNotifier> self(this);
    const QString text = address.toString(QUrl::FullyEncoded);
    const std::optional<QString> stationKey = m_hlsKeepalive.stationKey();
    if (isHlsUrl(text) && stationKey) {
        co_await waitForSonosCushion(generation);
        // A newer play (another mirror) or a change of output wins.
        if (!self || !isCurrent(generation) || m_hlsKeepalive.stationKey() != stationKey || !speaker())
            co_return false;
        co_await sonosCastAt(0);
        if (!self || !isCurrent(generation))
            co_return false;
        publish(state().copyWith({.status = PlayStatus::playing,
                                  .sonosDvrActive = true,
                                  .sonosDvrBackSec = sonosMinimumBehindSec,
                                  .sonosDvrWindowSec = sonosMinimumBehindSec}));
        startSonosWindowPoll();
        co_return true;
    }
    quor::Quor *target = speaker();
    if (!target)
        co_return false;
    const bool hls = isHlsUrl(text);
    // A plain stream goes out as the speaker's radio kind, so it never tries to buffer it whole.
    const QString sent = hls ? sonosCastScheme.toString() + text : text;
    co_await target->playUri(sent, !hls, QString());
    if (!self || !isCurrent(generation))
        co_return false;
    m_transportMarker = schemeless(text);
    co_await target->setVolume(speakerVolume(state().volume));
    if (!self || !isCurrent(generation))
        co_return false;
    publish(state().copyWith({.status = PlayStatus::playing}));
    co_return true;
}

QCoro::Task<> AudioNotifier::sonosCastAt(int backSec)
{
    const std::optional<QString> stationKey = m_hlsKeepalive.stationKey();
    quor::Quor *target = speaker();
    if (!stationKey || !target)
        throw StateError(QStringLiteral("Nothing to cast: no mirror or no speaker"));
    const QString base = m_registry.read(storeProvider)->state().settings.syncServerHost;
    const QString address = sonosDvrAddress(base, *stationKey, backSec);
    QPointer<AudioNotifier> self(this);
    co_await target->playUri(address, false, QString());
    if (!self)
        co_return;
    m_transportMarker = sonosDvrMarker(*stationKey);
    co_await target->setVolume(speakerVolume(state().volume));
}

QCoro::Task<> AudioNotifier::waitForSonosCushion(quint64 generation)
{
    if (!m_hlsPlaylistUrl)
        co_return;
    QPointer<AudioNotifier> self(this);
    const QUrl playlist = *m_hlsPlaylistUrl;
    // The platform outlives the engine; the playlist needs none of the account's headers.
    std::shared_ptr<HttpClient> http(&m_registry.platform().http(), [](HttpClient *) { });
    const auto deadline = Scheduler::current().elapsed() + sonosCushionLongest;
    while (self && isCurrent(generation) && speaker() && Scheduler::current().elapsed() < deadline) {
        QString notYet;
        try {
            // A look that hangs must not hold the cast past the longest wait.
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Scheduler::current().elapsed());
            HttpRequest request{.method = "GET", .url = playlist, .headers = {}, .body = {},
                                .timeout = std::min<std::chrono::milliseconds>(remaining, sonosCushionLookLimit)};
            const HttpResponse reply = co_await http->send(std::move(request));
            const int segments = reply.statusCode == 200 ? playlistSegmentCount(reply.body) : 0;
            if (segments > sonosCushionSegments)
                co_return;
            notYet = reply.statusCode == 200 ? QString::number(segments) + QStringLiteral(" segments")
                                             : QStringLiteral("HTTP ") + QString::number(reply.statusCode);
        } catch (...) {
            // Not there yet, as far as the wait is concerned.
            notYet = errorText(std::current_exception());
        }
        if (!self || !isCurrent(generation))
            co_return;
        qCDebug(lcPlayback).noquote() << QStringLiteral("Waiting for the mirror's playlist: ") + notYet;
        co_await delay(sonosCushionPoll);
    }
    // Giving up is quiet: the cast starts anyway and the speaker buffers what there is.
}

QCoro::Task<bool> AudioNotifier::sonosTransportHijacked()
{
    quor::Quor *target = speaker();
    if (!m_transportMarker || !target)
        co_return false;
    const QString marker = *m_transportMarker;
    try {
        const quor::TrackInfo track = co_await target->getCurrentTrackInfo();
        co_return !track.uri.trimmed().contains(marker);
    } catch (...) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Speaker track not read: ") + errorText(std::current_exception());
    }
    co_return false;
}

QCoro::Task<> AudioNotifier::pauseSpeaker(quor::Quor *target)
{
    QPointer<AudioNotifier> self(this);
    co_await target->pause();
    if (self)
        publish(state().copyWith({.status = PlayStatus::paused}));
}

QCoro::Task<> AudioNotifier::resumeSpeaker(quor::Quor *target)
{
    QPointer<AudioNotifier> self(this);
    if (state().isLiveRadio()) {
        // Stopped by a change of output while paused: nothing of ours is on this speaker.
        bool hijacked = state().status == PlayStatus::stopped;
        if (!hijacked)
            hijacked = co_await sonosTransportHijacked();
        if (!self)
            co_return;
        if (hijacked && state().isLiveRadio()) {
            // Another controller took the speaker meanwhile: its stream is not resumed.
            RadioStation station = *state().station;
            QList<RadioStation> context = m_stationContext;
            co_await play(std::move(station), std::move(context));
            co_return;
        }
    }
    co_await target->play();
    if (self)
        publish(state().copyWith({.status = PlayStatus::playing}));
}

QCoro::Task<> AudioNotifier::stopSpeaker(quor::Quor *target)
{
    QPointer<AudioNotifier> self(this);
    stopSonosPolling();
    stopMirrorTitles();
    co_await target->stop();
    if (!self)
        co_return;
    resetToStopped();
}

void AudioNotifier::seekSpeaker(quor::Quor *target, std::chrono::milliseconds position)
{
    // Live radio on a speaker moves through its live window instead (sonosDvrSeek).
    if (state().isLiveRadio())
        return;
    QString timestamp = formatHms(position);
    startDetached(target->seek(std::move(timestamp)), QStringLiteral("Speaker seek failed: "), lcPlayback());
}

} // namespace halcyra
