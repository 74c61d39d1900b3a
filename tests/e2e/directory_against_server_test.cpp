/*
 * Runs the app's RadioApi, over a real NetworkHttpClient, against a server process started on an
 * empty temporary data directory, and checks each directory call against the service's demo
 * catalogue. The server and client are set up once for the whole class. The tests then read the
 * shared catalogue through the client. The click test changes server state, since it registers
 * clicks.
 */
#include "services/radio_api.h"
#include "platform/network_http_client.h"

#include "await_task.h"
#include "server_process.h" // the server tests' own fixture

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using test::awaitTask;

// The app's directory client against the real stand-in service with its demo catalogue:
// both sides of the same contract, decoded strictly.
class DirectoryAgainstServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test. If the server fails to start, its log is printed and the
    // remaining tests are skipped.
    void initTestCase()
    {
        QVERIFY(dataDir.isValid());
        QVERIFY2(server.start({QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--idp"), QStringLiteral("http://127.0.0.1:9")}),
                 qPrintable(server.log()));
        // Kept so play URLs can be checked as starting with the service's own address.
        baseUrl = server.baseUrl();
        api = std::make_unique<RadioApi>(baseUrl, std::make_shared<NetworkHttpClient>());
    }

    // Drops the client explicitly while the server fixture is still alive.
    void cleanupTestCase() { api.reset(); }

    void topVotedStationsArePlayableDemoStreams()
    {
        const auto stations = awaitTask(api->topVoted());
        // The demo catalogue holds five stations, the same count the demo tag reports below.
        QCOMPARE(stations.size(), 5);
        for (const auto &station : stations) {
            QVERIFY(!station.stationuuid.isEmpty());
            // Play URLs lead back into the service's own /demo/ path, so playback needs nothing
            // outside it.
            QVERIFY2(station.playUrl().startsWith(baseUrl + QStringLiteral("/demo/")), qPrintable(station.playUrl()));
            QVERIFY(station.bitrate > 0);
        }
    }

    void tagsAndCountriesCarryCounts()
    {
        const auto tags = awaitTask(api->tags());
        // find_if yields end() when no tag is named demo. That is checked before the dereference
        // below.
        const auto demo = std::find_if(tags.begin(), tags.end(), [](const RadioTag &t) { return t.name == u"demo"; });
        QVERIFY(demo != tags.end());
        QCOMPARE(demo->stationCount, 5);
        const auto countries = awaitTask(api->countries());
        QVERIFY(std::any_of(countries.begin(), countries.end(),
                            [](const RadioCountry &c) { return c.name == u"Testonia" && c.stationCount == 2; }));
    }

    // Expected names are listed alphabetically, because the test sorts the returned names before
    // comparing, so response order does not matter.
    void listsFilterAndPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addRow("by tag") << QStringLiteral("tag") << QStringLiteral("chill") << 100 << 0
                                << QStringList{QStringLiteral("Halcyra Jazz AAC"), QStringLiteral("Halcyra Lofi Loop")};
        QTest::addRow("by country") << QStringLiteral("country") << QStringLiteral("Testonia") << 100 << 0
                                    << QStringList{QStringLiteral("Halcyra Classical Ogg"), QStringLiteral("Halcyra Jazz AAC")};
        QTest::addRow("search ignores case") << QStringLiteral("search") << QStringLiteral("JAZZ") << 50 << 0
                                             << QStringList{QStringLiteral("Halcyra Jazz AAC")};
        // Five demo stations with limit 2 and offset 4 leave only the fifth, so the page holds one
        // name.
        QTest::addRow("last page is short") << QStringLiteral("tag") << QStringLiteral("demo") << 2 << 4
                                            << QStringList{QStringLiteral("Halcyra Talk Radio")};
        // An offset equal to the station count, 5, must give an empty list rather than an error.
        QTest::addRow("past the end is empty") << QStringLiteral("tag") << QStringLiteral("demo") << 100 << 5
                                               << QStringList{};
    }
    void listsFilterAndPage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, argument);
        QFETCH(int, limit);
        QFETCH(int, offset);
        QFETCH(QStringList, expectedNames);
        QList<RadioStation> stations;
        // Any kind other than tag or country falls through to a search, with the argument passed
        // as its last parameter.
        if (kind == u"tag")
            stations = awaitTask(api->stationsByTag(argument, limit, offset));
        else if (kind == u"country")
            stations = awaitTask(api->stationsByCountry(argument, limit, offset));
        else
            stations = awaitTask(api->searchStations(std::nullopt, limit, offset, argument));
        QStringList names;
        for (const auto &station : stations)
            names << station.name;
        names.sort();
        QCOMPARE(names, expectedNames);
    }

    void similarStationsShareTagsButNotThemselves()
    {
        // value(0) gives a default station when the search is empty, so the name comparison fails
        // instead of indexing out of range.
        const auto lofi = awaitTask(api->searchStations(std::nullopt, 50, 0, QStringLiteral("Lofi"))).value(0);
        QCOMPARE(lofi.name, QStringLiteral("Halcyra Lofi Loop"));
        const auto similar = awaitTask(api->similarStations(lofi.stationuuid, std::nullopt, 20, 0));
        QSet<QString> ids;
        for (const auto &station : similar)
            ids << station.stationuuid;
        QVERIFY(!ids.contains(lofi.stationuuid));
        // Without this check, an empty result would pass the self-exclusion check trivially.
        QVERIFY(!similar.isEmpty());
    }

    void clicksReachTheTopClickedList()
    {
        const auto jingles = awaitTask(api->searchStations(std::nullopt, 50, 0, QStringLiteral("Jingles"))).value(0);
        QVERIFY(!jingles.stationuuid.isEmpty());
        // Three clicks on a fresh data directory are meant to put this station ahead of the others
        // in the top-clicked list.
        for (int i = 0; i < 3; ++i)
            awaitTask(api->registerClick(jingles.stationuuid));
        QCOMPARE(awaitTask(api->topClicked()).value(0).stationuuid, jingles.stationuuid);
    }

private:
    // Holds the service's store for this run. It is removed when the test object is destroyed.
    QTemporaryDir dataDir;
    ServerProcess server;
    QString baseUrl;
    std::unique_ptr<RadioApi> api;
};

QTEST_GUILESS_MAIN(DirectoryAgainstServerTest)
#include "directory_against_server_test.moc"
