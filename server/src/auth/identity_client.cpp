#include "auth/identity_client.h"

#include "auth/bearer_token.h"
#include "http/api_request.h"
#include "net/owned_reply.h"

#include <qcoronetworkreply.h>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <cstdio>
#include <memory>

namespace halcyra::server {

namespace {

constexpr int requestTimeoutMs = 10000;
constexpr qint64 maxProviderReplyBytes = 256 * 1024;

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

// A JSON NumericDate (seconds since 1970, RFC 7519); none when absent or not a plausible one.
std::optional<QDateTime> epochSeconds(const QJsonValue &value)
{
    const double seconds = value.toDouble(-1);
    if (!value.isDouble() || seconds <= 0 || seconds > 253402300799.0) // up to the year 9999
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

// The "exp" claim of a token in the JWT form. Its signature is not checked: the expiry is only
// used to forget the provider's answer sooner, never to accept a token.
std::optional<QDateTime> jwtExpiry(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto payload = QByteArray::fromBase64Encoding(
        parts.at(1), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    return epochSeconds(QJsonDocument::fromJson(*payload).object().value(QStringLiteral("exp")));
}

} // namespace

IdentityClient::IdentityClient(QUrl issuer, AudienceCheck audience, QObject *parent)
    : QObject(parent)
    , m_issuer(std::move(issuer))
    , m_audience(std::move(audience))
{
}

QCoro::Task<std::optional<Identity>> IdentityClient::identify(QByteArray token, std::function<void()> beforeProviderLookup)
{
    if (!isBearerToken(token))
        co_return std::nullopt; // never written into a request head (callers refuse it first)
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
        const ProviderAnswer answer = co_await askProvider(token);
        lookup->identity = answer.identity;
        remember(key, answer);
    } catch (...) {
        lookup->error = std::current_exception();
    }
    lookup->done = true;
    m_lookups.remove(key);
    for (const std::coroutine_handle<> waiting : std::exchange(lookup->waiters, {}))
        QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    if (lookup->error)
        std::rethrow_exception(lookup->error);
    // A copy: co_return would move the answer out of the lookup before the waiters read it.
    const std::optional<Identity> identity = lookup->identity;
    co_return identity;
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

void IdentityClient::remember(const QByteArray &key, const ProviderAnswer &answer)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QDateTime expires = now.addSecs(cacheSeconds);
    // A token that expires sooner must not outlive its expiry here.
    if (answer.identity && answer.expires && *answer.expires < expires)
        expires = *answer.expires;
    if (expires <= now)
        return;
    QHash<QByteArray, CacheEntry> &cache = answer.identity ? m_cache : m_rejected;
    makeRoom(cache, answer.identity ? maxCacheEntries : maxRejectedEntries, now);
    cache.insert(key, CacheEntry{.identity = answer.identity, .expires = expires});
}

QCoro::Task<IdentityClient::Endpoints> IdentityClient::endpoints()
{
    if (m_endpoints) {
        // A named copy: QCoro 0.8's Task moves from any non-const lvalue given to co_return,
        // which would empty the cache.
        Endpoints cached = *m_endpoints;
        co_return cached;
    }
    if (!m_issuer.isValid() || m_issuer.isEmpty())
        unavailable(QStringLiteral("no identity provider configured"));
    QUrl discovery = m_issuer;
    discovery.setPath(discovery.path().chopped(discovery.path().endsWith(u'/') ? 1 : 0)
                      + QStringLiteral("/.well-known/openid-configuration"));
    OwnedReply reply(co_await m_network.get(jsonRequest(discovery)));
    if (reply->error() != QNetworkReply::NoError)
        unavailable(QStringLiteral("discovery failed"));
    const QJsonObject document = QJsonDocument::fromJson(reply->read(maxProviderReplyBytes)).object();
    const auto webAddress = [&](const QString &key) {
        const QUrl endpoint(document.value(key).toString(), QUrl::StrictMode);
        return endpoint.isValid() && (endpoint.scheme() == u"http" || endpoint.scheme() == u"https") ? endpoint : QUrl();
    };
    Endpoints found{.userinfo = webAddress(QStringLiteral("userinfo_endpoint")),
                    .introspection = webAddress(QStringLiteral("introspection_endpoint"))};
    if (!found.userinfo.isValid())
        unavailable(QStringLiteral("discovery document has no usable userinfo_endpoint"));
    if (!m_audience.acceptedClientId.isEmpty() && !found.introspection.isValid())
        unavailable(QStringLiteral("discovery document has no usable introspection_endpoint"));
    m_endpoints = found;
    co_return found;
}

QCoro::Task<std::optional<IdentityClient::Introspection>> IdentityClient::introspect(const QUrl &endpoint, const QByteArray &token)
{
    QNetworkRequest request = jsonRequest(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Client authentication of RFC 6749 section 2.3.1: both parts form-encoded, then Basic.
    const QByteArray credentials = QUrl::toPercentEncoding(m_audience.introspectionClientId) + ':'
        + QUrl::toPercentEncoding(m_audience.introspectionSecret);
    request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    const QByteArray form = "token=" + QUrl::toPercentEncoding(QString::fromLatin1(token)) + "&token_type_hint=access_token";
    OwnedReply reply(co_await m_network.post(request, form));
    // A kept-alive connection the provider closed meanwhile fails a POST, which Qt does not send
    // again by itself; asking again is safe, introspection changes nothing.
    if (reply->error() == QNetworkReply::RemoteHostClosedError)
        reply.reset(co_await m_network.post(request, form));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403)
        unavailable(QStringLiteral("token introspection refused this service's credentials"));
    if (status == 0) {
        // Qt's text names the provider's host and the network's state: for the log, not the caller.
        std::fprintf(stderr, "halcyra-server: token introspection failed: %s\n", qPrintable(reply->errorString()));
        unavailable(QStringLiteral("token introspection failed"));
    }
    if (reply->error() != QNetworkReply::NoError || status != 200)
        unavailable(QStringLiteral("token introspection answered %1").arg(status));
    const QJsonObject answer = QJsonDocument::fromJson(reply->read(maxProviderReplyBytes)).object();
    if (answer.value(QStringLiteral("active")).toBool() != true)
        co_return std::nullopt;
    const QString accepted = m_audience.acceptedClientId;
    bool ours = answer.value(QStringLiteral("client_id")).toString() == accepted;
    const QJsonValue audience = answer.value(QStringLiteral("aud"));
    ours = ours || audience.toString() == accepted;
    for (const QJsonValue &entry : audience.toArray())
        ours = ours || entry.toString() == accepted;
    if (!ours)
        co_return std::nullopt;
    co_return Introspection{.subject = answer.value(QStringLiteral("sub")).toString(),
                            .expires = epochSeconds(answer.value(QStringLiteral("exp")))};
}

QCoro::Task<IdentityClient::ProviderAnswer> IdentityClient::askProvider(const QByteArray &token)
{
    const Endpoints found = co_await endpoints();
    std::optional<Introspection> introspected;
    if (!m_audience.acceptedClientId.isEmpty()) {
        introspected = co_await introspect(found.introspection, token);
        if (!introspected)
            co_return ProviderAnswer{};
    }
    QNetworkRequest request = jsonRequest(found.userinfo);
    request.setRawHeader("Authorization", "Bearer " + token);
    OwnedReply reply(co_await m_network.get(request));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 || status == 403)
        co_return ProviderAnswer{};
    if (reply->error() != QNetworkReply::NoError || status != 200)
        unavailable(QStringLiteral("userinfo answered %1").arg(status));
    const QJsonObject info = QJsonDocument::fromJson(reply->read(maxProviderReplyBytes)).object();
    const QString subject = info.value(QStringLiteral("sub")).toString();
    if (subject.isEmpty() || subject.size() > 255)
        unavailable(QStringLiteral("userinfo without subject"));
    // Introspection may leave out the subject; when it names one, it must be the same user.
    if (introspected && !introspected->subject.isEmpty() && introspected->subject != subject)
        co_return ProviderAnswer{};
    co_return ProviderAnswer{
        .identity = Identity{.subject = subject,
                             .preferredUsername = info.value(QStringLiteral("preferred_username")).toString().left(255)},
        .expires = introspected && introspected->expires ? introspected->expires : jwtExpiry(token)};
}

} // namespace halcyra::server
