// What this device tells the listener's other devices: what it plays (reported at every
// start, pause and stop, and refreshed every 8 s while it plays), and the stop when another
// device has started playing meanwhile; and continuing here what another device played.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/start_detached.h"
#include "handoff_rules.h"
#include "marlowen/providers/providers.h"
#include "podcast_api_provider.h"
#include "quor/src/core/quor.h"
#include "quor/src/renderers/media_renderer.h"
#include "services/device_identity.h"
#include "services/podcast_api.h"

#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>

namespace halcyra {

namespace {
std::optional<QString> accessTokenOf(Registry &registry)
{
    std::optional<QString> token = registry.read(storeProvider)->state().accessToken;
    return token && !token->isEmpty() ? token : std::nullopt;
}
} // namespace

QCoro::Task<> AudioNotifier::reportNowPlaying(bool playing)
{
    // Everything the report says is taken now, before the caller goes on (a stop resets the
    // state right after starting its report).
    const std::optional<QString> token = accessTokenOf(m_registry);
    const std::optional<handoff::ReportedItem> item = handoff::reportedItem(state());
    if (!token || !item)
        co_return;
    try {
        const DeviceIdentity identity = *m_registry.read(deviceIdentityProvider);
        const std::shared_ptr<PodcastApi> api = m_registry.read(podcastApiProvider);
        const NowPlayingReport report{.item = item->itemJson,
                                      .positionSeconds = item->positionSeconds,
                                      .isPlaying = playing,
                                      .deviceId = identity.deviceId,
                                      .deviceName = identity.deviceName};
        QCoro::Task<> sending = api->putNowPlaying(report, token);
        co_await std::move(sending);
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "Now-playing report failed:" << errorText(std::current_exception());
    }
}

void AudioNotifier::reportPlayStarted()
{
    startDetached(reportNowPlaying(true), QStringLiteral("Now-playing report failed: "), lcPlayback());
    startTakeoverTimer();
}

void AudioNotifier::reportPaused()
{
    startDetached(reportNowPlaying(false), QStringLiteral("Now-playing report failed: "), lcPlayback());
    stopTakeoverTimer();
}

void AudioNotifier::startTakeoverTimer()
{
    if (m_takeoverTimer.isActive() || m_disposed)
        return;
    m_takeoverTimer = Scheduler::current().periodic(takeoverCheckInterval, [this] {
        startDetached(heartbeat(), QStringLiteral("Heartbeat failed: "), lcPlayback());
    });
}

void AudioNotifier::stopTakeoverTimer()
{
    m_takeoverTimer.cancel();
}

QCoro::Task<> AudioNotifier::heartbeat()
{
    // Playback that ended by itself (a lost stream, an episode's end) ends the heartbeat too;
    // the next start begins it again.
    if (state().status != PlayStatus::playing) {
        stopTakeoverTimer();
        co_return;
    }
    const std::optional<QString> token = accessTokenOf(m_registry);
    // A look still under way (the service may take up to its time limit) is not doubled.
    if (state().status != PlayStatus::playing || !token || m_heartbeatUnderWay)
        co_return;
    QPointer<AudioNotifier> self(this);
    const PlayToken play = currentPlay();
    m_heartbeatUnderWay = true;
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_heartbeatUnderWay = false;
    });
    try {
        const DeviceIdentity identity = *m_registry.read(deviceIdentityProvider);
        const std::shared_ptr<PodcastApi> api = m_registry.read(podcastApiProvider);
        QCoro::Task<QJsonObject> reading = api->getNowPlaying(token);
        const QJsonObject record = co_await std::move(reading);
        // Stopped, paused or playing something else meanwhile: that has reported itself.
        if (!self || !isCurrent(play) || state().status != PlayStatus::playing)
            co_return;
        const handoff::HeartbeatOutcome outcome = handoff::heartbeatOutcome(record, identity.deviceId, Scheduler::current().now());
        if (outcome.takeOver)
            co_await stopForTakeover(outcome.deviceName);
        else
            co_await reportNowPlaying(true);
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "Now-playing check failed:" << errorText(std::current_exception());
    }
}

QCoro::Task<> AudioNotifier::stopForTakeover(QString deviceName)
{
    QPointer<AudioNotifier> self(this);
    // Everything of the play stops first (titles, mirror keep-alive, relay reconnect, speaker
    // polling, the heartbeat), so nothing of it runs on while the output stops.
    stopTakeoverTimer();
    stopSonosPolling();
    m_rendererWatch.cancel();
    endPlay();
    m_recoveryReset.cancel();
    m_recoveryAttempts = 0;
    m_localPauseTime.reset();
    const PlayToken token = currentPlay();
    try {
        if (quor::Quor *target = speaker()) {
            co_await target->stop();
        } else if (const auto target = renderer()) {
            co_await target->stop();
        } else {
            stopLocalPlayer();
        }
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "Stopping for another device failed:" << errorText(std::current_exception());
    }
    // The other device owns the record now: nothing more is reported from here. A play
    // started here meanwhile is the listener's newer wish and stays.
    if (!self || !isCurrent(token))
        co_return;
    PlayerState next;
    next.volume = state().volume;
    next.takeoverNotice = handoff::takeoverNotice(deviceName);
    publish(std::move(next));
}

void AudioNotifier::clearTakeoverNotice()
{
    if (state().takeoverNotice)
        publish(state().copyWith({.clearTakeoverNotice = true}));
}

QCoro::Task<> AudioNotifier::playFromNowPlaying(QJsonObject record)
{
    const QJsonValue item = record.value(u"item");
    if (!item.isObject() || m_disposed)
        co_return;
    const QJsonObject what = item.toObject();
    const QString type = what.value(u"type").toString();
    if (type == u"radio" && what.value(u"station").isObject()) {
        // A malformed station fails here, before anything stops, with FormatError.
        RadioStation station = RadioStation::fromJson(what.value(u"station").toObject());
        co_await play(std::move(station));
    } else if (type == u"podcast" && what.value(u"episode").isObject() && what.value(u"show").isObject()) {
        // The episode starts where the service keeps its place, as every episode does.
        PodcastEpisode episode = PodcastEpisode::fromJson(what.value(u"episode").toObject());
        Podcast show = Podcast::fromJson(what.value(u"show").toObject());
        co_await playEpisode(std::move(episode), std::move(show));
    }
}

} // namespace halcyra
