/*
 * Keeps shared instances in a hash of entries keyed by EntryKey. Each entry holds the built value
 * with its dependents, notifier connections, dispose callbacks and watcher count. A read builds a
 * missing value lazily through the factory or a name-level override, and a list of keys under
 * construction catches cycles; Ref calls made during a build record dependencies and disposers.
 * invalidate tears down dependents first, then releases connections and disposers and clears the
 * value. WatchBase counts watchers so that an autoDispose entry is destroyed when its last watcher
 * goes.
 */
#include "registry.h"

#include "errors.h"

#include <algorithm>

namespace halcyra {

namespace {
Registry *g_instance = nullptr;
}

Platform &Ref::platform()
{
    return m_registry.platform();
}

void Ref::onDispose(std::function<void()> callback)
{
    // operator[] creates the entry if the build in progress has not stored it yet; entryValue
    // later fills in that same entry.
    m_registry.m_entries[m_key].disposers.append(std::move(callback));
}

Registry::Registry(Platform &platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
{
}

Registry::~Registry()
{
    // invalidate() drops dependents before what they were built from, so whichever entry
    // is taken first, nothing outlives its dependencies inside the registry. The key is
    // copied: destroying an entry can erase others from the hash.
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

bool Registry::contains(const EntryKey &key) const
{
    const auto it = m_entries.constFind(key);
    // An entry can exist without a value, created by a dependency, watcher or disposer record, so
    // finding the key alone is not enough.
    return it != m_entries.cend() && it->value;
}

std::shared_ptr<void> Registry::entryValue(const EntryKey &key, bool autoDispose, const Factory &factory)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->value)
        return it->value;
    // For example, if A's create reads B and B's create reads A, the inner read finds A still in
    // m_creating and throws.
    if (m_creating.contains(key))
        throw StateError(QStringLiteral("Provider depends on itself: ") + key.toString());
    m_creating.append(key);
    std::shared_ptr<void> value;
    try {
        Ref ref(*this, key);
        const auto override = m_overrides.constFind(key.name());
        // Overrides are keyed by name alone, so one override covers every argument of a family;
        // the argument is passed on as an untyped pointer.
        value = override != m_overrides.cend() ? (*override)(ref, key.argument()) : factory(ref);
    } catch (...) {
        m_creating.removeAll(key);
        // Whatever the failed build registered (subscriptions, disposers) is released.
        if (auto failed = m_entries.find(key); failed != m_entries.end())
            releaseInstance(*failed);
        throw;
    }
    m_creating.removeAll(key);
    // Looked up again because the factory may have inserted entries, which can invalidate the
    // earlier iterator.
    Entry &entry = m_entries[key];
    entry.value = std::move(value);
    entry.autoDispose = autoDispose;
    return entry.value;
}

void Registry::addDependency(const EntryKey &dependent, const EntryKey &dependency)
{
    Entry &source = m_entries[dependency];
    if (!source.dependents.contains(dependent))
        source.dependents.append(dependent);
}

void Registry::rebuildOn(const EntryKey &dependent, NotifierBase *notifier, std::function<bool()> changed)
{
    // Stored on the dependent so that rebuilding it drops the old connection.
    m_entries[dependent].connections.append(
        connect(notifier, &NotifierBase::stateChanged, this, [this, dependent, changed = std::move(changed)] {
            if (changed())
                invalidate(dependent);
        }));
}

void Registry::releaseInstance(Entry &entry)
{
    // Both lists are swapped out before anything runs, so a disposer that reaches this entry again
    // finds them empty and nothing runs twice.
    const auto connections = std::exchange(entry.connections, {});
    for (const auto &connection : connections)
        disconnect(connection);
    const auto disposers = std::exchange(entry.disposers, {});
    for (auto it = disposers.crbegin(); it != disposers.crend(); ++it)
        (*it)();
}

void Registry::invalidate(const EntryKey &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Taking the list empties it; rebuilt dependents register again through Ref::watch.
    const QList<EntryKey> dependents = std::exchange(it->dependents, {});
    for (const EntryKey &dependent : dependents)
        invalidate(dependent);
    // Dependents may have erased or added entries: look the key up again.
    it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    const bool hadInstance = it->value != nullptr;
    releaseInstance(*it);
    it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Holders of the old instance keep it alive through their shared_ptr until they finish.
    std::shared_ptr<void> old = std::exchange(it->value, nullptr);
    old.reset();
    // Entries that held only bookkeeping and no value are cleared without a signal.
    if (hadInstance)
        Q_EMIT entryInvalidated(key);
}

void Registry::destroyEntry(EntryKey key)
{
    invalidate(key);
    m_entries.remove(key);
}

void Registry::addWatcher(const EntryKey &key)
{
    ++m_entries[key].watchers;
}

void Registry::removeWatcher(const EntryKey &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Entries without autoDispose stay even when no watchers are left.
    if (--it->watchers <= 0 && it->autoDispose)
        destroyEntry(key);
}

WatchBase::WatchBase(Registry &registry, EntryKey key)
    : m_registry(&registry)
    , m_key(std::move(key))
{
    m_registry->addWatcher(m_key);
    m_invalidated = QObject::connect(m_registry, &Registry::entryInvalidated, m_registry, [this](const EntryKey &key) {
        if (key == m_key && m_onInvalidated)
            m_onInvalidated();
    });
}

WatchBase::~WatchBase()
{
    QObject::disconnect(m_invalidated);
    m_registry->removeWatcher(m_key);
}

const void *WatchBase::currentInstance() const
{
    const auto it = m_registry->m_entries.constFind(m_key);
    return it != m_registry->m_entries.cend() ? it->value.get() : nullptr;
}

} // namespace halcyra
