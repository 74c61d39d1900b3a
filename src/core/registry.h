#pragma once

#include "notifier.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeinfo>

namespace halcyra {

class Platform;
class Registry;

// What a provider's create function gets: read other entries, or watch them so that this
// entry is rebuilt when they change.
class Ref {
public:
    Ref(Registry &registry, QString key) : m_registry(registry), m_key(std::move(key)) { }
    template<typename P> auto watch(const P &provider);
    template<typename P, typename Arg> auto watch(const P &family, const Arg &arg);
    template<typename P> auto read(const P &provider);
    Registry &registry() { return m_registry; }
    Platform &platform();

private:
    Registry &m_registry;
    QString m_key;
};

// A named entry, created on first read and kept (or dropped when unwatched, if autoDispose).
template<typename T>
struct Provider {
    using Value = T;
    QString name;
    std::function<std::shared_ptr<T>(Ref &)> create;
    bool autoDispose = false;
    QString keyFor() const { return name; }
};

// Entries keyed by an argument: one instance per distinct argument.
template<typename T, typename Arg>
struct Family {
    using Value = T;
    QString name;
    std::function<std::shared_ptr<T>(Ref &, const Arg &)> create;
    bool autoDispose = true;
    QString keyFor(const Arg &arg) const { return name + u'(' + QVariant::fromValue(arg).toString() + u')'; }
};

class WatchBase;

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
        return std::static_pointer_cast<T>(entryValue(provider.keyFor(), provider.autoDispose,
                                                      [create = provider.create](Ref &ref) { return std::shared_ptr<void>(create(ref)); }));
    }
    template<typename T, typename Arg>
    std::shared_ptr<T> read(const Family<T, Arg> &family, const Arg &arg)
    {
        return std::static_pointer_cast<T>(entryValue(family.keyFor(arg), family.autoDispose,
                                                      [create = family.create, arg](Ref &ref) { return std::shared_ptr<void>(create(ref, arg)); }));
    }

    // Replaces an entry's create function (tests, or a host-provided implementation).
    template<typename T>
    void overrideWith(const Provider<T> &provider, std::type_identity_t<std::function<std::shared_ptr<T>(Ref &)>> create)
    {
        m_overrides.insert(provider.keyFor(), [create](Ref &ref) { return std::shared_ptr<void>(create(ref)); });
    }

    // The current value of selector(state) of a notifier entry.
    template<typename T, typename Selector>
    auto select(const Provider<T> &provider, Selector selector) { return selector(read(provider)->state()); }

    // callback(previous, next) on each change of selector(state); not on registration.
    template<typename T, typename Selector, typename Callback>
    QMetaObject::Connection listen(const Provider<T> &provider, Selector selector, Callback callback, QObject *context)
    {
        return halcyra::listen(read(provider).get(), std::move(selector), std::move(callback), context);
    }

    bool contains(const QString &key) const { return m_entries.contains(key); }
    // Drops an entry and everything built from it; the next read creates it afresh.
    void invalidate(const QString &key);

    // Only for QML singletons, which Qt creates through a static function.
    static Registry *instance();
    static void setInstance(Registry *registry);

Q_SIGNALS:
    // An entry was dropped (rebuilt on next read); watchers re-read it.
    void entryInvalidated(const QString &key);

private:
    friend class Ref;
    friend class WatchBase;
    using Factory = std::function<std::shared_ptr<void>(Ref &)>;
    struct Entry {
        std::shared_ptr<void> value;
        bool autoDispose = false;
        int watchers = 0;
        QStringList dependents;
        QList<QMetaObject::Connection> connections;
    };

    std::shared_ptr<void> entryValue(const QString &key, bool autoDispose, const Factory &factory);
    void addDependency(const QString &dependent, const QString &dependency, bool isNotifier, const std::shared_ptr<void> &value);
    void addWatcher(const QString &key);
    void removeWatcher(const QString &key);
    void destroyEntry(const QString &key);

    Platform &m_platform;
    QHash<QString, Entry> m_entries;
    QHash<QString, Factory> m_overrides;
    QStringList m_creating; // guards against cycles
};

// Keeps an entry alive (for autoDispose entries) and gives its current instance.
class WatchBase {
public:
    WatchBase(Registry &registry, QString key);
    WatchBase(const WatchBase &) = delete;
    WatchBase &operator=(const WatchBase &) = delete;
    ~WatchBase();
    const QString &key() const { return m_key; }

protected:
    Registry *m_registry;
    QString m_key;
};

template<typename T>
class Watch : public WatchBase {
public:
    Watch(Registry &registry, const Provider<T> &provider)
        : WatchBase(registry, provider.keyFor())
        , m_read([&registry, provider] { return registry.read(provider); })
    {
        m_read();
    }
    template<typename Arg>
    Watch(Registry &registry, const Family<T, Arg> &family, const Arg &arg)
        : WatchBase(registry, family.keyFor(arg))
        , m_read([&registry, family, arg] { return registry.read(family, arg); })
    {
        m_read();
    }
    std::shared_ptr<T> get() const { return m_read(); }
    T *operator->() const { return m_read().get(); }

private:
    std::function<std::shared_ptr<T>()> m_read;
};

template<typename P>
auto Ref::watch(const P &provider)
{
    auto value = m_registry.read(provider);
    m_registry.addDependency(m_key, provider.keyFor(),
                             std::is_base_of_v<NotifierBase, typename P::Value>, value);
    return value;
}

template<typename P, typename Arg>
auto Ref::watch(const P &family, const Arg &arg)
{
    auto value = m_registry.read(family, arg);
    m_registry.addDependency(m_key, family.keyFor(arg),
                             std::is_base_of_v<NotifierBase, typename P::Value>, value);
    return value;
}

template<typename P>
auto Ref::read(const P &provider)
{
    return m_registry.read(provider);
}

} // namespace halcyra
