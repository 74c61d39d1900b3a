#pragma once

#include <qcorotask.h>
#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halcyra::server {

// Which OAuth client's tokens the service takes: the app's. A token the provider issued to another
// of its clients is refused. Checked through the provider's token introspection (RFC 7662), for
// which the service signs in as a client of its own.
struct AudienceCheck {
    QString acceptedClientId; // empty: no check, tokens of any client of the provider are taken
    QString introspectionClientId;
    QString introspectionSecret;
};

struct Identity {
    QString subject;
    QString preferredUsername; // empty when the provider gave none
};

// Checks access tokens against the OpenID Connect provider's userinfo endpoint
// (found through its discovery document) and remembers answers for a short time.
class IdentityClient : public QObject {
    Q_OBJECT
public:
    // Answers are remembered this long, and never past the token's own expiry when that is known.
    static constexpr int cacheSeconds = 60;
    static constexpr qsizetype maxCacheEntries = 1000;  // accepted tokens
    static constexpr qsizetype maxRejectedEntries = 1000; // rejected ones, kept apart: they never push out the good

    explicit IdentityClient(QUrl issuer, AudienceCheck audience = {}, QObject *parent = nullptr);

    // The identity for `token`, none when the provider rejects it.
    // Throws ApiError 503 when the provider cannot be asked.
    QCoro::Task<std::optional<Identity>> identify(QByteArray token, std::function<void()> beforeProviderLookup = {});

private:
    struct CacheEntry {
        std::optional<Identity> identity;
        QDateTime expires;
    };

    // What the provider said of a token; `expires` when it told the token's lifetime.
    struct ProviderAnswer {
        std::optional<Identity> identity;
        std::optional<QDateTime> expires;
    };
    struct Introspection {
        QString subject; // may be empty
        std::optional<QDateTime> expires;
    };

    // One provider call per token at a time: later callers wait for the first one's answer.
    struct Lookup {
        std::vector<std::coroutine_handle<>> waiters;
        std::optional<Identity> identity;
        std::exception_ptr error;
        bool done = false;
    };
    struct WaitForLookup {
        std::shared_ptr<Lookup> lookup;
        bool await_ready() const noexcept { return lookup->done; }
        void await_suspend(std::coroutine_handle<> waiting) { lookup->waiters.push_back(waiting); }
        std::optional<Identity> await_resume() const
        {
            if (lookup->error)
                std::rethrow_exception(lookup->error);
            return lookup->identity;
        }
    };

    struct Endpoints {
        QUrl userinfo;
        QUrl introspection; // invalid when the provider offers none
    };
    QCoro::Task<Endpoints> endpoints();
    QCoro::Task<ProviderAnswer> askProvider(const QByteArray &token);
    // The token's subject and expiry when it is active and was issued to the accepted client; none otherwise.
    QCoro::Task<std::optional<Introspection>> introspect(const QUrl &endpoint, const QByteArray &token);
    void remember(const QByteArray &key, const ProviderAnswer &answer);
    static void makeRoom(QHash<QByteArray, CacheEntry> &cache, qsizetype limit, const QDateTime &now);

    QUrl m_issuer;
    AudienceCheck m_audience;
    std::optional<Endpoints> m_endpoints;
    QNetworkAccessManager m_network;
    QHash<QByteArray, CacheEntry> m_cache;    // accepted; keyed by the token's SHA-256, never the token itself
    QHash<QByteArray, CacheEntry> m_rejected; // rejected, same keys
    QHash<QByteArray, std::shared_ptr<Lookup>> m_lookups;
};

} // namespace halcyra::server
