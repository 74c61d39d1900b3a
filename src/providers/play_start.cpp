// Starting a live station: a fresh state, the address to open, then this computer's player
// or the speaker, the titles read beside it, and the click the directory counts.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/start_detached.h"
#include "proxy_api_provider.h"
#include "radio_providers.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace halcyra {

namespace {
// The directory counts plays; a lost count is not worth a notice or a crash report.
QCoro::Task<> registerClickWith(std::shared_ptr<RadioApi> api, QString stationuuid)
{
    try {
        co_await api->registerClick(stationuuid);
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "Click not registered:" << errorText(std::current_exception());
    }
}
} // namespace

QCoro::Task<> AudioNotifier::play(RadioStation station, QList<RadioStation> context)
{
    return startPlay(std::move(station), std::move(context), PlayOrigin::listener);
}

QCoro::Task<> AudioNotifier::startPlay(RadioStation station, QList<RadioStation> context, PlayOrigin origin)
{
    if (m_disposed)
        co_return;
    setStationContext(std::move(context), station);
    if (origin == PlayOrigin::listener)
        m_localPauseTime.reset();
    // The previous play ends here: its relay, mirror, titles and pending retry.
    endPlay();
    const PlayToken token = currentPlay();
    // A new item starts from a fresh record: the last title, position and notices are gone.
    PlayerState next;
    next.station = station;
    next.status = PlayStatus::loading;
    next.volume = state().volume;
    publish(std::move(next));
    co_await playOnce(std::move(station), token, origin);
}

QCoro::Task<> AudioNotifier::playOnce(RadioStation station, PlayToken token, PlayOrigin origin)
{
    QPointer<AudioNotifier> self(this);
    try {
        if (renderer()) {
            co_await playOnRenderer(station, token);
            if (self && isCurrent(token))
                reportPlayStarted();
            co_return;
        }
        const QUrl address = co_await resolveLiveAddress(station, token);
        if (!self || !isCurrent(token))
            co_return;
        const bool toSpeaker = outputIsSpeaker();
        publish(state().copyWith({.liveSeekable = isHlsUrl(address.toString()) && !toSpeaker}));
        if (toSpeaker) {
            const bool cast = co_await castLiveToSpeaker(address, token);
            if (!self || !isCurrent(token) || !cast)
                co_return;
            startStationTitles(station.playUrl());
            registerClick(station.stationuuid);
            reportPlayStarted();
            co_return;
        }
        co_await playLocally(address, token);
        if (!self || !isCurrent(token))
            co_return;
        // The mirror's segments carry no titles: they come from the station itself.
        if (m_mirror)
            startStationTitles(station.playUrl());
        registerClick(station.stationuuid);
        reportPlayStarted();
    } catch (const AudioOutputError &error) {
        if (self && isCurrent(token))
            failAudioOutput(error.message());
    } catch (...) {
        // A play that was superseded (newer play, stop, dispose) fails quietly: its outcome
        // belongs to nobody.
        if (!self || !isCurrent(token))
            co_return;
        if (origin == PlayOrigin::recovery)
            failRecoveryAttempt(station, std::current_exception());
        else
            failPlay(station, std::current_exception());
    }
}

QCoro::Task<> AudioNotifier::playLocally(QUrl address, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    // Until the open ends, its outcome is the play's to handle: the idle the player reports
    // when it fails is no lost stream (and a failed attempt of recovery counts once).
    m_localOpenOf = token;
    const auto openEnded = qScopeGuard([self, token] {
        if (self && self->m_localOpenOf == token)
            self->m_localOpenOf.reset();
    });
    m_player->setVolume(state().volume);
    m_player->setSpeed(1.0);
    if (m_mirror)
        m_mirror->window().clearOrigin();
    m_awaitingOrigin = true;
    const bool throughMirror = m_mirror && address == m_mirror->playlist();
    if (throughMirror) {
        // Whether it starts at the live edge shows only once it has opened, so the play
        // waits until then; what played before must not carry its play into this open.
        m_mirrorOpening = true;
        m_player->pause();
    }
    auto opening = m_player->open(address, {.live = true,
                                            .timeLimit = liveOpenTimeLimit,
                                            .startAt = std::nullopt,
                                            .liveStartIndex = std::nullopt,
                                            .refillBeforeResume = throughMirror ? std::optional<std::chrono::milliseconds>(mirrorRefill)
                                                                                : std::nullopt});
    if (!throughMirror) {
        // Wanted from the start, so audio flows as soon as the open has decoded some.
        if (isCurrent(token))
            m_player->play();
        co_await std::move(opening);
        co_return;
    }
    // The window, which tells where the player starts, is read alongside the open.
    m_mirror->readPlaylistNow();
    try {
        co_await std::move(opening);
    } catch (...) {
        if (self && isCurrent(token))
            m_mirrorOpening = false;
        throw;
    }
    if (self && isCurrent(token))
        playFromMirror(token);
}

void AudioNotifier::registerClick(const QString &stationuuid)
{
    startDetached(registerClickWith(m_registry.read(radioApiProvider), stationuuid),
                  QStringLiteral("Click registration failed: "), lcPlayback());
}

} // namespace halcyra
