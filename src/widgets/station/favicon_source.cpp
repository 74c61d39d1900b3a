/*
 * Turns a QML address string into an image source and shows the fallback until the shared
 * FaviconCache has the icon on disk. It holds at most one pending address and releases it when the
 * address, the registry or the object changes. Source and fallback are set through settle, which
 * signals only on change.
 */
#include "favicon_source.h"

#include "core/registry.h"
#include "favicon_cache.h"

namespace halcyra {

FaviconSource::FaviconSource(QObject *parent)
    : QObject(parent)
{
    if (Registry *registry = Registry::instance())
        setRegistry(registry);
}

FaviconSource::~FaviconSource()
{
    releaseCurrent();
}

void FaviconSource::setRegistry(Registry *registry)
{
    releaseCurrent();
    if (m_cache)
        disconnect(m_cache.get(), nullptr, this, nullptr);
    m_cache = registry ? registry->read(faviconCacheProvider) : nullptr;
    if (m_cache) {
        connect(m_cache.get(), &FaviconCache::ready, this, [this](const QUrl &address) {
            // Only the address this source waits for counts; icons that other sources asked for
            // are ignored.
            if (address == m_pending) {
                m_pending = QUrl();
                settle(m_cache->localUrl(address), false);
            }
        });
        connect(m_cache.get(), &FaviconCache::failed, this, [this](const QUrl &address) {
            if (address == m_pending) {
                m_pending = QUrl();
                settle(QUrl(), true);
            }
        });
    }
    request();
}

void FaviconSource::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT addressChanged();
    request();
}

void FaviconSource::releaseCurrent()
{
    if (m_cache && !m_pending.isEmpty())
        m_cache->release(m_pending);
    m_pending = QUrl();
}

void FaviconSource::request()
{
    // Releases the previous pending address first, so the cache can drop a queued download that
    // nobody else wants.
    releaseCurrent();
    const QString trimmed = m_address.trimmed();
    if (trimmed.isEmpty() || !m_cache) {
        settle(QUrl(), true);
        return;
    }
    const QUrl address(trimmed);
    switch (m_cache->request(address)) {
    case FaviconCache::Status::Ready:
        settle(m_cache->localUrl(address), false);
        break;
    case FaviconCache::Status::Failed:
        settle(QUrl(), true);
        break;
    case FaviconCache::Status::Pending:
        m_pending = address;
        // The fallback stands in until the icon arrives.
        settle(QUrl(), true);
        break;
    }
}

void FaviconSource::imageFailed()
{
    // Shows the fallback and clears the source; the cached file and the cache's state stay as they
    // are.
    settle(QUrl(), true);
}

void FaviconSource::settle(QUrl source, bool fallback)
{
    // Equal values emit nothing, so repeated fallback settles do not disturb the view.
    if (source == m_source && fallback == m_fallback)
        return;
    m_source = std::move(source);
    m_fallback = fallback;
    Q_EMIT sourceChanged();
}

} // namespace halcyra
