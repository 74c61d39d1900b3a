/*
 * Per-client token buckets kept in a hash keyed by clientKey. tryTake refills a bucket lazily from
 * the time since its last use, then spends one token or reports the wait. take turns a refusal
 * into an ApiError. A new client goes through makeRoom before its bucket is inserted, so the table
 * does not grow past maxClients.
 */
#include "http/rate_limiter.h"

#include "http/api_request.h"

#include <cmath>

namespace halcyra::server {

RateLimiter::RateLimiter(QString what, int perMinute, int burst, Clock clock)
    : m_what(std::move(what))
    , m_perMinute(qMax(0, perMinute))
    , m_burst(qMax(1, burst))
    , m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds))
{
}

// An IPv4-mapped IPv6 address yields its plain IPv4 key. Any other IPv6 address keeps only its
// first eight bytes, so two addresses that differ only in their last 64 bits share one key.
QHostAddress RateLimiter::clientKey(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4);
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes);
}

double RateLimiter::refilled(const Bucket &bucket, qint64 now) const
{
    // Tokens gained since the last use, capped at burst. With perMinute 30 that is one token per
    // 2000 ms.
    const double gained = static_cast<double>(now - bucket.at) * m_perMinute / 60000.0;
    return qMin(static_cast<double>(m_burst), bucket.tokens + gained);
}

void RateLimiter::makeRoom(qint64 now)
{
    if (m_buckets.size() < maxClients)
        return;
    // A bucket that has refilled to burst behaves like a fresh one, so forgetting it changes
    // nothing for that client.
    m_buckets.removeIf([&](const auto &entry) { return refilled(entry.value(), now) >= m_burst; });
    if (m_buckets.size() < maxClients)
        return;
    // Still full of clients that are all being limited: drop the one seen longest ago.
    auto oldest = m_buckets.begin();
    for (auto it = m_buckets.begin(); it != m_buckets.end(); ++it) {
        if (it->at < oldest->at)
            oldest = it;
    }
    m_buckets.erase(oldest);
}

bool RateLimiter::tryTake(const QHostAddress &address, qint64 *retryAfterMs)
{
    if (m_perMinute == 0)
        return true;
    const qint64 now = m_clock();
    const QHostAddress key = clientKey(address);
    auto found = m_buckets.find(key);
    if (found == m_buckets.end()) {
        makeRoom(now);
        // A new client starts with a full bucket and spends from it just below.
        found = m_buckets.insert(key, Bucket{.tokens = static_cast<double>(m_burst), .at = now});
    }
    Bucket &bucket = *found;
    bucket.tokens = refilled(bucket, now);
    bucket.at = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return true;
    }
    if (retryAfterMs)
        *retryAfterMs = static_cast<qint64>(std::ceil((1.0 - bucket.tokens) * 60000.0 / m_perMinute));
    return false;
}

void RateLimiter::take(const QHostAddress &address)
{
    qint64 waitMs = 0;
    if (tryTake(address, &waitMs))
        return;
    // Rounded up to whole seconds and never below 1, so 1500 ms becomes 2 s.
    const qint64 seconds = qMax<qint64>(1, (waitMs + 999) / 1000);
    throw ApiError(429, QStringLiteral("rate_limited"),
                   QStringLiteral("Too many %1 from this address; try again in %2 s").arg(m_what).arg(seconds))
        .withHeader("Retry-After", QByteArray::number(seconds));
}

} // namespace halcyra::server
