#pragma once

#include "base_cache.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace quor {

// Entries expire after their own lifetime, on the scheduler's wall clock. An entry stored
// "in the future" (the clock was set back since) counts as expired too.
class TimedCache : public BaseCache {
public:
    explicit TimedCache(std::chrono::milliseconds defaultTimeout = std::chrono::milliseconds(0));

    std::optional<Response> get(const QList<ArgumentValue> &args, const Arguments &kwargs) override;
    void put(const Response &value, const QList<ArgumentValue> &args, const Arguments &kwargs,
             std::optional<std::chrono::milliseconds> timeout = std::nullopt) override;

    // {"args":["Play"],"kwargs":{"InstanceID":0,"Speed":1}}: named arguments sorted by name.
    static QString makeKey(const QList<ArgumentValue> &args, const Arguments &kwargs);

    std::chrono::milliseconds defaultTimeout() const { return m_defaultTimeout; }
    qsizetype size() const { return m_entries.size(); }

private:
    struct CacheEntry {
        Response value;
        QDateTime storedAt;
        QDateTime expiresAt;
    };
    std::chrono::milliseconds m_defaultTimeout;
    QHash<QString, CacheEntry> m_entries;
};

// The factory every service uses for its response cache.
struct Cache {
    static std::unique_ptr<TimedCache> create(std::chrono::milliseconds defaultTimeout = std::chrono::milliseconds(0));
};

} // namespace quor
