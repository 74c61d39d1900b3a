// The "My Stations" tab and the station detail screen over the listener's list, against a
// loopback stand-in for the service; time is virtual, so "the next turn" is exact.
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/my_stations_provider.h"
#include "screens/stations/my_stations_screen.h"
#include "screens/stations/station_detail_screen.h"
#include "widgets/station/station_tile_controller.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"
#include "core/virtual_scheduler.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// The server's list answer. Only "a" has tags and a country, and only "b" has a codec and a
// bitrate, so the filter test and the detail test can tell which fields are searched and which are
// shown.
const QByteArray twoStations =
        R"([{"stationuuid":"a","name":"Jazz Kitchen","url":"http://a.invalid/","tags":"jazz","country":"Germany","version":"1"},)"
        R"({"stationuuid":"b","name":"Talk Harbour","url":"http://b.invalid/","codec":"MP3","bitrate":64,"version":"1"}])";
} // namespace

// Each test gets a new virtual clock, server, platform and registry from init. cleanup releases
// them in the reverse order, so nothing outlives what it was built from.
class MyStationsModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;

    // Storing an OIDC access token, with the other two values left empty, is what these tests
    // treat as being signed in.
    void signIn() { registry->read(storeProvider)->setOidcTokens(QStringLiteral("token-1"), std::nullopt, std::nullopt); }
    MyStationsNotifier &stations() { return *registry->read(myStationsProvider); }
    // QTRY_VERIFY keeps processing events until the check passes or it times out, so the loopback
    // reply can arrive while virtual time stands still.
    void settle() { QTRY_VERIFY(!stations().isLoading()); }

private Q_SLOTS:
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // This is the default list answer. theTabsText and the delete test route the same path
        // again to change the reply for their own case.
        server->route("GET", QStringLiteral("/api/my-stations"), ScriptedReply::json(twoStations));
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        // Every provider that reads the app settings is sent to this test server's base URL.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }
    void cleanup()
    {
        // The registry goes first because it was built from platform->platform. The server goes
        // after its clients, and virtual time goes last.
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    // The model asks for nothing until the scheduler's due work runs. Then it asks exactly once
    // and gets two rows. "MP3" exists only as station b's codec, so the filter leaves zero rows
    // and shows "No matches". "germ" matches the country "Germany" of station a regardless of
    // case, which leaves one row.
    void theTabLoadsOnTheNextTurnWhenSignedIn()
    {
        signIn();
        MyStationsModel model;
        model.setRegistry(registry.get());
        // The tester checks the model's consistency on every change and fails the running test
        // through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(server->requests().isEmpty()); // not at once
        // Running the due tasks is "the next turn", and the load starts here.
        time->scheduler.runDue();
        settle();
        QCOMPARE(server->requestsTo(QStringLiteral("/api/my-stations")).size(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), MyStationsModel::ItemRole).value<RadioStation>().name, QStringLiteral("Jazz Kitchen"));
        QVERIFY(model.showFilter());
        QCOMPARE(model.message(), QString());
        model.setFilterText(QStringLiteral("MP3")); // the codec is not searched
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.message(), QStringLiteral("No matches"));
        model.setFilterText(QStringLiteral("germ"));
        QCOMPARE(model.rowCount(), 1);
    }

    // The model is destroyed before its scheduled turn. The 50 ms real wait gives any stray
    // request time to reach the server before the test checks that none came.
    void aTabGoneBeforeTheNextTurnLoadsNothing()
    {
        signIn();
        {
            MyStationsModel model;
            model.setRegistry(registry.get());
        }
        time->scheduler.runDue();
        QTest::qWait(50);
        QVERIFY(server->requests().isEmpty());
    }

    // A signed-out tab shows the login prompt and hides the filter. Signing in later is enough to
    // load once the next turn runs.
    void signingInLoadsTheList()
    {
        MyStationsModel model;
        model.setRegistry(registry.get());
        QCOMPARE(model.message(), QStringLiteral("Log in to manage your custom stations."));
        QVERIFY(!model.showFilter());
        signIn();
        time->scheduler.runDue();
        settle();
        QCOMPARE(model.rowCount(), 2);
    }

    // Two cases, an empty list and an HTTP 500. Each has its own text, and in both the filter is
    // hidden and there are no rows.
    void theTabsText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addRow("empty") << 200 << QByteArray("[]") << "No custom stations yet.\nTap + to add one.";
        QTest::addRow("failed") << 500 << QByteArray("{}") << "Error: Exception: HTTP 500";
    }
    void theTabsText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        server->route("GET", QStringLiteral("/api/my-stations"), ScriptedReply::json(body, status));
        signIn();
        MyStationsModel model;
        model.setRegistry(registry.get());
        time->scheduler.runDue();
        settle();
        QCOMPARE(model.message(), message);
        QVERIFY(!model.showFilter());
        QCOMPARE(model.rowCount(), 0);
    }

    // The detail is given uuid "b" with a name of its own. It shows the loaded list's copy
    // instead: "Talk Harbour", with "64 kbps · MP3" built from the bitrate and codec. Deleting
    // answers 204, and the reload then returns an empty list. Because b is gone, the detail falls
    // back to the station it was given, "Old name".
    void theDetailShowsTheOwnCopyAndClosesAfterDeleting()
    {
        signIn();
        // awaitTask runs the load to completion directly, without waiting for a scheduler turn.
        awaitTask(stations().load());
        StationDetailController detail;
        detail.setRegistry(registry.get());
        QSignalSpy closed(&detail, &StationDetailController::closeRequested);
        detail.setStation(RadioStation{.stationuuid = QStringLiteral("b"), .name = QStringLiteral("Old name")});
        QCOMPARE(detail.shown().name, QStringLiteral("Talk Harbour"));
        QVERIFY(detail.userStation());
        QCOMPARE(detail.detailLine(), QStringLiteral("64 kbps · MP3"));
        QCOMPARE(detail.deleteQuestion(), QStringLiteral("Remove \"Talk Harbour\"?"));

        server->route("DELETE", QStringLiteral("/api/my-stations/b"), ScriptedReply::text({}, 204));
        server->route("GET", QStringLiteral("/api/my-stations"), ScriptedReply::json("[]"));
        awaitTask(detail.removeNow());
        QCOMPARE(closed.size(), 1);
        QVERIFY(stations().state().value().isEmpty()); // closed only once the list was reloaded
        QCOMPARE(detail.shown().name, QStringLiteral("Old name"));
    }

    // The uuid is not in the listener's list, which is never loaded here. So the station is shown
    // as given, with no detail line. The play label is "Play" for the Progress state and "Stop"
    // for Stop.
    void aDirectoryStationShowsAsGiven()
    {
        StationDetailController detail;
        detail.setRegistry(registry.get());
        detail.setStation(RadioStation{.stationuuid = QStringLiteral("dir-1"), .name = QStringLiteral("Directory FM")});
        QVERIFY(!detail.userStation());
        QCOMPARE(detail.detailLine(), QString());
        QCOMPARE(detail.playLabel(StationTileController::Progress), QStringLiteral("Play"));
        QCOMPARE(detail.playLabel(StationTileController::Stop), QStringLiteral("Stop"));
    }
};

// The test needs a core application only and no GUI. The .moc include that follows is required
// because a Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(MyStationsModelTest)
#include "my_stations_model_test.moc"
