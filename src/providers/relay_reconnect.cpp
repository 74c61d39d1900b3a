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
    startDetached(reconnectRelay(*m_relaySource, m_generation), QStringLiteral("Relay reconnect failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::reconnectRelay(QString source, quint64 generation)
{
    QPointer<AudioNotifier> self(this);
    const std::optional<QString> token = co_await ensureFreshStreamToken();
    if (!self || !isCurrent(generation) || m_relaySource != source)
        co_return;
    if (!token) {
        armRelayReconnect(relayRetryWhileIdle);
        co_return;
    }
    const QUrl address = m_registry.read(proxyApiProvider)->relayUrl(*token, source);
    armRelayReconnect();
    co_await reopenLive(address, generation);
}

QCoro::Task<> AudioNotifier::reopenLive(QUrl address, quint64 generation)
{
    if (!state().isLiveRadio() || !isCurrent(generation))
        co_return;
    try {
        co_await playLocally(std::move(address), generation);
    } catch (...) {
        // Retried at the next reconnect; a stream that is lost meanwhile is recovery's.
        qCDebug(lcPlayback).noquote() << redactSecrets(QStringLiteral("Relay reopen failed: ") + errorText(std::current_exception()));
    }
}

} // namespace halcyra
