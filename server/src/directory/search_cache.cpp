/*
 * Keeps encoded search replies in a QCache keyed by limit, offset and text, with body size as
 * cost. find() drops entries older than maxAgeMs when it meets them. store() ignores answers from
 * an older catalogue version and clears everything when a newer one arrives.
 */
#include "directory/search_cache.h"

namespace halcyra::server {

SearchCache::SearchCache(qsizetype maxBytes, qint64 maxAgeMs, Clock clock)
    : m_maxAgeMs(maxAgeMs)
    , m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds))
    , m_entries(maxBytes)
{
}

QString SearchCache::keyOf(const QString &text, int limit, int offset)
{
    // Numbers come first and text last, as in "20/0/jazz", so keys cannot collide even when the
    // text holds slashes.
    return QString::number(limit) + u'/' + QString::number(offset) + u'/' + text;
}

std::optional<QByteArray> SearchCache::find(const QString &text, int limit, int offset)
{
    const QString key = keyOf(text, limit, offset);
    const Entry *entry = m_entries.object(key);
    if (!entry)
        return std::nullopt;
    if (m_clock() - entry->storedAt >= m_maxAgeMs) {
        m_entries.remove(key);
        return std::nullopt;
    }
    return entry->body;
}

void SearchCache::store(const QString &text, int limit, int offset, qint64 version, QByteArray body)
{
    if (version < m_version)
        return;
    if (version > m_version) {
        m_entries.clear();
        m_version = version;
    }
    const qsizetype cost = qMax<qsizetype>(1, body.size());
    m_entries.insert(keyOf(text, limit, offset), new Entry{std::move(body), m_clock()}, cost);
}

} // namespace halcyra::server
