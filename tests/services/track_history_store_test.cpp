// The track history's database, and the recorder that fills it from the engine's state.
#include "core/virtual_scheduler.h"
#include "providers/track_history.h"
#include "services/track_history_store.h"

#include "fake_platform.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

Q_DECLARE_METATYPE(halcyra::TrackPlay)

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

namespace {
// The base time that play() offsets by whole minutes.
const QDateTime start(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

// The uuid is the lowercased station name, so plays with the same station name count as the same
// station; the minute offset separates plays in time.
TrackPlay play(const QString &title, const QString &station = u"Lofi"_qs, int minute = 0)
{
    return {.title = title, .stationName = station, .stationUuid = station.toLower(), .playedAt = start.addSecs(60 * minute)};
}

// Reduces plays to "title @ station" lines so order and station are checked in one comparison,
// leaving times aside.
QStringList titlesAndStations(const QList<TrackPlay> &plays)
{
    QStringList lines;
    for (const TrackPlay &p : plays)
        lines << p.title + QStringLiteral(" @ ") + p.stationName;
    return lines;
}

// An empty title becomes no title at all, as for a stream that has not sent one; positionSec lets
// a row change nothing but the position.
PlayerState onAir(const QString &station, const QString &title, PlayStatus status = PlayStatus::playing, int positionSec = 0)
{
    RadioStation s;
    s.name = station;
    s.stationuuid = station.toLower();
    s.url = u"http://127.0.0.1:8787/demo/"_qs + station.toLower();
    PlayerState state;
    state.station = s;
    state.streamTitle = title.isEmpty() ? std::nullopt : std::optional(title);
    state.status = status;
    state.position = std::chrono::seconds(positionSec);
    return state;
}

// The engine as the recorder sees it: a state holder whose state the test sets.
class ScriptedEngine : public Notifier<PlayerState> {
public:
    using Notifier::Notifier;
    using Notifier::publish;
};
} // namespace

class TrackHistoryStoreTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> fake;
    // Each call opens the same named database of the current fake platform, so several calls in
    // one test see the same rows.
    QSqlDatabase database() { return fake->platform.openDatabase(u"history"_qs); }

private Q_SLOTS:
    // A fresh fake platform per test keeps one test's history out of the next.
    void init() { fake = std::make_unique<FakePlatform>(); }
    void cleanup() { fake.reset(); }

    // Each row gives a capacity, the plays added in order and the expected lines, newest first.
    void keepsTheNewestFirst_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QList<TrackPlay>>("added");
        QTest::addColumn<QStringList>("kept");
        QTest::addRow("titles as they came") << 10 << QList{play(u"A"_qs), play(u"B"_qs), play(u"C"_qs)}
                                             << QStringList{u"C @ Lofi"_qs, u"B @ Lofi"_qs, u"A @ Lofi"_qs};
        // The same title on the same station five minutes later is a repeat of the newest entry
        // and is not stored.
        QTest::addRow("the newest said again is one entry") << 10 << QList{play(u"A"_qs), play(u"A"_qs, u"Lofi"_qs, 5)}
                                                           << QStringList{u"A @ Lofi"_qs};
        // Only the newest entry is checked, so A after B is stored again.
        QTest::addRow("a title heard again after another") << 10 << QList{play(u"A"_qs), play(u"B"_qs), play(u"A"_qs)}
                                                          << QStringList{u"A @ Lofi"_qs, u"B @ Lofi"_qs, u"A @ Lofi"_qs};
        QTest::addRow("one title on two stations") << 10 << QList{play(u"A"_qs), play(u"A"_qs, u"Jazz"_qs)}
                                                  << QStringList{u"A @ Jazz"_qs, u"A @ Lofi"_qs};
        // A capacity of three with five plays: A and B, the oldest, are dropped.
        QTest::addRow("beyond the bound the oldest go")
                << 3 << QList{play(u"A"_qs), play(u"B"_qs), play(u"C"_qs), play(u"D"_qs), play(u"E"_qs)}
                << QStringList{u"E @ Lofi"_qs, u"D @ Lofi"_qs, u"C @ Lofi"_qs};
        // Quotes, a statement terminator, a comment marker and an emoji must come back unchanged,
        // and the table must still exist for the reads that follow.
        QTest::addRow("text that looks like SQL is kept as text")
                << 10 << QList{play(u"'); DROP TABLE track_plays; --"_qs, u"Rock \"n\" Roll 🎸"_qs)}
                << QStringList{u"'); DROP TABLE track_plays; -- @ Rock \"n\" Roll 🎸"_qs};
    }
    // Adds each play to a store with the row's capacity, then checks the order from recent() and
    // that count() agrees with it.
    void keepsTheNewestFirst()
    {
        QFETCH(int, capacity);
        QFETCH(QList<TrackPlay>, added);
        QFETCH(QStringList, kept);
        TrackHistoryStore store(database(), capacity);
        for (const TrackPlay &p : added)
            store.add(p);
        QCOMPARE(titlesAndStations(store.recent()), kept);
        QCOMPARE(store.count(), kept.size());
    }

    // The bound the app uses: a full history of 10,000 loses its oldest entry to a new one.
    void theAppKeepsTheNewestTenThousand()
    {
        // The store comes from the registry, so it carries the capacity the app uses.
        Registry registry(fake->platform);
        const auto store = registry.read(trackHistoryStoreProvider);
        QSqlDatabase db = database();
        QVERIFY(db.transaction());
        QSqlQuery fill(db);
        // Rows are written straight into the store's table inside one transaction to reach the
        // bound quickly; row i gets the title i.
        fill.prepare(u"INSERT INTO track_plays (title, station_name, station_uuid, played_at_ms) VALUES (?, 'Lofi', 'lofi', 0)"_qs);
        for (int i = 0; i < 10000; ++i) {
            fill.addBindValue(QString::number(i));
            QVERIFY(fill.exec());
        }
        QVERIFY(db.commit());
        // The add succeeds, the count stays at 10000, the new play is first, and "0", the first
        // row written, is gone, leaving "1" as the oldest.
        QVERIFY(store->add(play(u"new"_qs)));
        QCOMPARE(store->count(), 10000);
        const QList<TrackPlay> plays = store->recent();
        QCOMPARE(plays.size(), 10000);
        QCOMPARE(plays.constFirst().title, u"new"_qs);
        QCOMPARE(plays.constLast().title, u"1"_qs);
    }

    void survivesARestart()
    {
        {
            // The store lives in an inner scope and is destroyed before the connection is
            // reopened.
            TrackHistoryStore store(database());
            store.add(play(u"A"_qs, u"Lofi"_qs, 7));
        }
        QSqlDatabase db = database();
        // Closing and reopening the connection makes the second store read what was written, not
        // what one store held.
        db.close();
        QVERIFY(db.open());
        TrackHistoryStore reopened(db);
        // Read back as written, its time included.
        QCOMPARE(reopened.recent(), QList{play(u"A"_qs, u"Lofi"_qs, 7)});
        // The title still playing after the restart is not a new entry.
        QVERIFY(!reopened.add(play(u"A"_qs, u"Lofi"_qs, 30)));
    }

    // Clearing empties the store and emits cleared exactly once.
    void clearEmptiesIt()
    {
        TrackHistoryStore store(database());
        store.add(play(u"A"_qs));
        QSignalSpy cleared(&store, &TrackHistoryStore::cleared);
        store.clear();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(store.count(), 0);
        QVERIFY(store.recent().isEmpty());
    }

    void withoutADatabaseNothingIsKeptAndNothingBreaks()
    {
        // A default QSqlDatabase is not a usable connection: add returns false, reads give empty
        // and zero, clear does nothing, and no added signal fires.
        TrackHistoryStore store{QSqlDatabase()};
        QSignalSpy added(&store, &TrackHistoryStore::added);
        QVERIFY(!store.add(play(u"A"_qs)));
        QVERIFY(store.recent().isEmpty());
        QCOMPARE(store.count(), 0);
        store.clear();
        QCOMPARE(added.size(), 0);
    }

    // Each step is published one virtual minute after the previous one.
    void recorderKeepsEachNewTitle_data()
    {
        QTest::addColumn<QList<PlayerState>>("steps"); // one a minute
        QTest::addColumn<QStringList>("kept");
        QTest::addRow("titles as they change") << QList{onAir(u"Lofi"_qs, u"A"_qs), onAir(u"Lofi"_qs, u"B"_qs)}
                                               << QStringList{u"B @ Lofi"_qs, u"A @ Lofi"_qs};
        // Only the position changes, so the title is recorded once.
        QTest::addRow("position ticks") << QList{onAir(u"Lofi"_qs, u"A"_qs, PlayStatus::playing, 1), onAir(u"Lofi"_qs, u"A"_qs, PlayStatus::playing, 2)}
                                        << QStringList{u"A @ Lofi"_qs};
        // A loading step with no title between two A's still leaves one entry, because the second
        // A repeats the newest.
        QTest::addRow("a stream that reconnects and says its title again")
                << QList{onAir(u"Lofi"_qs, u"A"_qs), onAir(u"Lofi"_qs, QString(), PlayStatus::loading), onAir(u"Lofi"_qs, u"A"_qs)}
                << QStringList{u"A @ Lofi"_qs};
        QTest::addRow("paused and resumed") << QList{onAir(u"Lofi"_qs, u"A"_qs), onAir(u"Lofi"_qs, u"A"_qs, PlayStatus::paused), onAir(u"Lofi"_qs, u"A"_qs)}
                                            << QStringList{u"A @ Lofi"_qs};
        // A title that arrives while loading is recorded only once playing starts, one minute
        // after the first step.
        QTest::addRow("a title that arrives while loading, once playing")
                << QList{onAir(u"Lofi"_qs, u"A"_qs, PlayStatus::loading), onAir(u"Lofi"_qs, u"A"_qs)} << QStringList{u"A @ Lofi"_qs};
        // A new station makes the same title a new entry.
        QTest::addRow("the same title on the next station") << QList{onAir(u"Lofi"_qs, u"A"_qs), onAir(u"Jazz"_qs, u"A"_qs)}
                                                            << QStringList{u"A @ Jazz"_qs, u"A @ Lofi"_qs};
    }
    void recorderKeepsEachNewTitle()
    {
        QFETCH(QList<PlayerState>, steps);
        QFETCH(QStringList, kept);
        ScopedVirtualTime time;
        // The recorder takes shared pointers to the engine and the store and reacts to each
        // publish.
        auto engine = std::make_shared<ScriptedEngine>();
        auto store = std::make_shared<TrackHistoryStore>(database());
        TrackHistoryRecorder recorder(engine, store);
        // The oldest entry is expected at firstStep, or one minute later when the first step is
        // not playing and the title is recorded at the second step.
        const QDateTime firstStep = time.scheduler.now();
        for (const PlayerState &step : steps) {
            engine->publish(step);
            time.scheduler.advance(1min);
        }
        QCOMPARE(titlesAndStations(store->recent()), kept);
        // An entry carries the time its title was first heard.
        QCOMPARE(store->recent().constLast().playedAt, firstStep.addSecs(60 * (steps.constFirst().status == PlayStatus::playing ? 0 : 1)));
    }

    void recorderKeepsATitleAlreadyPlaying()
    {
        ScopedVirtualTime time;
        // The engine starts out already playing A, before the recorder exists.
        auto engine = std::make_shared<ScriptedEngine>(onAir(u"Lofi"_qs, u"A"_qs));
        auto store = std::make_shared<TrackHistoryStore>(database());
        TrackHistoryRecorder recorder(engine, store);
        // The recorder stores the current state when built, without waiting for a publish.
        QCOMPARE(titlesAndStations(store->recent()), QStringList{u"A @ Lofi"_qs});
    }
};

QTEST_GUILESS_MAIN(TrackHistoryStoreTest)
#include "track_history_store_test.moc"
