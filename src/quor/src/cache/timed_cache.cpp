#include "timed_cache.h"

#include "core/scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quor {

namespace {

QJsonValue jsonValue(const ArgumentValue &value)
{
    if (const auto *number = std::get_if<qint64>(&value))
        return QJsonValue(*number);
    return QJsonValue(std::get<QString>(value));
}

} // namespace

TimedCache::TimedCache(std::chrono::milliseconds defaultTimeout)
    : m_defaultTimeout(defaultTimeout)
{
}

QString TimedCache::makeKey(const QList<ArgumentValue> &args, const Arguments &kwargs)
{
    QJsonArray positional;
    for (const auto &value : args)
        positional.append(jsonValue(value));
    // QJsonObject keeps its keys sorted; a repeated name keeps its last value.
    QJsonObject named;
    for (const auto &argument : kwargs)
        named.insert(argument.name, jsonValue(argument.value));
    // Written by hand so that "args" comes before "kwargs" whatever the object order is.
    return QStringLiteral("{\"args\":")
        + QString::fromUtf8(QJsonDocument(positional).toJson(QJsonDocument::Compact))
        + QStringLiteral(",\"kwargs\":")
        + QString::fromUtf8(QJsonDocument(named).toJson(QJsonDocument::Compact)) + u'}';
}

std::optional<Response> TimedCache::get(const QList<ArgumentValue> &args, const Arguments &kwargs)
{
    const QString key = makeKey(args, kwargs);
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return std::nullopt;
    const QDateTime now = halcyra::Scheduler::current().now();
    if (found->storedAt <= now && found->expiresAt > now)
        return found->value;
    m_entries.erase(found);
    return std::nullopt;
}

void TimedCache::put(const Response &value, const QList<ArgumentValue> &args, const Arguments &kwargs,
                     std::optional<std::chrono::milliseconds> timeout)
{
    const QDateTime now = halcyra::Scheduler::current().now();
    // Stale entries would otherwise stay until the same command is sent again: with a
    // zero lifetime that is every command ever sent (each seek target, each URI).
    m_entries.removeIf([&now](const auto &entry) {
        return entry.value().expiresAt <= now || entry.value().storedAt > now;
    });
    const auto lifetime = timeout.value_or(m_defaultTimeout);
    m_entries.insert(makeKey(args, kwargs), {value, now, now.addMSecs(lifetime.count())});
}

std::unique_ptr<TimedCache> Cache::create(std::chrono::milliseconds defaultTimeout)
{
    return std::make_unique<TimedCache>(defaultTimeout);
}

} // namespace quor
