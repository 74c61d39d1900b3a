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

quor::Quor *AudioNotifier::speaker() const
{
    return m_output ? m_output->state().activeTarget.speaker : nullptr;
}

QCoro::Task<bool> AudioNotifier::castLiveToSpeaker(QUrl address, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    const QString text = address.toString(QUrl::FullyEncoded);
    if (isHlsUrl(text) && m_mirror) {
        co_await waitForSonosCushion(token);
        // A newer play, a stop or a change of output wins.
        if (!self || !isCurrent(token) || !speaker())
            co_return false;
        const bool cast = co_await sonosCastAt(0, token);
        if (!cast)
            co_return false;
        publish(state().copyWith({.status = PlayStatus::playing,
                                  .sonosDvrActive = true,
                                  .sonosDvrBackSec = sonosMinimumBehindSec,
                                  .sonosDvrWindowSec = sonosMinimumBehindSec}));
        co_return true;
    }
    quor::Quor *target = speaker();
    if (!target)
        co_return false;
    const bool hls = isHlsUrl(text);
    // A plain stream goes out as the speaker's radio kind, so it never tries to buffer it whole.
    const QString sent = hls ? sonosCastScheme.toString() + text : text;
    // Taken, then started only if nobody stopped or moved the play meanwhile.
    co_await target->setTransportUri(sent, !hls, QString());
    if (!self || !isCurrent(token))
        co_return false;
    co_await target->play();
    if (!self || !isCurrent(token))
        co_return false;
    m_transportMarker = schemeless(text);
    co_await target->setVolume(speakerVolume(state().volume));
    if (!self || !isCurrent(token))
        co_return false;
    publish(state().copyWith({.status = PlayStatus::playing}));
    co_return true;
}

QCoro::Task<bool> AudioNotifier::sonosCastAt(int backSec, PlayToken token)
{
    const std::optional<QString> stationKey = mirrorStationKey();
    quor::Quor *target = speaker();
    if (!stationKey || !target)
        throw StateError(QStringLiteral("Nothing to cast: no mirror or no speaker"));
    const QString base = m_registry.read(storeProvider)->state().settings.syncServerHost;
    const QString address = sonosDvrAddress(base, *stationKey, backSec);
    QPointer<AudioNotifier> self(this);
    co_await target->setTransportUri(address, false, QString());
    if (!self || !isCurrent(token))
        co_return false;
    co_await target->play();
    if (!self || !isCurrent(token))
        co_return false;
    m_transportMarker = sonosDvrMarker(*stationKey);
    co_await target->setVolume(speakerVolume(state().volume));
    co_return self && isCurrent(token);
}

QCoro::Task<> AudioNotifier::waitForSonosCushion(PlayToken token)
{
    if (!m_mirror)
        co_return;
    QPointer<AudioNotifier> self(this);
    const QUrl playlist = m_mirror->playlist();
    std::shared_ptr<HttpClient> http = plainHttp();
    const auto deadline = Scheduler::current().elapsed() + sonosCushionLongest;
    while (self && isCurrent(token) && speaker() && Scheduler::current().elapsed() < deadline) {
        QString notYet;
        try {
            // A look that hangs must not hold the cast past the longest wait.
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Scheduler::current().elapsed());
            HttpRequest request{.method = "GET", .url = playlist, .headers = {}, .body = {},
                                .timeout = std::min<std::chrono::milliseconds>(remaining, sonosCushionLookLimit)};
            const HttpResponse reply = co_await http->send(std::move(request));
            const qsizetype segments = reply.statusCode == 200 ? HlsMediaPlaylist::parse(reply.body, playlist).segments.size() : 0;
            if (segments > sonosCushionSegments)
                co_return;
            notYet = reply.statusCode == 200 ? QString::number(segments) + QStringLiteral(" segments")
                                             : QStringLiteral("HTTP ") + QString::number(reply.statusCode);
        } catch (...) {
            // Not there yet, as far as the wait is concerned.
            notYet = errorText(std::current_exception());
        }
        if (!self || !isCurrent(token))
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
    if (state().isLiveRadio() && state().status == PlayStatus::loading) {
        // The speaker has not started this play yet: it is abandoned rather than paused (a
        // speaker cannot pause what it does not play), and resume starts it again.
        endPlay();
        const PlayToken token = currentPlay();
        co_await target->stop();
        if (self && isCurrent(token))
            publish(state().copyWith({.status = PlayStatus::paused}));
        co_return;
    }
    const PlayToken token = currentPlay();
    co_await target->pause();
    if (self && isCurrent(token))
        publish(state().copyWith({.status = PlayStatus::paused}));
}

QCoro::Task<> AudioNotifier::resumeSpeaker(quor::Quor *target)
{
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    if (state().isLiveRadio()) {
        // Nothing of ours on this speaker (stopped by a change of output, or paused before
        // the cast), or another controller took it meanwhile: its stream is not resumed,
        // the station is cast again.
        bool castAgain = state().status == PlayStatus::stopped || !m_transportMarker;
        if (!castAgain)
            castAgain = co_await sonosTransportHijacked();
        if (!self || !isCurrent(token))
            co_return;
        if (castAgain && state().isLiveRadio()) {
            RadioStation station = *state().station;
            QList<RadioStation> context = stationContext();
            co_await play(std::move(station), std::move(context));
            co_return;
        }
    }
    co_await target->play();
    if (self && isCurrent(token))
        publish(state().copyWith({.status = PlayStatus::playing}));
}

QCoro::Task<> AudioNotifier::stopSpeaker(quor::Quor *target)
{
    QPointer<AudioNotifier> self(this);
    // Before anything is sent: work of the play still under way (a cast between its
    // address and its start) sends and publishes nothing more.
    supersedePlay();
    const PlayToken token = currentPlay();
    stopSonosPolling();
    co_await target->stop();
    // A newer play meanwhile is not undone by this stop's reset.
    if (!self || !isCurrent(token))
        co_return;
    resetToStopped();
}

void AudioNotifier::startStationTitles(const QString &stationAddress)
{
    const QUrl address(stationAddress, QUrl::StrictMode);
    // A playlist carries no ICY titles; reading it would only fetch it for nothing.
    if (isHlsUrl(stationAddress) || !address.isValid())
        return;
    m_stationTitles = std::make_unique<StationTitles>(plainHttp(), address, [this](const QString &title) { onStationTitle(title); });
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
