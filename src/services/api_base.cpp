/*
 * Builds request addresses and headers for the service's clients and sends the requests through a
 * shared HttpClient. uri() joins the trimmed base address with a path and an encoded query, and
 * headers() adds the JSON Accept header and the bearer token. get() and send() combine both into
 * an HttpRequest and await the client. check() and checkedArray() turn a reply outside 2xx into
 * HttpStatusError before any body is read.
 */
#include "api_base.h"

#include "core/errors.h"
#include "platform/network_http_client.h"

namespace halcyra {

namespace {
// Pairs keep their order, so {("q", "a&b"), ("n", "1")} gives "q=a%26b&n=1".
QByteArray encodedQuery(const QueryParameters &parameters)
{
    // Only unreserved characters stay as they are, so "+", "&" and "=" in a value survive.
    QByteArray query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}
} // namespace

// The first pair with this key gets the new value in place, so it keeps its position; an unknown
// key goes to the end.
void setParameter(QueryParameters &parameters, const QString &key, const QString &value)
{
    for (auto &parameter : parameters) {
        if (parameter.first == key) {
            parameter.second = value;
            return;
        }
    }
    parameters.append({key, value});
}

ApiBase::ApiBase(QString baseAddress, std::shared_ptr<HttpClient> http, Timeout timeout)
    : m_baseAddress(std::move(baseAddress))
    , m_http(http ? std::move(http) : std::make_shared<NetworkHttpClient>())
    , m_timeout(timeout)
{
    // Paths start with "/"; a configured address ending in "/" would double it.
    while (m_baseAddress.endsWith(u'/'))
        m_baseAddress.chop(1);
}

ApiBase::~ApiBase() = default;

QUrl ApiBase::uri(const QString &path, const QueryParameters &query, const std::optional<QString> &session) const
{
    QueryParameters parameters = query;
    // With a bearer token the session travels in the Authorization header, so no "session"
    // parameter is added even when one is given.
    if (session && !m_bearerToken)
        setParameter(parameters, QStringLiteral("session"), *session);
    QUrl url(m_baseAddress + path);
    if (!parameters.isEmpty())
        url.setQuery(QString::fromLatin1(encodedQuery(parameters)));
    return url;
}

HttpHeaders ApiBase::headers(const HttpHeaders &extra) const
{
    HttpHeaders result{{"Accept", "application/json"}};
    if (m_bearerToken)
        setHeader(result, "Authorization", "Bearer " + m_bearerToken->toUtf8());
    for (const auto &[name, value] : extra)
        setHeader(result, name, value);
    return result;
}

void ApiBase::check(const HttpResponse &response, bool includeBody)
{
    if (response.isSuccess())
        return;
    throw HttpStatusError(response.statusCode, includeBody ? std::optional<QString>(response.text()) : std::nullopt);
}

QCoro::Task<HttpResponse> ApiBase::get(QUrl uri, HttpHeaders extra) const
{
    // Everything from this client is taken before the first suspension.
    HttpRequest request{.method = "GET", .url = std::move(uri), .headers = headers(extra), .timeout = m_timeout};
    // The local copy of the shared pointer keeps the client alive in the coroutine frame while the
    // request is awaited.
    std::shared_ptr<HttpClient> http = m_http;
    co_return co_await http->send(std::move(request));
}

QCoro::Task<HttpResponse> ApiBase::send(QByteArray method, QUrl uri, std::optional<QString> body, Timeout timeout,
                                        HttpHeaders extra) const
{
    // The header goes into extra, which headers() applies after Accept and Authorization.
    if (body)
        setHeader(extra, "Content-Type", "application/json");
    HttpRequest request{.method = std::move(method),
                        .url = std::move(uri),
                        .headers = headers(extra),
                        .body = body ? body->toUtf8() : QByteArray(),
                        .timeout = timeout ? timeout : m_timeout};
    std::shared_ptr<HttpClient> http = m_http;
    co_return co_await http->send(std::move(request));
}

QJsonArray ApiBase::checkedArray(const HttpResponse &response)
{
    check(response);
    // check() throws first, so an error page is never parsed as JSON.
    return json::parseArray(response.body);
}

} // namespace halcyra
