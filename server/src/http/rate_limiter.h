#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

#include "util/steady_clock.h"

namespace halcyra::server {

// Token buckets per client: on average `perMinute` requests a minute, up to `burst` at once.
// A client is an IPv4 address or an IPv6 /64 (one host commonly holds a whole /64).
// `perMinute` 0 means no limit.
class RateLimiter {
public:
    RateLimiter(QString what, int perMinute, int burst, Clock clock = {});

    // Takes one request's token; throws ApiError 429 with Retry-After when the client has none left.
    void take(const QHostAddress &address);
    // Takes one token; false (and the wait until the next one) when none is left.
    bool tryTake(const QHostAddress &address, qint64 *retryAfterMs = nullptr);

    static QHostAddress clientKey(const QHostAddress &address);
    qsizetype trackedClients() const { return m_buckets.size(); }

    // Clients remembered at most; when full, those whose bucket has refilled are forgotten first.
    static constexpr qsizetype maxClients = 100000;

private:
    struct Bucket {
        double tokens = 0;
        qint64 at = 0;
    };
    double refilled(const Bucket &bucket, qint64 now) const;
    void makeRoom(qint64 now);

    QString m_what;
    int m_perMinute;
    int m_burst;
    Clock m_clock;
    QHash<QHostAddress, Bucket> m_buckets;
};

} // namespace halcyra::server
