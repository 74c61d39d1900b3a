#include "auth/identity_client.h"

#include "http/api_request.h"

#include <qcoronetworkreply.h>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <memory>

namespace halcyra::server {

namespace {

constexpr int requestTimeoutMs = 10000;
constexpr qint64 maxReplyBytes = 256 * 1024;

[[noreturn]] void unavailable(const QString &why)
{
    throw ApiError(503, QStringLiteral("identity_provider_unavailable"), QStringLiteral("Cannot verify the token: ") + why);
}

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

IdentityClient::IdentityClient(QUrl issuer, QObject *parent)
    : QObject(parent)
    , m_issuer(std::move(issuer))
{
}

QCoro::Task<std::optional<Identity>> IdentityClient::identify(QByteArray token, std::function<void()> beforeProviderLookup)
{
    const QByteArray key = QCryptographicHash::hash(token, QCryptographicHash::Sha256);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto *cache : {&m_cache, &m_rejected}) {
        const auto cached = cache->constFind(key);
        if (cached != cache->cend() && cached->expires > now)
            co_return cached->identity;
    }
    if (const auto running = m_lookups.constFind(key); running != m_lookups.cend()) {
        WaitForLookup wait{*running};
        co_return co_await wait;
    }
    // Only a new round-trip to the provider is counted against the caller (it may throw).
    if (beforeProviderLookup)
        beforeProviderLookup();
    const auto lookup = std::make_shared<Lookup>();
    m_lookups.insert(key, lookup);
    try {
        lookup->identity = co_await askProvider(token);
        remember(key, lookup->identity);
    } catch (...) {
        lookup->error = std::current_exception();
    }
    lookup->done = true;
    m_lookups.remove(key);
    for (const std::coroutine_handle<> waiting : std::exchange(lookup->waiters, {}))
        QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    if (lookup->error)
        std::rethrow_exception(lookup->error);
    co_return lookup->identity;
}

void IdentityClient::makeRoom(QHash<QByteArray, CacheEntry> &cache, qsizetype limit, const QDateTime &now)
{
    if (cache.size() < limit)
        return;
    cache.removeIf([&](const auto &entry) { return entry.value().expires <= now; });
    // Still full: drop the entry closest to expiry, not everything.
    if (cache.size() >= limit) {
        auto oldest = cache.begin();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->expires < oldest->expires)
                oldest = it;
        }
        cache.erase(oldest);
    }
}

void IdentityClient::remember(const QByteArray &key, const std::optional<Identity> &identity)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QHash<QByteArray, CacheEntry> &cache = identity ? m_cache : m_rejected;
    makeRoom(cache, identity ? maxCacheEntries : maxRejectedEntries, now);
    cache.insert(key, CacheEntry{.identity = identity, .expires = now.addSecs(cacheSeconds)});
}

QCoro::Task<QUrl> IdentityClient::userinfoEndpoint()
{
    if (m_userinfo.isValid())
        co_return m_userinfo;
    if (!m_issuer.isValid() || m_issuer.isEmpty())
        unavailable(QStringLiteral("no identity provider configured"));
    QUrl discovery = m_issuer;
    discovery.setPath(discovery.path().chopped(discovery.path().endsWith(u'/') ? 1 : 0)
                      + QStringLiteral("/.well-known/openid-configuration"));
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(co_await m_network.get(jsonRequest(discovery)));
    if (reply->error() != QNetworkReply::NoError)
        unavailable(QStringLiteral("discovery failed"));
    const QJsonObject document = QJsonDocument::fromJson(reply->read(maxReplyBytes)).object();
    const QUrl endpoint(document.value(QStringLiteral("userinfo_endpoint")).toString(), QUrl::StrictMode);
    if (!endpoint.isValid() || (endpoint.scheme() != u"http" && endpoint.scheme() != u"https"))
        unavailable(QStringLiteral("discovery document has no usable userinfo_endpoint"));
    m_userinfo = endpoint;
    co_return m_userinfo;
}

QCoro::Task<std::optional<Identity>> IdentityClient::askProvider(const QByteArray &token)
{
    const QUrl endpoint = co_await userinfoEndpoint();
    QNetworkRequest request = jsonRequest(endpoint);
    request.setRawHeader("Authorization", "Bearer " + token);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(co_await m_network.get(request));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403)
        co_return std::nullopt;
    if (reply->error() != QNetworkReply::NoError || status != 200)
        unavailable(QStringLiteral("userinfo answered %1").arg(status));
    const QJsonObject info = QJsonDocument::fromJson(reply->read(maxReplyBytes)).object();
    const QString subject = info.value(QStringLiteral("sub")).toString();
    if (subject.isEmpty() || subject.size() > 255)
        unavailable(QStringLiteral("userinfo without subject"));
    co_return Identity{.subject = subject,
                       .preferredUsername = info.value(QStringLiteral("preferred_username")).toString().left(255)};
}

} // namespace halcyra::server
