#pragma once

#include "entry_key.h"
#include "notifier.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>

namespace halcyra {

class Platform;
class Registry;
template<typename T> struct Provider;
template<typename T, typename Arg> requires FamilyArgument<Arg> struct Family;

// What a provider's create function gets: read other entries, or watch them so that this
// entry is rebuilt when they change, and say how the instance it builds is stopped.
class Ref {
public:
    Ref(Registry &registry, EntryKey key) : m_registry(registry), m_key(std::move(key)) { }

    // Rebuilds this entry whenever the watched entry is rebuilt, and on every state change
    // of a notifier. For entries that really depend on the whole state.
    template<typename T> std::shared_ptr<T> watch(const Provider<T> &provider);
    template<typename T, typename Arg> std::shared_ptr<T> watch(const Family<T, Arg> &family, const Arg &arg);

    // Rebuilds this entry only when selector(state) of the watched notifier changes (or the
    // notifier itself is rebuilt), and gives the selected value. selector is a callable or a
    // pointer to a member of the state: ref.watch(accountProvider, &AccountState::accessToken).
    template<typename T, typename Selector> auto watch(const Provider<T> &provider, Selector selector);

    // Reads without depending: later changes do not rebuild this entry.
    template<typename T> std::shared_ptr<T> read(const Provider<T> &provider);
    template<typename T, typename Arg> std::shared_ptr<T> read(const Family<T, Arg> &family, const Arg &arg);

    // Runs when the instance being built is replaced or dropped: stop its timers,
    // subscriptions and tasks here. Callbacks run in reverse order of registration.
    void onDispose(std::function<void()> callback);

    Registry &registry() { return m_registry; }
    Platform &platform();
    const EntryKey &key() const { return m_key; }

private:
    Registry &m_registry;
    EntryKey m_key;
};

// A named entry, created on first read and kept (or dropped when unwatched, if autoDispose).
template<typename T>
struct Provider {
    using Value = T;
    QString name;
    std::function<std::shared_ptr<T>(Ref &)> create;
    bool autoDispose = false;
    EntryKey keyFor() const { return EntryKey(name); }
};

// Entries keyed by an argument: one instance per distinct argument, told apart by the
// argument's own equality and hash (never by a text form).
template<typename T, typename Arg>
    requires FamilyArgument<Arg>
struct Family {
    using Value = T;
    using Argument = Arg;
    QString name;
    std::function<std::shared_ptr<T>(Ref &, const Arg &)> create;
    bool autoDispose = true;
    EntryKey keyFor(const Arg &arg) const { return EntryKey::forArgument(name, arg); }
};

// The one registry of shared services and state holders; owns them for the life of the process.
class Registry : public QObject {
    Q_OBJECT
public:
    explicit Registry(Platform &platform, QObject *parent = nullptr);
    ~Registry() override;

    Platform &platform() { return m_platform; }

    template<typename T>
    std::shared_ptr<T> read(const Provider<T> &provider)
    {
        return std::static_pointer_cast<T>(entryValue(provider.keyFor(), provider.autoDispose, [&provider](Ref &ref) {
            return std::shared_ptr<void>(provider.create(ref));
        }));
    }
    template<typename T, typename Arg>
    std::shared_ptr<T> read(const Family<T, Arg> &family, const Arg &arg)
    {
        return std::static_pointer_cast<T>(entryValue(family.keyFor(arg), family.autoDispose, [&family, &arg](Ref &ref) {
            return std::shared_ptr<void>(family.create(ref, arg));
        }));
    }

    // Replaces an entry's create function (tests, or a host-provided implementation).
    // Takes effect for instances built from now on.
    template<typename T>
    void overrideWith(const Provider<T> &provider, std::type_identity_t<std::function<std::shared_ptr<T>(Ref &)>> create)
    {
        m_overrides.insert(provider.name, [create = std::move(create)](Ref &ref, const void *) {
            return std::shared_ptr<void>(create(ref));
        });
    }
    // The same for every argument of a family.
    template<typename T, typename Arg>
    void overrideWith(const Family<T, Arg> &family,
                      std::type_identity_t<std::function<std::shared_ptr<T>(Ref &, const Arg &)>> create)
    {
        m_overrides.insert(family.name, [create = std::move(create)](Ref &ref, const void *arg) {
            return std::shared_ptr<void>(create(ref, *static_cast<const Arg *>(arg)));
        });
    }

    // The current value of selector(state) of a notifier entry.
    template<typename T, typename Selector>
    auto select(const Provider<T> &provider, Selector selector)
    {
        return std::invoke(selector, read(provider)->state());
    }

    // callback(previous, next) on each change of selector(state) of the instance read now;
    // not on registration.
    template<typename T, typename Selector, typename Callback>
    QMetaObject::Connection listen(const Provider<T> &provider, Selector selector, Callback callback, QObject *context)
    {
        return halcyra::listen(read(provider).get(), std::move(selector), std::move(callback), context);
    }

    // Whether the entry currently holds an instance.
    bool contains(const EntryKey &key) const;
    // Drops an entry's instance and, first, everything built from it; the next read
    // creates them afresh. Holders of an old instance keep it alive until they let go.
    void invalidate(const EntryKey &key);

    // Only for QML singletons, which Qt creates through a static function.
    static Registry *instance();
    static void setInstance(Registry *registry);

Q_SIGNALS:
    // An entry's instance was dropped (rebuilt on next read); watchers may move to the new one.
    void entryInvalidated(const halcyra::EntryKey &key);

private:
    friend class Ref;
    friend class WatchBase;
    using Factory = std::function<std::shared_ptr<void>(Ref &)>;
    using Override = std::function<std::shared_ptr<void>(Ref &, const void *arg)>;
    struct Entry {
        std::shared_ptr<void> value;
        bool autoDispose = false;
        int watchers = 0;
        QList<EntryKey> dependents;
        QList<QMetaObject::Connection> connections;
        QList<std::function<void()>> disposers;
    };

    std::shared_ptr<void> entryValue(const EntryKey &key, bool autoDispose, const Factory &factory);
    void addDependency(const EntryKey &dependent, const EntryKey &dependency);
    void rebuildOn(const EntryKey &dependent, NotifierBase *notifier, std::function<bool()> changed);
    void releaseInstance(Entry &entry);
    void addWatcher(const EntryKey &key);
    void removeWatcher(const EntryKey &key);
    void destroyEntry(EntryKey key);

    Platform &m_platform;
    QHash<EntryKey, Entry> m_entries;
    QHash<QString, Override> m_overrides;
    QList<EntryKey> m_creating; // guards against cycles
};

// Keeps an entry alive (for autoDispose entries) and holds the instance it read. The entry
// may be rebuilt meanwhile; the handle keeps its instance until refresh() moves it to the
// current one, so a caller never switches instances halfway through an operation.
class WatchBase {
public:
    WatchBase(Registry &registry, EntryKey key);
    WatchBase(const WatchBase &) = delete;
    WatchBase &operator=(const WatchBase &) = delete;
    virtual ~WatchBase();

    const EntryKey &key() const { return m_key; }
    // Called after the entry's instance was dropped; typically calls refresh().
    void setOnInvalidated(std::function<void()> callback) { m_onInvalidated = std::move(callback); }

protected:
    // The entry's instance now, or null while it is dropped; builds nothing.
    const void *currentInstance() const;

    Registry *m_registry;
    EntryKey m_key;

private:
    QMetaObject::Connection m_invalidated;
    std::function<void()> m_onInvalidated;
};

template<typename T>
class Watch : public WatchBase {
public:
    Watch(Registry &registry, const Provider<T> &provider)
        : WatchBase(registry, provider.keyFor())
        , m_read([&registry, provider] { return registry.read(provider); })
        , m_value(m_read())
    {
    }
    template<typename Arg>
    Watch(Registry &registry, const Family<T, Arg> &family, const Arg &arg)
        : WatchBase(registry, family.keyFor(arg))
        , m_read([&registry, family, arg] { return registry.read(family, arg); })
        , m_value(m_read())
    {
    }

    // The instance this handle holds.
    const std::shared_ptr<T> &get() const { return m_value; }
    T *operator->() const { return m_value.get(); }
    T &operator*() const { return *m_value; }
    // Whether the held instance is still the entry's current one.
    bool isCurrent() const { return currentInstance() == m_value.get(); }
    // Moves to the entry's current instance, building it if it was dropped.
    const std::shared_ptr<T> &refresh()
    {
        m_value = m_read();
        return m_value;
    }

private:
    std::function<std::shared_ptr<T>()> m_read;
    std::shared_ptr<T> m_value;
};

template<typename T>
std::shared_ptr<T> Ref::watch(const Provider<T> &provider)
{
    auto value = m_registry.read(provider);
    m_registry.addDependency(m_key, provider.keyFor());
    if constexpr (std::is_base_of_v<NotifierBase, T>)
        m_registry.rebuildOn(m_key, value.get(), [] { return true; });
    return value;
}

template<typename T, typename Arg>
std::shared_ptr<T> Ref::watch(const Family<T, Arg> &family, const Arg &arg)
{
    auto value = m_registry.read(family, arg);
    m_registry.addDependency(m_key, family.keyFor(arg));
    if constexpr (std::is_base_of_v<NotifierBase, T>)
        m_registry.rebuildOn(m_key, value.get(), [] { return true; });
    return value;
}

template<typename T, typename Selector>
auto Ref::watch(const Provider<T> &provider, Selector selector)
{
    static_assert(std::is_base_of_v<NotifierBase, T>, "a selector needs a notifier entry");
    using Selected = std::decay_t<std::invoke_result_t<Selector, const typename T::StateType &>>;
    auto notifier = m_registry.read(provider);
    m_registry.addDependency(m_key, provider.keyFor());
    Selected selected = std::invoke(selector, notifier->state());
    std::weak_ptr<T> weak = notifier;
    m_registry.rebuildOn(m_key, notifier.get(), [weak, selector, last = selected] {
        auto current = weak.lock();
        return current && !(std::invoke(selector, current->state()) == last);
    });
    return selected;
}

template<typename T>
std::shared_ptr<T> Ref::read(const Provider<T> &provider)
{
    return m_registry.read(provider);
}

template<typename T, typename Arg>
std::shared_ptr<T> Ref::read(const Family<T, Arg> &family, const Arg &arg)
{
    return m_registry.read(family, arg);
}

} // namespace halcyra
