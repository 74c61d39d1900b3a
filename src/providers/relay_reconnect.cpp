// The relay address carries the stream token, which expires: while a station plays through
// the relay, it is reopened with a fresh token well before that happens.
#include "audio_provider.h"
#include "core/logging.h"

#include "core/start_detached.h"
#include "proxy_api_provider.h"

#include <QPointer>

namespace halcyra {

void AudioNotifier::armRelayReconnect(std::optional<std::chrono::milliseconds> delay)
{
    m_relayReconnect.cancel();
    m_relayReconnect = Scheduler::current().singleShot(delay.value_or(relayReconnectInterval), [this] {
        onRelayReconnectDue();
    });
}

void AudioNotifier::cancelRelayReconnect()
{
    m_relayReconnect.cancel();
}

void AudioNotifier::onRelayReconnectDue()
{
    if (m_disposed)
        return;
    if (state().status != PlayStatus::playing) {
        armRelayReconnect(relayRetryWhileIdle);
        return;
    }
    if (!m_relaySource)
        return;
    startDetached(reconnectRelay(*m_relaySource, currentPlay()), QStringLiteral("Relay reconnect failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::reconnectRelay(QString source, PlayToken playToken)
{
    QPointer<AudioNotifier> self(this);
    const std::optional<QString> token = co_await ensureFreshStreamToken();
    if (!self || !isCurrent(playToken) || m_relaySource != source)
        co_return;
    if (!token) {
        armRelayReconnect(relayRetryWhileIdle);
        co_return;
    }
    const QUrl address = m_registry.read(proxyApiProvider)->relayUrl(*token, source);
    armRelayReconnect();
    co_await reopenLive(address, playToken);
}

QCoro::Task<> AudioNotifier::reopenLive(QUrl address, PlayToken token)
{
    // A pause made while the token was renewed holds: the relay is reopened at resume.
    if (!state().isLiveRadio() || !isCurrent(token) || state().status != PlayStatus::playing)
        co_return;
    try {
        co_await playLocally(std::move(address), token);
    } catch (...) {
        // Retried at the next reconnect; a stream that is lost meanwhile is recovery's.
        qCDebug(lcPlayback).noquote() << redactSecrets(QStringLiteral("Relay reopen failed: ") + errorText(std::current_exception()));
    }
}

} // namespace halcyra
