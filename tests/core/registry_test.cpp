#include "core/registry.h"

#include "fake_platform.h"

#include <QTest>

using namespace halcyra;

namespace {

struct CounterState {
    int count = 0;
    QString label;
    bool operator==(const CounterState &) const = default;
};

class CounterNotifier : public Notifier<CounterState> {
public:
    using Notifier::Notifier;
    void increment() { publish({.count = state().count + 1, .label = state().label}); }
    void relabel(const QString &label) { publish({.count = state().count, .label = label}); }
};

struct Client {
    int builtFromCount;
};

int g_created = 0;
int g_destroyed = 0;

struct Tracked {
    explicit Tracked(QString key) : key(std::move(key)) { ++g_created; }
    ~Tracked() { ++g_destroyed; }
    QString key;
};

const Provider<CounterNotifier> counterProvider{
    .name = QStringLiteral("counter"),
    .create = [](Ref &) { return std::make_shared<CounterNotifier>(); },
};

const Provider<Client> clientProvider{
    .name = QStringLiteral("client"),
    .create = [](Ref &ref) { return std::make_shared<Client>(Client{ref.watch(counterProvider)->state().count}); },
};

const Family<Tracked, QString> trackedFamily{
    .name = QStringLiteral("tracked"),
    .create = [](Ref &, const QString &key) { return std::make_shared<Tracked>(key); },
    .autoDispose = true,
};

} // namespace

class RegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        g_created = 0;
        g_destroyed = 0;
    }

    void entriesAreCreatedLazilyOncePerKey()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        QVERIFY(!registry.contains(QStringLiteral("tracked(a)")));
        auto a1 = registry.read(trackedFamily, QStringLiteral("a"));
        auto a2 = registry.read(trackedFamily, QStringLiteral("a"));
        auto b = registry.read(trackedFamily, QStringLiteral("b"));
        QCOMPARE(a1.get(), a2.get());
        QVERIFY(a1.get() != b.get());
        QCOMPARE(b->key, QStringLiteral("b"));
        QCOMPARE(g_created, 2);
    }

    void autoDisposeEntryGoesWhenLastWatchIsReleased()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        {
            Watch<Tracked> first(registry, trackedFamily, QStringLiteral("x"));
            {
                Watch<Tracked> second(registry, trackedFamily, QStringLiteral("x"));
                QCOMPARE(first.get().get(), second.get().get());
            }
            QCOMPARE(g_destroyed, 0);
        }
        QCOMPARE(g_destroyed, 1);
        QVERIFY(!registry.contains(QStringLiteral("tracked(x)")));
    }

    void keptEntrySurvivesItsWatchers()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        CounterNotifier *first = nullptr;
        {
            Watch<CounterNotifier> watch(registry, counterProvider);
            first = watch.get().get();
        }
        QCOMPARE(registry.read(counterProvider).get(), first);
    }

    void dependentIsRebuiltWhenDependencyPublishes()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        auto before = registry.read(clientProvider);
        QCOMPARE(before->builtFromCount, 0);
        registry.read(counterProvider)->increment();
        auto after = registry.read(clientProvider);
        QVERIFY(before.get() != after.get());
        QCOMPARE(after->builtFromCount, 1);
        // The old instance stays valid for whoever still holds it.
        QCOMPARE(before->builtFromCount, 0);
    }

    void listenFiresOnlyWhenTheSelectedValueChanges()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        QList<QPair<int, int>> calls;
        QObject context;
        registry.listen(counterProvider, [](const CounterState &s) { return s.count; },
                        [&](int previous, int next) { calls.append({previous, next}); }, &context);
        QVERIFY(calls.isEmpty()); // not on registration
        auto counter = registry.read(counterProvider);
        counter->relabel(QStringLiteral("other")); // a change elsewhere in the state
        QVERIFY(calls.isEmpty());
        counter->increment();
        counter->increment();
        QCOMPARE(calls, (QList<QPair<int, int>>{{0, 1}, {1, 2}}));
        QCOMPARE(registry.select(counterProvider, [](const CounterState &s) { return s.count; }), 2);
    }

    void publishingAnEqualValueNotifiesNobody()
    {
        CounterNotifier notifier;
        int changes = 0;
        QObject::connect(&notifier, &NotifierBase::stateChanged, [&] { ++changes; });
        notifier.relabel(QString());
        QCOMPARE(changes, 0);
        notifier.relabel(QStringLiteral("x"));
        QCOMPARE(changes, 1);
    }

    void overridesReplaceTheCreateFunction()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        registry.overrideWith(clientProvider, [](Ref &) { return std::make_shared<Client>(Client{42}); });
        QCOMPARE(registry.read(clientProvider)->builtFromCount, 42);
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "registry_test.moc"
