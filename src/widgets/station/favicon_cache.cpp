/*
 * Downloads station icons into files named by the SHA-256 of their address. Each address is
 * tracked through wanted counts, a queue, a running set and a failed set. request answers from
 * disk or from the failed set, or else queues the address. startNext keeps up to maxRunning
 * fetches going. Each fetch ends in finish, which records a failure, starts the next fetch and
 * emits ready or failed.
 */
#include "favicon_cache.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "platform/http_client.h"
#include "platform/platform.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>

namespace halcyra {

FaviconCache::FaviconCache(HttpClient &http, QString directory, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_directory(std::move(directory))
{
}

QString FaviconCache::pathFor(const QUrl &address) const
{
    // Gives a fixed-length hex file name that carries no characters of the address itself.
    const QByteArray key = QCryptographicHash::hash(address.toEncoded(), QCryptographicHash::Sha256).toHex();
    return m_directory + QLatin1Char('/') + QString::fromLatin1(key);
}

QUrl FaviconCache::localUrl(const QUrl &address) const
{
    return QUrl::fromLocalFile(pathFor(address));
}

FaviconCache::Status FaviconCache::request(const QUrl &address)
{
    const QString scheme = address.scheme();
    // Only http or https addresses with a host are fetched; anything else fails at once and is not
    // recorded.
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return Status::Failed;
    if (m_failed.contains(address))
        return Status::Failed;
    if (QFileInfo::exists(pathFor(address)))
        return Status::Ready;
    // Every request raises the count. The address joins the queue only on its first want, and only
    // when no download of it is running.
    if (m_wanted[address]++ == 0 && !m_running.contains(address))
        m_queue.push_back(address);
    startNext();
    return Status::Pending;
}

void FaviconCache::release(const QUrl &address)
{
    auto it = m_wanted.find(address);
    if (it == m_wanted.end())
        return;
    // Two requests need two releases before the address leaves the queue.
    if (--it.value() > 0)
        return;
    m_wanted.erase(it);
    // A download under way finishes and is kept; one still in line is not needed any more.
    std::erase(m_queue, address);
}

void FaviconCache::startNext()
{
    // With four fetches running, a fifth address waits until a finish calls this again.
    while (m_running.size() < maxRunning && !m_queue.empty()) {
        QUrl address = m_queue.front();
        m_queue.pop_front();
        m_running.insert(address);
        startDetached(fetch(std::move(address)), QStringLiteral("Favicon fetch failed: "), lcApp());
    }
}

bool FaviconCache::acceptable(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return false;
    // Drawings are rendered at the size shown, whatever size they declare.
    if (reader.format().startsWith("svg"))
        return true;
    const QSize size = reader.size(); // read from the header, nothing decoded yet
    return size.isValid() && !size.isEmpty() && size.width() <= maxSide && size.height() <= maxSide;
}

QCoro::Task<> FaviconCache::fetch(QUrl address)
{
    QPointer<FaviconCache> self(this);
    bool ok = false;
    try {
        HttpRequest request{.url = address, .timeout = timeLimit, .maxBodyBytes = maxBytes};
        const HttpResponse response = co_await m_http.send(std::move(request));
        // The cache may be destroyed during the await; self is then null and no member is touched.
        if (!self)
            co_return;
        // mkpath creates the directory on first use. QSaveFile commits by renaming a temporary
        // file, so a partial write never appears as a cached icon.
        if (response.isSuccess() && acceptable(response.body) && QDir().mkpath(m_directory)) {
            QSaveFile file(pathFor(address));
            ok = file.open(QIODevice::WriteOnly) && file.write(response.body) == response.body.size() && file.commit();
        }
    } catch (...) {
        qCDebug(lcApp).noquote() << "Favicon not loaded:" << errorText(std::current_exception());
    }
    if (!self)
        co_return;
    finish(address, ok);
}

void FaviconCache::finish(const QUrl &address, bool ok)
{
    m_running.remove(address);
    m_wanted.remove(address);
    // The failure is remembered for this run, so later requests answer Failed without fetching.
    if (!ok)
        m_failed.insert(address);
    startNext();
    if (ok)
        Q_EMIT ready(address);
    else
        Q_EMIT failed(address);
}

const Provider<FaviconCache> faviconCacheProvider{
    .name = QStringLiteral("faviconCache"),
    .create = [](Ref &ref) {
        Platform &platform = ref.platform();
        return std::make_shared<FaviconCache>(platform.http(), platform.directories().cacheDir() + QStringLiteral("/favicons"));
    },
};

} // namespace halcyra
