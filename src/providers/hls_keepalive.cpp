/*
 * Sends a keep-alive for the current station key from a periodic timer, reading the API and the
 * token afresh on each tick. start replaces any earlier timer and key, and stop clears both.
 */
#include "hls_keepalive.h"

#include "core/errors.h"
#include "core/start_detached.h"

#include <QLoggingCategory>

namespace halcyra {

namespace {
Q_LOGGING_CATEGORY(lcKeepalive, "halcyra.playback.hls", QtInfoMsg)

QCoro::Task<> sendKeepalive(std::shared_ptr<ProxyApi> api, QString token, QString stationKey)
{
    try {
        co_await api->hlsKeepalive(std::move(token), std::move(stationKey));
    } catch (...) {
        qCDebug(lcKeepalive).noquote() << QStringLiteral("HLS keep-alive failed: ") + errorText(std::current_exception());
    }
}
} // namespace

HlsKeepalive::HlsKeepalive(ApiSource api, TokenSource token)
    : m_api(std::move(api))
    , m_token(std::move(token))
{
}

void HlsKeepalive::start(QString stationKey)
{
    // Cancelling first keeps a restart from leaving two timers running for different keys.
    m_timer.cancel();
    m_stationKey = std::move(stationKey);
    m_timer = Scheduler::current().periodic(interval, [this] { tick(); });
}

void HlsKeepalive::stop()
{
    m_timer.cancel();
    m_stationKey.reset();
}

void HlsKeepalive::tick()
{
    const std::optional<QString> token = m_token();
    // A missing token only skips this tick; the timer keeps running, so sending resumes once the
    // account has a token again.
    if (!m_stationKey || !token)
        return;
    // Not awaited: the next tick does not depend on this one.
    startDetached(sendKeepalive(m_api(), *token, *m_stationKey), QStringLiteral("HLS keep-alive failed: "), lcKeepalive());
}

} // namespace halcyra
