/*
 * Exercises the registry of lazily built, cached instances. Providers and keyed families describe
 * how to build a value, and reads and Watches fetch or hold it. An instance that watched another
 * is dropped once that dependency publishes or is invalidated. The fixtures in the anonymous
 * namespace form small dependency graphs: a counter notifier, clients built from it, a two-level
 * chain, a timer-driven ticker, keyed families and a cycle. Global counters track how many Tracked
 * objects were built and freed. Each test builds its own Registry on a FakePlatform, and adds a
 * ScopedVirtualTime where timers must be driven by hand.
 */
#include "core/errors.h"
#include "core/registry.h"

#include "core/virtual_scheduler.h"
#include "fake_platform.h"

#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;

namespace {

struct CounterState {
    int count = 0;
    QString label;
    // Defaulted equality lets a publish of an unchanged state be recognised and skipped, as
    // publishingAnEqualValueNotifiesNobody checks.
    bool operator==(const CounterState &) const = default;
};

class CounterNotifier : public Notifier<CounterState> {
public:
    using Notifier::Notifier;
    // Each operation copies the other field from the current state, so one change never resets the
    // other.
    void increment() { publish({.count = state().count + 1, .label = state().label}); }
    void relabel(const QString &label) { publish({.count = state().count, .label = label}); }
};

struct Client {
    // Records the counter value seen when the instance was built, which tells tests whether a
    // rebuild happened.
    int builtFromCount;
};

// Both counters are reset in init(), which Qt Test runs before every test slot, so each test
// counts only its own Tracked objects.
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

// Building the client watches the counter, which makes the client entry one that is dropped when
// the counter publishes.
const Provider<Client> clientProvider{
    .name = QStringLiteral("client"),
    .create = [](Ref &ref) { return std::make_shared<Client>(Client{ref.watch(counterProvider)->state().count}); },
};

// With autoDispose the entry is erased once its last Watch is released; counterProvider, which
// lacks it, keeps its entry after its watchers go.
const Family<Tracked, QString> trackedFamily{
    .name = QStringLiteral("tracked"),
    .create = [](Ref &, const QString &key) { return std::make_shared<Tracked>(key); },
    .autoDispose = true,
};

// A holder that ticks on a timer for as long as its instance is the registry's.
struct Ticker {
    explicit Ticker(QString label) : label(std::move(label)) { }
    QString label;
    int ticks = 0;
    TimerHandle timer;
};

const Provider<Ticker> tickerProvider{
    .name = QStringLiteral("ticker"),
    .create = [](Ref &ref) {
        // Watches only the label part of the counter's state, so a count change leaves this
        // instance in place.
        auto ticker = std::make_shared<Ticker>(ref.watch(counterProvider, &CounterState::label));
        // The callbacks hold a raw pointer, so they do not own the ticker. The disposer cancels
        // the timer when the entry is dropped, which is what stops a replaced ticker from
        // counting.
        ticker->timer = Scheduler::current().periodic(1s, [raw = ticker.get()] { ++raw->ticks; });
        ref.onDispose([raw = ticker.get()] { raw->timer.cancel(); });
        return ticker;
    },
};

// notifier -> middle -> top, for cascades.
const Provider<Client> middleProvider{
    .name = QStringLiteral("middle"),
    .create = [](Ref &ref) { return std::make_shared<Client>(Client{ref.watch(counterProvider)->state().count}); },
};
const Provider<Client> topProvider{
    .name = QStringLiteral("top"),
    .create = [](Ref &ref) { return std::make_shared<Client>(Client{ref.watch(middleProvider)->builtFromCount}); },
};

// An argument whose QVariant text form is empty for every value.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};
// Family arguments are hashed, so Point needs a qHash overload beside its equality.
size_t qHash(const Point &p, size_t seed = 0) { return qHashMulti(seed, p.x, p.y); }

const Family<Tracked, Point> pointFamily{
    .name = QStringLiteral("point"),
    .create = [](Ref &, const Point &p) { return std::make_shared<Tracked>(QString::number(p.x) + u',' + QString::number(p.y)); },
};

// Declared before they are defined so that each create lambda can name the other provider.
extern const Provider<Client> cycleA;
extern const Provider<Client> cycleB;
const Provider<Client> cycleA{
    .name = QStringLiteral("cycleA"),
    .create = [](Ref &ref) { return std::make_shared<Client>(Client{ref.watch(cycleB)->builtFromCount}); },
};
const Provider<Client> cycleB{
    .name = QStringLiteral("cycleB"),
    .create = [](Ref &ref) { return std::make_shared<Client>(Client{ref.watch(cycleA)->builtFromCount}); },
};

// State changes only through the holder's operations.
template<typename N>
concept CanPublishFromOutside = requires(N n, typename N::StateType s) { n.publish(s); };
// Fails to compile if publish ever becomes callable by outside code.
static_assert(!CanPublishFromOutside<CounterNotifier>);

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
        QVERIFY(!registry.contains(trackedFamily.keyFor(QStringLiteral("a"))));
        // Nothing is built until the first read. Repeated reads of one key share an instance, so
        // these three reads build two objects.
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
            // Releasing the inner Watch leaves the entry alive because the outer one still holds
            // it.
            QCOMPARE(g_destroyed, 0);
        }
        QCOMPARE(g_destroyed, 1);
        QVERIFY(!registry.contains(trackedFamily.keyFor(QStringLiteral("x"))));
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
        // counterProvider is not auto-disposed, so the entry, and the raw pointer taken from it,
        // stay valid after the Watch goes.
        QCOMPARE(registry.read(counterProvider).get(), first);
    }

    void dependentIsRebuiltWhenDependencyPublishes()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        auto before = registry.read(clientProvider);
        QCOMPARE(before->builtFromCount, 0);
        // Publishing a new count drops the client entry, so the next read builds a new client from
        // count 1.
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
        // The selector picks the count, and the callback receives the previous and next selected
        // value.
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
        // This relabel publishes a state equal to the notifier's starting one, so stateChanged is
        // not emitted.
        notifier.relabel(QString());
        QCOMPARE(changes, 0);
        notifier.relabel(QStringLiteral("x"));
        QCOMPARE(changes, 1);
    }

    void overridesReplaceTheCreateFunction()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        // The overrides are installed before the first read. The registry then builds with the
        // replacement instead of the provider's or the family's own create function.
        registry.overrideWith(clientProvider, [](Ref &) { return std::make_shared<Client>(Client{42}); });
        QCOMPARE(registry.read(clientProvider)->builtFromCount, 42);
        registry.overrideWith(trackedFamily, [](Ref &, const QString &key) { return std::make_shared<Tracked>(u"fake " + key); });
        QCOMPARE(registry.read(trackedFamily, QStringLiteral("a"))->key, QStringLiteral("fake a"));
    }

    void selectorWatchRebuildsOnlyWhenTheSelectedValueChanges()
    {
        test::FakePlatform fake;
        ScopedVirtualTime time;
        Registry registry(fake.platform);
        auto counter = registry.read(counterProvider);
        auto first = registry.read(tickerProvider);
        // Ticker watches only the label, so a new count keeps the same ticker; the relabel below
        // drops and rebuilds it.
        counter->increment(); // not the selected part
        QCOMPARE(registry.read(tickerProvider).get(), first.get());
        counter->relabel(QStringLiteral("jazz"));
        auto second = registry.read(tickerProvider);
        QVERIFY(second.get() != first.get());
        QCOMPARE(second->label, QStringLiteral("jazz"));
        // The replaced instance was stopped: only the current one ticks.
        time.scheduler.advance(3s);
        // Three seconds at a one-second period gives three ticks to the live ticker. The first
        // ticker gets none, because its timer was cancelled before its first tick.
        QCOMPARE(first->ticks, 0);
        QCOMPARE(second->ticks, 3);
    }

    void disposersRunWhenAnEntryIsDroppedOrTheRegistryGoes()
    {
        test::FakePlatform fake;
        ScopedVirtualTime time;
        std::shared_ptr<Ticker> survivor;
        {
            Registry registry(fake.platform);
            survivor = registry.read(tickerProvider);
            // Invalidating runs the entry's disposer at once, so the ticker read before it never
            // ticks.
            registry.invalidate(tickerProvider.keyFor());
            time.scheduler.advance(1s);
            QCOMPARE(survivor->ticks, 0);
            survivor = registry.read(tickerProvider);
        }
        // Destroying the registry disposed the remaining entry too, so the second ticker has
        // stopped and no timer is left scheduled.
        time.scheduler.advance(1s);
        QCOMPARE(survivor->ticks, 0);
        QCOMPARE(time.scheduler.pendingTimers(), 0);
    }

    void invalidationCascadesThroughEveryLevel_data()
    {
        QTest::addColumn<bool>("byPublish");
        QTest::newRow("notifier publishes") << true;
        QTest::newRow("middle entry invalidated") << false;
    }
    void invalidationCascadesThroughEveryLevel()
    {
        QFETCH(bool, byPublish);
        test::FakePlatform fake;
        QStringList dropped; // outlives the registry, which reports while it is torn down
        Registry registry(fake.platform);
        auto counter = registry.read(counterProvider);
        auto top = registry.read(topProvider);
        auto middle = registry.read(middleProvider);
        // Connected after the reads, so only entries dropped by the change below are recorded; the
        // counter itself is never among them.
        connect(&registry, &Registry::entryInvalidated, this, [&](const EntryKey &key) { dropped.append(key.toString()); });
        if (byPublish)
            counter->increment();
        else
            registry.invalidate(middleProvider.keyFor());
        // Dependents go before what they were built from.
        QCOMPARE(dropped, (QStringList{QStringLiteral("top"), QStringLiteral("middle")}));
        QVERIFY(registry.read(topProvider).get() != top.get());
        QVERIFY(registry.read(middleProvider).get() != middle.get());
        QCOMPARE(registry.read(counterProvider).get(), counter.get());
        // Top is rebuilt from the published count 1, or from the unchanged 0 when only the middle
        // entry was invalidated.
        QCOMPARE(registry.read(topProvider)->builtFromCount, byPublish ? 1 : 0);
    }

    void watchHoldsItsInstanceUntilRefreshed()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        Watch<Client> watch(registry, clientProvider);
        int invalidations = 0;
        watch.setOnInvalidated([&] { ++invalidations; });
        Client *first = watch.get().get();
        QVERIFY(watch.isCurrent());
        registry.read(counterProvider)->increment();
        // The invalidation callback runs once, at the moment the dependency publishes.
        QCOMPARE(invalidations, 1);
        QVERIFY(!watch.isCurrent());
        QCOMPARE(watch->builtFromCount, 0); // no new instance is built behind the caller's back
        QCOMPARE(watch.get().get(), first);
        // refresh() is the point where the Watch takes a newly built instance and becomes current
        // again.
        QCOMPARE(watch.refresh()->builtFromCount, 1);
        QVERIFY(watch.isCurrent());
    }

    void familyArgumentsAreToldApartByValue()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        auto a = registry.read(pointFamily, Point{1, 2});
        auto b = registry.read(pointFamily, Point{2, 1});
        QVERIFY(a.get() != b.get());
        // Keys compare by the argument's value, so equal Points reach one entry even though their
        // text forms cannot tell them apart.
        QCOMPARE(registry.read(pointFamily, Point{1, 2}).get(), a.get());
        QCOMPARE(b->key, QStringLiteral("2,1"));
        // Same name and text, different argument type: different entries.
        QVERIFY(!(EntryKey::forArgument(QStringLiteral("n"), 1) == EntryKey::forArgument(QStringLiteral("n"), QStringLiteral("1"))));
    }

    void aProviderThatDependsOnItselfFails()
    {
        test::FakePlatform fake;
        Registry registry(fake.platform);
        try {
            registry.read(cycleA);
            QFAIL("no error");
        } catch (const StateError &error) {
            // The error names the provider whose read started the cycle.
            QCOMPARE(error.message(), QStringLiteral("Provider depends on itself: cycleA"));
        }
        // A failed build leaves no entry behind for either provider in the cycle.
        QVERIFY(!registry.contains(cycleA.keyFor()));
        QVERIFY(!registry.contains(cycleB.keyFor()));
    }

    void registryTearDownSurvivesEntriesThatReleaseOthers()
    {
        // A disposer that releases the last watch of an auto-dispose entry erases that entry
        // while the registry is destroying entries.
        test::FakePlatform fake;
        int disposed = 0;
        {
            Registry registry(fake.platform);
            // Shared between the create lambda and its disposer, so the disposer can release the
            // Watch that the build created.
            auto holder = std::make_shared<std::unique_ptr<Watch<Tracked>>>();
            registry.overrideWith(clientProvider, [holder, &disposed](Ref &ref) {
                for (int i = 0; i < 64; ++i)
                    ref.read(trackedFamily, QString::number(i)); // fill the hash so erasing moves entries
                *holder = std::make_unique<Watch<Tracked>>(ref.registry(), trackedFamily, QStringLiteral("held"));
                // During registry teardown this disposer releases the only Watch on the
                // auto-dispose "held" entry. That erases the entry while other entries are still
                // being destroyed.
                ref.onDispose([holder, &disposed] {
                    holder->reset();
                    ++disposed;
                });
                return std::make_shared<Client>(Client{7});
            });
            registry.read(clientProvider);
        }
        // The disposer runs exactly once, and every Tracked built, 64 by reads plus "held", is
        // freed by the end.
        QCOMPARE(disposed, 1);
        QCOMPARE(g_created, g_destroyed);
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "registry_test.moc"
