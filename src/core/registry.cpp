#include "registry.h"

#include "errors.h"

namespace halcyra {

namespace {
Registry *g_instance = nullptr;
}

Platform &Ref::platform()
{
    return m_registry.platform();
}

Registry::Registry(Platform &platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
{
}

Registry::~Registry()
{
    // Dependents first, so nothing outlives what it was built from.
    while (!m_entries.isEmpty())
        destroyEntry(m_entries.begin().key());
    if (g_instance == this)
        g_instance = nullptr;
}

Registry *Registry::instance()
{
    return g_instance;
}

void Registry::setInstance(Registry *registry)
{
    g_instance = registry;
}

std::shared_ptr<void> Registry::entryValue(const QString &key, bool autoDispose, const Factory &factory)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->value)
        return it->value;
    if (m_creating.contains(key))
        throw StateError(QStringLiteral("Provider depends on itself: ") + key);
    m_creating.append(key);
    std::shared_ptr<void> value;
    try {
        Ref ref(*this, key);
        const auto override = m_overrides.constFind(key);
        value = override != m_overrides.cend() ? (*override)(ref) : factory(ref);
    } catch (...) {
        m_creating.removeAll(key);
        throw;
    }
    m_creating.removeAll(key);
    Entry &entry = m_entries[key];
    entry.value = value;
    entry.autoDispose = autoDispose;
    return value;
}

void Registry::addDependency(const QString &dependent, const QString &dependency, bool isNotifier,
                             const std::shared_ptr<void> &value)
{
    Entry &source = m_entries[dependency];
    if (!source.dependents.contains(dependent))
        source.dependents.append(dependent);
    if (isNotifier) {
        auto *notifier = static_cast<NotifierBase *>(value.get());
        // Stored on the dependent so that rebuilding it drops the old connection.
        m_entries[dependent].connections.append(
            connect(notifier, &NotifierBase::stateChanged, this, [this, dependent] { invalidate(dependent); }));
    }
}

void Registry::invalidate(const QString &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    const QStringList dependents = it->dependents;
    for (const auto &connection : std::as_const(it->connections))
        disconnect(connection);
    it->connections.clear();
    it->dependents.clear();
    // Holders of the old instance keep it alive through their shared_ptr until they finish.
    it->value.reset();
    for (const QString &dependent : dependents)
        invalidate(dependent);
    Q_EMIT entryInvalidated(key);
}

void Registry::destroyEntry(const QString &key)
{
    invalidate(key);
    m_entries.remove(key);
}

void Registry::addWatcher(const QString &key)
{
    ++m_entries[key].watchers;
}

void Registry::removeWatcher(const QString &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    if (--it->watchers <= 0 && it->autoDispose)
        destroyEntry(key);
}

WatchBase::WatchBase(Registry &registry, QString key)
    : m_registry(&registry)
    , m_key(std::move(key))
{
    m_registry->addWatcher(m_key);
}

WatchBase::~WatchBase()
{
    m_registry->removeWatcher(m_key);
}

} // namespace halcyra
