/*
 * Fetches URLs on users' behalf while keeping connections on allowed addresses. Each hop resolves
 * the host and refuses it unless every address passes the AddressPolicy. It then connects to the
 * first checked address itself, keeping the name for the Host header and the TLS check. Redirects
 * are followed by hand within one overall deadline, and each new location is checked again. Bodies
 * are capped at maxBytes, and an AbortHandle ends any reply wait at once.
 */
#include "net/guarded_fetch.h"
#include "net/owned_reply.h"


#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostInfo>
#include <QNetworkReply>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace halcyra::server {

namespace {

// co_await of a host name lookup, resumed on the event loop's thread.
struct HostLookup {
    QString host;
    QHostInfo info;
    bool await_ready() const noexcept { return false; }
    // The awaiter lives in the suspended coroutine's frame, so capturing this stays valid until
    // the answer resumes it. Using the application object as context delivers the answer on the
    // event loop's thread.
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QHostInfo::lookupHost(host, QCoreApplication::instance(), [this, waiting](const QHostInfo &answer) {
            info = answer;
            waiting.resume();
        });
    }
    QHostInfo await_resume() const { return info; }
};

// co_await of a reply's end; past `timeoutMs` the reply is aborted, which ends it too. An abort
// of the work ends the wait at once, within the abort() call.
struct ReplyFinished {
    ReplyFinished(QNetworkReply *finishing, int limitMs, AbortPtr abortHandle)
        : reply(finishing)
        , timeoutMs(limitMs)
        , abort(std::move(abortHandle))
    {
    }
    struct State {
        QTimer timer;
        bool resumed = false; // by whichever came first: the reply's end or the abort
    };
    QNetworkReply *reply;
    int timeoutMs;
    AbortPtr abort;
    std::shared_ptr<State> state = std::make_shared<State>(); // shared: GCC 12 copies awaiters
    // A reply that has already finished is not waited on, and no connections are made.
    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        state->timer.setSingleShot(true);
        // The timer only aborts the reply. The abort makes the reply emit finished, and the
        // finished handler does the resume.
        QObject::connect(&state->timer, &QTimer::timeout, reply, [r = reply] { r->abort(); });
        // Queued: the coroutine goes on after the reply has finished emitting.
        QObject::connect(reply, &QNetworkReply::finished, reply, [r = reply, s = state, waiting] {
            QObject::disconnect(r, &QNetworkReply::finished, r, nullptr);
            // The abort path below calls r->abort(), which emits finished again later. The flag
            // turns that second attempt into a no-op, so the coroutine is resumed only once.
            if (std::exchange(s->resumed, true))
                return;
            s->timer.stop();
            waiting.resume();
        }, Qt::QueuedConnection);
        if (abort) {
            QObject::connect(abort.get(), &AbortHandle::aborted, reply, [r = reply, s = state, waiting] {
                if (std::exchange(s->resumed, true))
                    return;
                s->timer.stop();
                r->abort();
                waiting.resume();
            });
        }
        // The timer is started last, after both ways of ending the wait are connected.
        state->timer.start(timeoutMs);
    }
    void await_resume() const {}
};

} // namespace

QByteArray FetchResult::header(const QByteArray &name) const
{
    // A linear, case-insensitive search. The first matching header wins, and a missing header
    // gives an empty value.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray hostHeaderOf(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 literal needs brackets: ::1 becomes [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme().toLower() == u"https" ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QCoro::Task<QList<QHostAddress>> HostResolver::lookup(QString host)
{
    HostLookup lookup{host, QHostInfo()};
    const QHostInfo info = co_await lookup;
    // A failed lookup yields an empty list, which resolveChecked refuses just like a private
    // address.
    if (info.error() != QHostInfo::NoError)
        co_return QList<QHostAddress>();
    co_return info.addresses();
}

GuardedFetcher::GuardedFetcher(AddressPolicy policy, QObject *parent, HostResolver *resolver)
    : QObject(parent)
    , m_policy(policy)
    , m_resolver(resolver ? resolver : &m_systemResolver)
{
    // Qt must not follow redirects itself. Each Location goes back through resolveChecked in get.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<QString> GuardedFetcher::check(QUrl url)
{
    QCoro::Task<CheckedHost> resolving = resolveChecked(std::move(url)); // named: GCC 12 and owning temporaries
    const CheckedHost host = co_await resolving;
    // Empty when the URL would be fetched.
    co_return host.refusal;
}

QCoro::Task<GuardedFetcher::CheckedHost> GuardedFetcher::resolveChecked(QUrl url)
{
    // The answer is built in a named local: GCC 12 can destroy temporaries made inside
    // co_return (an initializer list of addresses) twice.
    CheckedHost answer;
    if (!AddressPolicy::isFetchableUrl(url)) {
        answer.refusal = QStringLiteral("only http and https addresses can be fetched");
        co_return answer;
    }
    // One answer whether the name is unknown or leads somewhere private: the caller learns
    // nothing about the service's own network from the difference.
    const QString notPublic = QStringLiteral("the host is not a public address that resolves");
    // This is non-null only for an IP literal host, which is checked as is without a lookup.
    const QHostAddress literal(url.host());
    if (!literal.isNull()) {
        if (m_policy.allows(literal))
            answer.addresses.append(literal);
        else
            answer.refusal = notPublic;
        co_return answer;
    }
    QCoro::Task<QList<QHostAddress>> looking = m_resolver->lookup(url.host()); // named: GCC 12 and temporaries
    const QList<QHostAddress> addresses = co_await looking;
    if (addresses.isEmpty()) {
        answer.refusal = notPublic;
        co_return answer;
    }
    // One disallowed address refuses the whole name, even when the others are allowed.
    for (const QHostAddress &address : addresses) {
        if (!m_policy.allows(address)) {
            answer.refusal = notPublic;
            co_return answer;
        }
    }
    answer.addresses = addresses;
    co_return answer;
}

QCoro::Task<FetchResult> GuardedFetcher::get(FetchRequest request, FetchLimits limits, bool allowTruncated,
                                             AbortPtr abort)
{
    const QDeadlineTimer deadline(limits.timeoutMs);
    QUrl url = request.url;
    // maxRedirects 2 allows three requests. A third redirect falls out of the loop as a failure.
    for (int hop = 0; hop <= limits.maxRedirects; ++hop) {
        QCoro::Task<CheckedHost> checking = resolveChecked(url); // named: GCC 12 and owning temporaries
        const CheckedHost host = co_await checking;
        const QString &refusal = host.refusal;
        // The abort is checked after the lookup, because the abort handle does not interrupt the
        // lookup.
        if (abort && abort->isAborted())
            co_return FetchResult{.outcome = FetchResult::Outcome::failed, .finalUrl = url,
                                  .error = QStringLiteral("the service is stopping")};
        if (!refusal.isEmpty())
            co_return FetchResult{.outcome = FetchResult::Outcome::refused, .finalUrl = url, .error = refusal};
        if (deadline.hasExpired())
            break;
        // Each hop gets only the time left on the overall deadline, and at least 1 ms.
        QCoro::Task<FetchResult> fetching = getOnce(url, host.addresses.first(), request, limits.maxBytes,
                                                    static_cast<int>(qMax<qint64>(1, deadline.remainingTime())),
                                                    allowTruncated, abort);
        FetchResult result = co_await fetching;
        if (result.outcome != FetchResult::Outcome::ok || !isRedirectStatus(result.status))
            co_return result;
        // A relative Location is resolved against the current hop's URL.
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(result.header("location")), QUrl::StrictMode));
        if (!next.isValid())
            co_return FetchResult{.outcome = FetchResult::Outcome::failed, .status = result.status, .finalUrl = url,
                                  .error = QStringLiteral("a redirect without a valid Location")};
        url = next;
    }
    co_return FetchResult{.outcome = FetchResult::Outcome::failed, .finalUrl = url,
                          .error = QStringLiteral("too many redirects or out of time")};
}

QCoro::Task<FetchResult> GuardedFetcher::getOnce(QUrl url, QHostAddress address, const FetchRequest &request,
                                                 qint64 maxBytes, int timeoutMs, bool allowTruncated, AbortPtr abort)
{
    // To the checked address, not the name again: Qt would resolve it anew. The name goes in
    // the Host header, and for https into SNI and the certificate check.
    QUrl wire = url;
    wire.setHost(address.toString());
    QNetworkRequest networkRequest(wire);
    networkRequest.setRawHeader("Host", hostHeaderOf(url));
    if (url.scheme().toLower() == u"https")
        networkRequest.setPeerVerifyName(url.host());
    networkRequest.setRawHeader("Accept", request.accept);
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("halcyra-server/1"));
    if (!request.ifNoneMatch.isEmpty())
        networkRequest.setRawHeader("If-None-Match", request.ifNoneMatch);
    if (!request.ifModifiedSince.isEmpty())
        networkRequest.setRawHeader("If-Modified-Since", request.ifModifiedSince);
    // This sets only Icy-MetaData 0, which asks a stream server for no inline metadata. No Range
    // header is set here.
    if (request.rangeBytes > 0)
        networkRequest.setRawHeader("Icy-MetaData", "0");
    // This is Qt's own transfer timeout. The ReplyFinished limit below is one second longer, so
    // Qt's timeout normally ends the reply first.
    networkRequest.setTransferTimeout(timeoutMs);
    struct Received {
        QByteArray body;
        bool tooLarge = false;
        bool truncated = false;
    };
    auto received = std::make_shared<Received>();
    OwnedReply reply(m_network.get(networkRequest));
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QIODevice::readyRead, raw, [raw, received, maxBytes, allowTruncated] {
        // Reading at most one byte past the limit is enough to detect overflow. With maxBytes 1000
        // and 990 bytes held, up to 11 bytes are read. Reaching 1001 cuts the body back to 1000
        // and aborts the reply.
        received->body += raw->read(maxBytes + 1 - received->body.size());
        if (received->body.size() > maxBytes) {
            received->body.truncate(maxBytes);
            (allowTruncated ? received->truncated : received->tooLarge) = true;
            raw->abort();
        }
    });
    ReplyFinished finished(raw, timeoutMs + 1000, abort);
    co_await finished;
    FetchResult result;
    result.finalUrl = url;
    // An aborted fetch returns only the URL and this error.
    if (abort && abort->isAborted()) {
        result.error = QStringLiteral("the service is stopping");
        co_return result;
    }
    result.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = raw->rawHeaderPairs();
    result.contentType = raw->rawHeader("Content-Type");
    result.etag = raw->rawHeader("ETag");
    result.lastModified = raw->rawHeader("Last-Modified");
    if (received->tooLarge) {
        result.outcome = FetchResult::Outcome::tooLarge;
        result.error = QStringLiteral("the document exceeds %1 bytes").arg(maxBytes);
        co_return result;
    }
    // Status 0 means no HTTP answer arrived. An HTTP error status still falls through to an ok
    // outcome carrying that status, for the caller to judge.
    if (!received->truncated && raw->error() != QNetworkReply::NoError && result.status == 0) {
        result.error = raw->error() == QNetworkReply::OperationCanceledError || raw->error() == QNetworkReply::TimeoutError
            ? QStringLiteral("no answer in time")
            : QStringLiteral("the connection failed");
        co_return result;
    }
    // Picks up bytes that arrived after the last readyRead, still within maxBytes. A truncated
    // reply was aborted, so it is skipped here.
    if (!received->truncated)
        received->body += raw->read(maxBytes - received->body.size());
    result.body = std::move(received->body);
    result.truncated = received->truncated;
    // A 304 answers the If-None-Match or If-Modified-Since condition sent above, so it is reported
    // as notModified.
    result.outcome = result.status == 304 ? FetchResult::Outcome::notModified : FetchResult::Outcome::ok;
    co_return result;
}

} // namespace halcyra::server
