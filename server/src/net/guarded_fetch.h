#pragma once

#include "net/abort_handle.h"
#include "net/address_policy.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

namespace halcyra::server {

struct FetchLimits {
    qint64 maxBytes = 10LL * 1024 * 1024;
    int timeoutMs = 10000; // the whole fetch, redirects included
    int maxRedirects = 5;
};

struct FetchRequest {
    QUrl url;
    QByteArray ifNoneMatch;     // conditional GET: the last ETag
    QByteArray ifModifiedSince; // and Last-Modified
    QByteArray accept = "*/*";
    qint64 rangeBytes = 0;      // >0: ask only for the first bytes (probing a stream)
};

struct FetchResult {
    enum class Outcome { ok, notModified, refused, failed, tooLarge };
    Outcome outcome = Outcome::failed;
    int status = 0;
    QUrl finalUrl; // after redirects
    QByteArray body;
    QByteArray contentType, etag, lastModified;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString error; // for people; never holds more than the address and the cause
    bool truncated = false; // `maxBytes` reached with `allowTruncated`

    QByteArray header(const QByteArray &name) const;
};

// Host name lookups for the guard: the system's resolver, or a test's stand-in.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The host's addresses; none when it does not resolve.
    virtual QCoro::Task<QList<QHostAddress>> lookup(QString host);
};

// Fetches an address named by a user (a feed, a station's website) the safe way:
// http and https only; every host, including each redirect's, resolved and checked
// against the policy before anything is sent to it; a size and a time limit. The
// connection goes to the checked address itself (the name is sent as Host and checked
// against the certificate), so a DNS answer that changes after the check cannot steer it.
class GuardedFetcher : public QObject {
    Q_OBJECT
public:
    // `resolver`: none for the system's; else it must outlive the fetcher.
    explicit GuardedFetcher(AddressPolicy policy, QObject *parent = nullptr, HostResolver *resolver = nullptr);

    // `allowTruncated`: reaching maxBytes ends the body there instead of failing (pages, streams).
    // `abort`: when it is aborted, the fetch fails at once (within the abort() call).
    QCoro::Task<FetchResult> get(FetchRequest request, FetchLimits limits, bool allowTruncated = false,
                                 AbortPtr abort = {});
    // Gives an error text when the address is not one to fetch, else empty.
    QCoro::Task<QString> check(QUrl url);
    // The host's addresses once every one of them passed the policy; else `refusal` says why.
    struct CheckedHost {
        QString refusal;
        QList<QHostAddress> addresses;
    };
    QCoro::Task<CheckedHost> resolveChecked(QUrl url);
    const AddressPolicy &policy() const { return m_policy; }

private:
    QCoro::Task<FetchResult> getOnce(QUrl url, QHostAddress address, const FetchRequest &request, qint64 maxBytes,
                                     int timeoutMs, bool allowTruncated, AbortPtr abort);

    AddressPolicy m_policy;
    HostResolver m_systemResolver;
    HostResolver *m_resolver;
    QNetworkAccessManager m_network;
};

// The Host header's value for `url`: the name, and the port when it is not the scheme's own.
QByteArray hostHeaderOf(const QUrl &url);

} // namespace halcyra::server
