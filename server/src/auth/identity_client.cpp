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

QCoro::Task<std::optional<Identity>> IdentityClient::identify(QByteArray token)
{
    const QByteArray key = QCryptographicHash::hash(token, QCryptographicHash::Sha256);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.cend() && cached->expires > QDateTime::currentDateTimeUtc())
        co_return cached->identity;
    std::optional<Identity> identity = co_await askProvider(token);
    remember(key, identity);
    co_return identity;
}

void IdentityClient::remember(const QByteArray &key, const std::optional<Identity> &identity)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_cache.size() >= maxCacheEntries) {
        m_cache.removeIf([&](const auto &entry) { return entry.value().expires <= now; });
        if (m_cache.size() >= maxCacheEntries)
            m_cache.clear(); // bounded memory wins over a few extra provider calls
    }
    m_cache.insert(key, CacheEntry{.identity = identity, .expires = now.addSecs(cacheSeconds)});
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
