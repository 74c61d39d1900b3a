// The storage layer on both databases, directly: the same search results from
// either index, the catalogue version behind the caches, reconnection, time-outs
// and what several nodes on one PostgreSQL do at once.
#include "await_task.h"
#include "postgres_cluster.h"

#include "directory/station_import.h"
#include "storage/database.h"
#include "storage/migrations.h"
#include "storage/sql.h"
#include "storage/sql_pool.h"
#include "storage/station_store.h"
#include "storage/user_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace halcyra::server;

// Fixture that runs its checks against a SQLite file and a PostgreSQL database. One cluster is
// started in initTestCase and stopped in cleanupTestCase, and both catalogues are filled once and
// then shared by every test below, so a test that adds rows must remove them again.
class ServerStorageTest : public QObject {
    Q_OBJECT

private:
    // Shared by all PostgreSQL tests. unavailableWhileTheDatabaseIsDownThenHealthy stops and
    // restarts it, so the tests declared after it rely on that restart having worked.
    PostgresCluster m_postgres;
    // Holds the SQLite catalogue file for the lifetime of the fixture.
    QTemporaryDir m_dir;
    // Counts the fresh databases made so far, so each gets its own name: fresh1, fresh2 and so on.
    int m_databases = 0;

    // Any backend name other than "postgres" falls through to the SQLite file. Both URLs name the
    // catalogue that initTestCase migrates and fills.
    QString url(const QString &backend)
    {
        return backend == u"postgres" ? m_postgres.url(QStringLiteral("catalogue"))
                                      : QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("catalogue.sqlite"));
    }

    // A fresh, empty PostgreSQL database.
    QString freshPostgres()
    {
        const QString name = QStringLiteral("fresh%1").arg(++m_databases);
        // An empty URL tells the caller that creation failed. nodesStartingTogetherMigrateOnce
        // checks for it before starting its threads.
        if (!m_postgres.createDatabase(name))
            return {};
        return m_postgres.url(name);
    }

    // Shared _data function that gives a test one row per backend in a "backend" column.
    static void addBackendRows()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

    // Keeps the records' ids in the order they were returned, so comparisons check the ordering as
    // well as which stations came back.
    static QStringList uuids(const QList<StationRecord> &stations)
    {
        QStringList result;
        for (const StationRecord &station : stations)
            result << station.stationuuid;
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a running cluster none of the PostgreSQL tests can run, so the whole case stops
        // here with the cluster's error text.
        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        QVERIFY(m_postgres.createDatabase(QStringLiteral("catalogue")));
        // Each backend is migrated and then given the same two files. Every later comparison
        // between the backends therefore starts from identical rows.
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            Database database(url(backend));
            database.migrate();
            for (const char *file : {"/stations.json", "/stations_unicode.json"}) {
                QFile input(QStringLiteral(HALCYRA_SERVER_TEST_DATA) + QLatin1String(file));
                QVERIFY(input.open(QIODevice::ReadOnly));
                StationStore(database.handle()).upsert(parseStationFile(input.readAll()).stations);
            }
        }
    }

    void sameSearchResultsOnBothDatabases_data()
    {
        // expected is the space-joined list of ids in result order. An empty string means no
        // result, because joining an empty list yields "".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("word in names and tags") << "jazz" << "st-jazz-1 st-jazz-2 st-rock-2";
        QTest::newRow("any case") << "JaZz" << "st-jazz-1 st-jazz-2 st-rock-2";
        // Two letters are shorter than a trigram, yet the search must still find them inside
        // longer words.
        QTest::newRow("two letters (no trigram)") << "zz" << "st-jazz-1 st-jazz-2 st-rock-2";
        QTest::newRow("across name and tags") << "mix rock" << "st-rock-2";
        // % and _ must match only themselves, not act as LIKE wildcards, so only the station whose
        // text contains them literally is found.
        QTest::newRow("wildcards are literal") << "% lounge_" << "st-lounge-1";
        QTest::newRow("slash") << "rock/pop" << "st-rock-2";
        QTest::newRow("umlaut, upper case") << "KÖLN" << "st-koeln";
        QTest::newRow("umlaut is not its base letter") << "koln" << "st-kolner";
        QTest::newRow("accented capital") << "école" << "st-ecole";
        QTest::newRow("one non-ASCII letter") << "ü" << "st-koeln";
        QTest::newRow("double quotes") << "\"best\"" << "st-quote";
        QTest::newRow("no match") << "polka" << "";
    }
    void sameSearchResultsOnBothDatabases()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            Database database(url(backend));
            // The same text and paging arguments go to both backends, and the joined ids must
            // match the expected list exactly, order included.
            QCOMPARE(uuids(StationStore(database.handle()).search(text, 50, 0)).join(u' '), expected);
        }
    }

    void sameCountryResultsOnBothDatabases_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("expected");
        // Country matching trims spaces and ignores case even for non-ASCII letters, but it does
        // not strip accents: "turkiye" finds nothing.
        QTest::newRow("as stored") << "Türkiye" << "st-ankara";
        QTest::newRow("non-ASCII letter in another case") << "TÜRKIYE" << "st-ankara";
        QTest::newRow("spaces around") << "  türkiye " << "st-ankara";
        QTest::newRow("no accent folding") << "turkiye" << "";
        QTest::newRow("ASCII, any case") << "gERMANY" << "st-lounge-1 st-kolner st-koeln st-rock-1 st-jazz-1";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unknown") << "Atlantis" << "";
    }
    void sameCountryResultsOnBothDatabases()
    {
        QFETCH(QString, country);
        QFETCH(QString, expected);
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            Database database(url(backend));
            QCOMPARE(uuids(StationStore(database.handle()).byCountry(country, 50, 0)).join(u' '), expected);
        }
    }

    void searchIsServedByTheIndex_data() { addBackendRows(); }
    void searchIsServedByTheIndex()
    {
        QFETCH(QString, backend);
        Database database(url(backend));
        if (backend == u"postgres") // a handful of rows: make the planner show whether it could use the index
            QSqlQuery(database.handle()).exec(QStringLiteral("SET enable_seqscan = off"));
        // searchPlan returns the plan text for a search. The check only looks for the index name
        // each backend is expected to use.
        const QString plan = StationStore(database.handle()).searchPlan(QStringLiteral("jazz"));
        QVERIFY2(plan.contains(backend == u"postgres" ? QStringLiteral("stations_search_trgm") : QStringLiteral("station_search")),
                 qPrintable(plan));
    }

    void catalogueVersionChangesWithEveryImport_data() { addBackendRows(); }
    void catalogueVersionChangesWithEveryImport()
    {
        QFETCH(QString, backend);
        Database database(url(backend));
        StationStore stations(database.handle());
        // The version is read before the upsert and must be strictly greater after it. This is the
        // value the search cache compares against.
        const qint64 before = stations.catalogueVersion();
        // Only the name and the tags carry content. "Zydeco" appears nowhere else in the test
        // data, so the search below can only find this row.
        StationRecord extra{.stationuuid = QStringLiteral("st-new"), .name = QStringLiteral("Zydeco Nights"), .url = {}, .urlResolved = {},
                            .homepage = {}, .favicon = {}, .tags = QStringLiteral("polka"), .country = {}, .countrycode = {},
                            .language = {}, .codec = {}, .bitrate = 0, .votes = 0, .clickcount = 0, .description = {}};
        stations.upsert({extra});
        QVERIFY(stations.catalogueVersion() > before);
        QCOMPARE(uuids(stations.search(QStringLiteral("zydeco"), 50, 0)), QStringList{QStringLiteral("st-new")});
        // The row is removed with plain SQL outside StationStore. Its tag "polka" is also the
        // search table's no-match word, so leaving it behind would change that expectation.
        QSqlQuery(database.handle()).exec(QStringLiteral("DELETE FROM stations WHERE stationuuid = 'st-new'"));
        QVERIFY(stations.search(QStringLiteral("zydeco"), 50, 0).isEmpty()); // the index follows deletions too
    }

    void reconnectsAfterTheServerEndsTheConnection()
    {
        // The pool is built with 1 and 5000. The second request therefore has to cope with the
        // connection the server has just ended.
        SqlPool pool(url(QStringLiteral("postgres")), 1, 5000);
        const auto count = [](Database &db) { return StationStore(db.handle()).count(); };
        QVERIFY(awaitTask(pool.run(count)) > 0);
        Database admin(url(QStringLiteral("postgres")));
        // This ends every backend on the catalogue except the admin's own connection, which
        // includes the pool's open one.
        QVERIFY(QSqlQuery(admin.handle()).exec(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'catalogue' AND pid <> pg_backend_pid()")));
        QVERIFY(awaitTask(pool.run(count)) > 0); // the next request succeeds on a new connection
    }

    void longStatementsAreCancelled()
    {
        // The 200 passed here is far below the 30-second sleep. awaitTask gives the run up to
        // 20000 ms, so a false result means the statement was stopped rather than left to finish.
        SqlPool pool(url(QStringLiteral("postgres")), 1, 200);
        const auto sleep = [](Database &db) { return QSqlQuery(db.handle()).exec(QStringLiteral("SELECT pg_sleep(30)")); };
        QCOMPARE(awaitTask(pool.run(sleep), 20000), false);
    }

    // A statement that runs out of time is "busy" (worth a retry); a wrong one is not.
    void aStatementOutOfTimeIsBusy_data() { addBackendRows(); }
    void aStatementOutOfTimeIsBusy()
    {
        QFETCH(QString, backend);
        Database holder(url(backend));
        // Only the waiter gets the 200 argument; the holder keeps the default.
        Database waiter(url(backend), 200);
        if (backend == u"sqlite") {
            // With a busy timeout of 0, SQLite reports the lock at once instead of waiting for it.
            QVERIFY(QSqlQuery(waiter.handle()).exec(QStringLiteral("PRAGMA busy_timeout = 0")));
            QVERIFY(QSqlQuery(holder.handle()).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else {
            QVERIFY(holder.handle().transaction());
            // The lock lasts until the transaction ends, which happens at the ROLLBACK below.
            QVERIFY(QSqlQuery(holder.handle()).exec(QStringLiteral("LOCK TABLE stations IN ACCESS EXCLUSIVE MODE")));
        }
        // A write: SQLite's readers are not held by a writer.
        QVERIFY_THROWS_EXCEPTION(DatabaseBusy, runSql(waiter.handle(), QStringLiteral("DELETE FROM stations WHERE stationuuid = ?"),
                                                      {QStringLiteral("no-such-station")}));
        // ROLLBACK ends the holder's transaction on both backends, releasing the table for the
        // later steps and tests.
        QVERIFY(QSqlQuery(holder.handle()).exec(QStringLiteral("ROLLBACK")));

        bool busy = false;
        // DatabaseBusy is caught before StorageError, so a busy error counts as busy even if it is
        // also a StorageError.
        try {
            runSql(waiter.handle(), QStringLiteral("SELECT no_such_column FROM stations"));
        } catch (const DatabaseBusy &) {
            busy = true;
        } catch (const StorageError &) {
        }
        QVERIFY(!busy);
        // After both failures the waiter's connection must still run ordinary statements.
        QVERIFY(runSql(waiter.handle(), QStringLiteral("SELECT COUNT(*) FROM stations")).next());
    }

    void unavailableWhileTheDatabaseIsDownThenHealthy()
    {
        SqlPool pool(url(QStringLiteral("postgres")), 1, 5000);
        const auto count = [](Database &db) { return StationStore(db.handle()).count(); };
        QVERIFY(awaitTask(pool.run(count)) > 0);
        // Every later request must fail with DatabaseUnavailable instead of hanging or returning a
        // count.
        m_postgres.stop();
        QVERIFY_THROWS_EXCEPTION(DatabaseUnavailable, awaitTask(pool.run(count)));
        QVERIFY_THROWS_EXCEPTION(DatabaseUnavailable, awaitTask(pool.run(count)));
        QVERIFY2(m_postgres.restart(), qPrintable(m_postgres.error()));
        qint64 stations = 0;
        // The loop allows up to 100 attempts about 100 ms apart, roughly ten seconds in all, for
        // the restarted server to accept connections again.
        for (int attempt = 0; attempt < 100 && stations == 0; ++attempt) {
            try {
                stations = awaitTask(pool.run(count));
            } catch (const DatabaseUnavailable &) {
                QTest::qWait(100); // the pool waits between attempts; so do we
            }
        }
        QVERIFY(stations > 0);
    }

    void nodesStartingTogetherMigrateOnce()
    {
        // A fresh database is used so the migrations really run, instead of finding the catalogue
        // already at the latest version.
        const QString database = freshPostgres();
        QVERIFY(!database.isEmpty());
        std::atomic<int> failures = 0;
        std::vector<std::thread> nodes;
        for (int i = 0; i < 3; ++i) {
            // Each thread opens its own Database. database and failures are captured by reference,
            // which is sound because every thread is joined before they leave scope.
            nodes.emplace_back([&] {
                try {
                    Database(database).migrate();
                } catch (const std::exception &) {
                    ++failures;
                }
            });
        }
        for (std::thread &node : nodes)
            node.join();
        QCOMPARE(failures.load(), 0);
        Database check(database);
        // After three concurrent migrations the schema must stand at the version of the last
        // migration in the list.
        QCOMPARE(check.schemaVersion(), migrations().last().version);
    }

    void sameAccountCreatedOnTwoNodesAtOnce()
    {
        const QString database = url(QStringLiteral("postgres"));
        // Twenty rounds raise the chance that the two creates really overlap. Each round uses its
        // own subject, so earlier rounds cannot decide it.
        for (int round = 0; round < 20; ++round) {
            const QString subject = QStringLiteral("race-%1").arg(round);
            std::atomic<int> created = 0, refused = 0, failed = 0;
            std::vector<std::thread> nodes;
            for (int i = 0; i < 2; ++i) {
                nodes.emplace_back([&] {
                    try {
                        Database db(database);
                        if (UserStore(db.handle()).create(subject, QStringLiteral("racer")))
                            ++created;
                        else
                            ++refused;
                        // ensure runs after create on both threads and must not throw, whether
                        // this thread created the row or was refused.
                        UserStore(db.handle()).ensure(subject, {});
                    } catch (const std::exception &) {
                        ++failed;
                    }
                });
            }
            for (std::thread &node : nodes)
                node.join();
            QCOMPARE(failed.load(), 0);
            // Exactly one thread wins and the other is refused without an exception.
            QCOMPARE(created.load(), 1);
            QCOMPARE(refused.load(), 1);
        }
    }

    void cleanupTestCase() { m_postgres.stop(); }
};

QTEST_GUILESS_MAIN(ServerStorageTest)
#include "server_storage_test.moc"
