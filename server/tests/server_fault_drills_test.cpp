// Faults an operator meets, drilled against the real server on PostgreSQL: a query stuck behind a
// lock, the database going away and coming back, its connections killed, nodes starting together,
// a stop while a query waits.
#include "postgres_cluster.h"
#include "server_process.h"
#include "test_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrlQuery>

#include <memory>

class ServerFaultDrillsTest : public QObject {
    Q_OBJECT

private:
    PostgresCluster m_postgres;
    ServerProcess m_server;
    int m_databases = 0;

    QStringList arguments(const QString &database) const
    {
        return {QStringLiteral("--database"), m_postgres.url(database), QStringLiteral("--statement-timeout-ms"),
                QStringLiteral("60000")};
    }

    // A connection of the test's own, as another client of the database would hold one.
    QSqlDatabase adminConnection(const QString &name, const QString &database = QStringLiteral("drills"))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const QUrl url(m_postgres.url(database));
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        db.setHostName(QUrlQuery(url).queryItemValue(QStringLiteral("host")));
        return db;
    }

    // Read outside a locking transaction, which would see one snapshot of the activity.
    static int queriesWaitingForALock(QSqlDatabase &watcher, const QString &database)
    {
        QSqlQuery waiting(watcher);
        waiting.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ? AND wait_event_type = 'Lock'"));
        waiting.addBindValue(database);
        return waiting.exec() && waiting.next() ? waiting.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_postgres.start(), qPrintable(m_postgres.error()));
        QVERIFY(m_postgres.createDatabase(QStringLiteral("drills")));
        QVERIFY(m_server.start(arguments(QStringLiteral("drills"))));
    }

    void cleanupTestCase()
    {
        QVERIFY(m_server.stop());
        m_postgres.stop();
    }

    // Queries run on worker threads: one stuck behind a lock holds neither other requests nor
    // the event loop.
    void requestsAreAnsweredWhileAQueryIsBlocked()
    {
        {
            QSqlDatabase admin = adminConnection(QStringLiteral("locker"));
            QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
            QVERIFY(admin.transaction());
            QVERIFY(QSqlQuery(admin).exec(QStringLiteral("LOCK TABLE stations IN ACCESS EXCLUSIVE MODE")));

            QNetworkAccessManager network;
            std::unique_ptr<QNetworkReply> blocked(network.get(QNetworkRequest(m_server.url(QStringLiteral("/api/radio/stations/search?q=locked")))));
            QSqlDatabase watcher = adminConnection(QStringLiteral("watcher"));
            QVERIFY(watcher.open());
            QTRY_VERIFY_WITH_TIMEOUT(queriesWaitingForALock(watcher, QStringLiteral("drills")) > 0, 20000);
            QVERIFY(!blocked->isFinished());
            QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/demo/lofi/favicon.svg"))).status, 200);
            QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/register-oidc"))).status, 405); // routing, no database
            QVERIFY(!blocked->isFinished());

            QVERIFY(admin.rollback());
            QTRY_VERIFY_WITH_TIMEOUT(blocked->isFinished(), 20000);
            QCOMPARE(blocked->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            admin.close();
            watcher.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        QSqlDatabase::removeDatabase(QStringLiteral("watcher"));
    }

    // A stop lets the query under way end and its request be answered, and the process ends
    // cleanly: no coroutine is left waiting on a worker that has gone.
    void stopWhileAQueryIsBlockedFinishesIt()
    {
        const QString database = QStringLiteral("stopping");
        QVERIFY(m_postgres.createDatabase(database));
        ServerProcess node;
        QVERIFY(node.start({QStringLiteral("--database"), m_postgres.url(database), QStringLiteral("--statement-timeout-ms"),
                            QStringLiteral("1500")}));
        {
            QSqlDatabase admin = adminConnection(QStringLiteral("stop-locker"), database);
            QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
            QVERIFY(admin.transaction());
            QVERIFY(QSqlQuery(admin).exec(QStringLiteral("LOCK TABLE stations IN ACCESS EXCLUSIVE MODE")));
            QNetworkAccessManager network;
            std::unique_ptr<QNetworkReply> blocked(network.get(QNetworkRequest(node.url(QStringLiteral("/api/radio/stations/search?q=stopping")))));
            QSqlDatabase watcher = adminConnection(QStringLiteral("stop-watcher"), database);
            QVERIFY(watcher.open());
            QTRY_VERIFY_WITH_TIMEOUT(queriesWaitingForALock(watcher, database) > 0, 20000);

            QVERIFY2(node.stop(), qPrintable(node.log().right(4000)));
            QVERIFY(node.log().contains(QStringLiteral("halcyra-server: stopped")));
            QTRY_VERIFY_WITH_TIMEOUT(blocked->isFinished(), 5000);
            // The statement timed out under the lock: a busy database, worth a retry.
            QVERIFY2(blocked->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 503,
                     qPrintable(blocked->errorString() + u'\n' + node.log().right(3000)));
            QCOMPARE(blocked->rawHeader("Retry-After"), QByteArray("1"));
            QVERIFY(blocked->readAll().contains("\"database_busy\""));
            QVERIFY(admin.rollback());
            admin.close();
            watcher.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stop-locker"));
        QSqlDatabase::removeDatabase(QStringLiteral("stop-watcher"));
    }

    void killedConnectionsAreOpenedAgain()
    {
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/search?q=demo"))).status, 200);
        {
            QSqlDatabase admin = adminConnection(QStringLiteral("killer"));
            QVERIFY(admin.open());
            QVERIFY(QSqlQuery(admin).exec(QStringLiteral(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'drills' AND pid <> pg_backend_pid()")));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("killer"));
        // Another search text: the first answer is in the search cache.
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/search?q=killed"))).status, 200);
    }

    void databaseAwayGives503ThenHealthy()
    {
        m_postgres.stop();
        // A search nobody made before: a recent answer would come from the search cache.
        const QString search = QStringLiteral("/api/radio/stations/search?q=away");
        const HttpResult away = TestHttp::get(m_server.url(search));
        QCOMPARE(away.status, 503);
        QCOMPARE(away.object()[QStringLiteral("error")].toString(), QStringLiteral("database_unavailable"));
        QVERIFY2(m_postgres.restart(), qPrintable(m_postgres.error()));
        QTRY_COMPARE_WITH_TIMEOUT(TestHttp::get(m_server.url(search)).status, 200, 20000);
    }

    void nodesStartingTogetherOnAnEmptyDatabaseBothServe()
    {
        const QString database = QStringLiteral("together");
        QVERIFY(m_postgres.createDatabase(database));
        ServerProcess first;
        ServerProcess second;
        QVERIFY(first.launch(arguments(database)));
        QVERIFY(second.launch(arguments(database)));
        QVERIFY2(first.waitUntilListening(), qPrintable(first.log()));
        QVERIFY2(second.waitUntilListening(), qPrintable(second.log()));
        for (ServerProcess *node : {&first, &second}) {
            const HttpResult reply = TestHttp::get(node->url(QStringLiteral("/api/radio/stations/bytag/demo")));
            QCOMPARE(reply.status, 200);
            QVERIFY(!reply.array().isEmpty());
        }
        QVERIFY(first.stop());
        QVERIFY(second.stop());
    }
};

QTEST_GUILESS_MAIN(ServerFaultDrillsTest)
#include "server_fault_drills_test.moc"
