// The station directory under /api/radio, from an imported catalogue, on SQLite and PostgreSQL.
#include "server_backends.h"
#include "test_http.h"

#include <QTest>

// Every backend imports the same stations.json, so each case expects identical results on SQLite
// and PostgreSQL.
class ServerDirectoryTest : public QObject {
    Q_OBJECT

private:
    ServerBackends m_backends;

    // Keeps the reply's order, so the comparisons check ranking as well as membership.
    static QStringList uuids(const QJsonArray &stations)
    {
        QStringList result;
        for (const QJsonValue &station : stations)
            result << station.toObject().value(QStringLiteral("stationuuid")).toString();
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The test-data directory macro is joined to the file name by literal concatenation;
        // start() imports that catalogue into every backend.
        QVERIFY2(m_backends.start(QStringLiteral(HALCYRA_SERVER_TEST_DATA "/stations.json")), qPrintable(m_backends.error()));
    }

    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void stationLists_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        // Each expected value is the station uuids in order, separated by spaces. The tag page
        // with limit=1 and offset=1 takes the second of "st-jazz-2 st-jazz-1". The search page
        // with offset 1 and limit 2 takes the last two of "st-jazz-1 st-jazz-2 st-rock-2".
        // "%25%20lounge_" arrives as "% lounge_", which must match only as literal text.
        const QList<std::tuple<const char *, const char *, const char *>> cases{
            {"tag, any case, by name", "/api/radio/stations/bytag/JAZZ", "st-jazz-2 st-jazz-1"},
            {"tag with a slash, encoded", "/api/radio/stations/bytag/rock%2Fpop", "st-rock-2"},
            {"tag with a space", "/api/radio/stations/bytag/smooth%20jazz", "st-jazz-1"},
            {"tag, second page", "/api/radio/stations/bytag/jazz?limit=1&offset=1", "st-jazz-1"},
            {"unknown tag", "/api/radio/stations/bytag/polka", ""},
            {"country", "/api/radio/stations/bycountry/germany?limit=2&offset=0", "st-lounge-1 st-rock-1"},
            {"top voted", "/api/radio/stations/topvote/50",
             "st-rock-1 st-jazz-1 st-jazz-2 st-rock-2 st-news-1 st-lounge-1"},
            {"top clicked, 2", "/api/radio/stations/topclick/2", "st-jazz-2 st-rock-2"},
            {"search over name and tags, any case", "/api/radio/stations/search?q=JaZz",
             "st-jazz-1 st-jazz-2 st-rock-2"},
            {"search paging", "/api/radio/stations/search?q=jazz&limit=2&offset=1", "st-jazz-2 st-rock-2"},
            {"search wildcards are literal", "/api/radio/stations/search?q=%25%20lounge_", "st-lounge-1"},
            {"search without q", "/api/radio/stations/search?limit=1", "st-rock-1"},
            {"similar: shared tags, itself excluded", "/api/radio/stations/st-jazz-1/similar?limit=20&offset=0",
             "st-jazz-2 st-lounge-1"},
            // A listener's own station is not in the directory: no similar stations, no error.
            {"similar of a station the directory lacks", "/api/radio/stations/unknown/similar", ""},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, path, expected] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << QString::fromLatin1(path)
                                                                << QString::fromLatin1(expected).split(u' ', Qt::SkipEmptyParts);
        }
    }

    void stationLists()
    {
        QFETCH(QString, backend);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        const HttpResult reply = TestHttp::get(m_backends.server(backend).url(path));
        // Even cases with no stations must answer 200 with an array, not an error.
        QCOMPARE(reply.status, 200);
        QCOMPARE(uuids(reply.array()), expected);
    }

    void stationRecordCarriesEveryKey_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &backend : ServerBackends::names())
            QTest::newRow(qPrintable(backend)) << backend;
    }

    void stationRecordCarriesEveryKey()
    {
        QFETCH(QString, backend);
        const HttpResult reply = TestHttp::get(m_backends.server(backend).url(QStringLiteral("/api/radio/stations/bytag/blues")));
        QCOMPARE(reply.status, 200);
        // The first blues station is checked for keys, so a key must be present even when its
        // value is empty.
        const QJsonObject station = reply.array().first().toObject();
        for (const char *key : {"stationuuid", "name", "url", "url_resolved", "favicon", "homepage", "country",
                                "countrycode", "tags", "codec", "bitrate", "description"})
            QVERIFY2(station.contains(QLatin1String(key)), key);
        // toInt(-1) gives -1 for a JSON string, so the bitrate must be sent as a number even
        // though the file holds it as text.
        QCOMPARE(station.value(QStringLiteral("bitrate")).toInt(-1), 64); // numeric text in the file
        QCOMPARE(station.value(QStringLiteral("url_resolved")).toString(), QString());
        // Keys that are not listed, such as version, must not appear.
        QVERIFY(!station.contains(QStringLiteral("version")));
    }

    void tagsAndCountries_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &backend : ServerBackends::names())
            QTest::newRow(qPrintable(backend)) << backend;
    }

    void tagsAndCountries()
    {
        QFETCH(QString, backend);
        ServerProcess &server = m_backends.server(backend);
        const QJsonArray tags = TestHttp::get(server.url(QStringLiteral("/api/radio/tags"))).array();
        QHash<QString, qint64> tagCounts;
        for (const QJsonValue &tag : tags)
            tagCounts.insert(tag[QStringLiteral("name")].toString(), tag[QStringLiteral("stationcount")].toInteger());
        // Slashed tags stay whole, so "rock/pop" counts as one tag and not as "rock" and "pop".
        QCOMPARE(tagCounts.value(QStringLiteral("jazz")), 2);
        QCOMPARE(tagCounts.value(QStringLiteral("lounge")), 2);
        QCOMPARE(tagCounts.value(QStringLiteral("rock/pop")), 1);
        const QJsonArray countries = TestHttp::get(server.url(QStringLiteral("/api/radio/countries"))).array();
        QCOMPARE(countries.size(), 3);
        // QJsonObject equality compares whole objects, so the entry at index 1 must hold exactly
        // name and stationcount.
        QCOMPARE(countries.at(1).toObject(),
                 (QJsonObject{{QStringLiteral("name"), QStringLiteral("France")}, {QStringLiteral("stationcount"), 2}}));
    }

    void clickCounts_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &backend : ServerBackends::names())
            QTest::newRow(qPrintable(backend)) << backend;
    }

    // Qt Test runs slots in the order they are declared, so the top-clicked case in stationLists
    // sees the counts from before these clicks.
    void clickCounts()
    {
        QFETCH(QString, backend);
        ServerProcess &server = m_backends.server(backend);
        const HttpResult first = TestHttp::send("POST", server.url(QStringLiteral("/api/radio/station/st-news-1/click")));
        QCOMPARE(first.status, 200);
        // Each backend has its own database, so both rows start from the same imported count: the
        // first click returns 6 and the second returns 7.
        QCOMPARE(first.object().value(QStringLiteral("clickcount")).toInteger(), 6);
        const HttpResult second = TestHttp::send("POST", server.url(QStringLiteral("/api/radio/station/st-news-1/click")));
        QCOMPARE(second.object().value(QStringLiteral("clickcount")).toInteger(), 7);
        const HttpResult unknown = TestHttp::send("POST", server.url(QStringLiteral("/api/radio/station/nope/click")));
        QCOMPARE(unknown.status, 404);
        // An unknown station gets 404 with a JSON error body.
        QVERIFY(unknown.isJsonError());
    }

    void badRequests_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // A limit of 100000 is rejected rather than capped, and a top count of 0 gets 400 rather
        // than an empty list.
        const QList<std::tuple<const char *, QByteArray, const char *, int>> cases{
            {"limit not a number", "GET", "/api/radio/stations/search?limit=ten", 400},
            {"negative offset", "GET", "/api/radio/stations/bytag/jazz?offset=-1", 400},
            {"limit too large", "GET", "/api/radio/stations/bytag/jazz?limit=100000", 400},
            {"top count zero", "GET", "/api/radio/stations/topvote/0", 400},
            {"unknown endpoint", "GET", "/api/radio/nothing", 404},
            {"wrong method", "DELETE", "/api/radio/tags", 405},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, method, path, status] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << method << QString::fromLatin1(path) << status;
        }
    }

    void badRequests()
    {
        QFETCH(QString, backend);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        const HttpResult reply = TestHttp::send(method, m_backends.server(backend).url(path));
        QCOMPARE(reply.status, status);
        // Every rejection, including 404 and 405, must carry a JSON error body.
        QVERIFY(reply.isJsonError());
    }
};

// Builds main() around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ServerDirectoryTest)
#include "server_directory_test.moc"
