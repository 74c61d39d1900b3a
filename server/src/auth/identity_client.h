#pragma once

#include <qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <optional>

namespace halcyra::server {

struct Identity {
    QString subject;
    QString preferredUsername; // empty when the provider gave none
};

// Checks access tokens against the OpenID Connect provider's userinfo endpoint
// (found through its discovery document) and remembers answers for a short time.
class IdentityClient : public QObject {
    Q_OBJECT
public:
    static constexpr int cacheSeconds = 60;
    static constexpr qsizetype maxCacheEntries = 1000;

    explicit IdentityClient(QUrl issuer, QObject *parent = nullptr);

    // The identity for `token`, none when the provider rejects it.
    // Throws ApiError 503 when the provider cannot be asked.
    QCoro::Task<std::optional<Identity>> identify(QByteArray token);

private:
    struct CacheEntry {
        std::optional<Identity> identity;
        QDateTime expires;
    };

    QCoro::Task<QUrl> userinfoEndpoint();
    QCoro::Task<std::optional<Identity>> askProvider(const QByteArray &token);
    void remember(const QByteArray &key, const std::optional<Identity> &identity);

    QUrl m_issuer;
    QUrl m_userinfo;
    QNetworkAccessManager m_network;
    QHash<QByteArray, CacheEntry> m_cache; // keyed by the token's SHA-256, never the token itself
};

} // namespace halcyra::server
