// The rules of station rows and whole station lists: subtitle, trailing action, what the
// list view shows, and a row's play and stop reaching the engine with the row's list.

#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "widgets/station/station_list_layout.h"
#include "widgets/station/station_list_model.h"
#include "widgets/station/station_text.h"
#include "widgets/station/station_tile_controller.h"

#include "platform/pending_completion.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
RadioStation station(QString uuid, QString name = QStringLiteral("Jazz FM"))
{
    return RadioStation{.stationuuid = uuid, .name = std::move(name), .url = QStringLiteral("http://127.0.0.1:9/") + uuid};
}

// Only station and status are set; the other PlayerState fields keep their defaults.
PlayerState playing(const QString &uuid, PlayStatus status)
{
    PlayerState state;
    state.station = station(uuid);
    state.status = status;
    return state;
}

using NextList = std::shared_ptr<std::function<QList<RadioStation>()>>;

// When a gate is given, the load waits on it before calling next. next is dereferenced only at
// that point, so replacing *next changes what later loads return, and anything it throws
// propagates out of the task.
QCoro::Task<QList<RadioStation>> loadList(NextList next, std::optional<PendingCompletion> gate)
{
    if (gate)
        co_await gate->wait();
    co_return (*next)();
}

// A list loaded by a function the test controls; with a gate, each load waits for it.
std::shared_ptr<StationListNotifier> listFrom(NextList next, std::shared_ptr<std::optional<PendingCompletion>> gate = {})
{
    // The lambda captures the shared pointers, not their contents. A gate stored after the
    // notifier is built applies to every later load, while a null pointer or an empty optional
    // means loads do not wait.
    return std::make_shared<StationListNotifier>([next, gate] {
        return loadList(next, gate ? *gate : std::optional<PendingCompletion>());
    });
}
} // namespace

// These types appear as QTest columns and in QTEST comparisons, so they must be registered
// metatypes.
Q_DECLARE_METATYPE(StationRowAction)
Q_DECLARE_METATYPE(PlayerState)
Q_DECLARE_METATYPE(StationListLayout)

class StationRowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    // cleanup resets these in the order registry, platform, server, because the registry is built
    // from platform->platform.
    std::unique_ptr<Registry> registry;

private Q_SLOTS:
    // Runs before each test. It starts a fresh server, answers any POST under /api/radio/station/
    // with a default scripted reply, and creates a fake platform and a registry. The registry's
    // app settings point at the server's base URL.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        // overrideWith replaces how appSettingsProvider is built. The lambda holds the URL by
        // value, so it does not depend on the server pointer.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }
    void cleanup()
    {
        // Waits for pending HTTP traffic to finish before the objects are destroyed, and fails the
        // test if it never goes idle.
        QVERIFY(platform->http->waitUntilIdle());
        registry.reset();
        platform.reset();
        server.reset();
    }

    // Present parts are joined with " · " (U+00B7 between spaces), with the bitrate written as "N
    // kbps". A bitrate of zero or below is left out. Country and codec made only of spaces count
    // as absent, and when nothing remains the subtitle is empty.
    void subtitleJoinsThePartsAStationHas_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("subtitle");
        const auto joined = [](QStringList parts) { return parts.join(QStringLiteral(" \u00B7 ")); };
        QTest::addRow("all three") << "Germany" << 128 << "MP3"
                                   << joined({QStringLiteral("Germany"), QStringLiteral("128 kbps"), QStringLiteral("MP3")});
        QTest::addRow("no country") << "" << 64 << "AAC" << joined({QStringLiteral("64 kbps"), QStringLiteral("AAC")});
        QTest::addRow("bitrate 0 is left out") << "France" << 0 << "OGG" << joined({QStringLiteral("France"), QStringLiteral("OGG")});
        QTest::addRow("negative bitrate is left out") << "France" << -1 << "" << "France";
        QTest::addRow("only a codec") << "" << 0 << "MP3" << "MP3";
        QTest::addRow("nothing: no subtitle") << "" << 0 << "" << "";
        QTest::addRow("blank texts count as absent") << "  " << 0 << " " << "";
    }
    void subtitleJoinsThePartsAStationHas()
    {
        QFETCH(QString, country);
        QFETCH(int, bitrate);
        QFETCH(QString, codec);
        RadioStation s = station(QStringLiteral("a"));
        s.country = country;
        s.bitrate = bitrate;
        s.codec = codec;
        // QTEST fetches the "subtitle" column itself and compares it with the result.
        QTEST(stationSubtitle(s), "subtitle");
    }

    // Only a state whose station uuid equals the row's affects the row: loading gives Progress,
    // playing gives Stop. Paused, stopped, nothing playing and any other station all give Play.
    void trailingActionFollowsTheEngineForThisStationOnly_data()
    {
        QTest::addColumn<PlayerState>("playback");
        QTest::addColumn<StationRowAction>("action");
        QTest::addRow("nothing playing") << PlayerState{} << StationRowAction::Play;
        QTest::addRow("this one loading") << playing(QStringLiteral("a"), PlayStatus::loading) << StationRowAction::Progress;
        QTest::addRow("this one playing") << playing(QStringLiteral("a"), PlayStatus::playing) << StationRowAction::Stop;
        QTest::addRow("this one paused") << playing(QStringLiteral("a"), PlayStatus::paused) << StationRowAction::Play;
        QTest::addRow("this one stopped") << playing(QStringLiteral("a"), PlayStatus::stopped) << StationRowAction::Play;
        QTest::addRow("another one playing") << playing(QStringLiteral("b"), PlayStatus::playing) << StationRowAction::Play;
        QTest::addRow("another one loading") << playing(QStringLiteral("b"), PlayStatus::loading) << StationRowAction::Play;
    }
    void trailingActionFollowsTheEngineForThisStationOnly()
    {
        QFETCH(PlayerState, playback);
        QTEST(stationRowAction(playback, QStringLiteral("a")), "action");
    }

    void aStationWithoutIdentifierIsNeverTheOnePlaying()
    {
        // Even with both uuids empty the result is Play, so an empty identifier never counts as a
        // match.
        QCOMPARE(stationRowAction(playing(QString(), PlayStatus::playing), QString()), StationRowAction::Play);
    }

    // The arguments run hasValue, loading, hasError, error text, row count. No value while loading
    // shows only progress. No value after an error shows "Error: " plus the error text. Rows give
    // the default layout, with the thin bar while reloading. An empty value shows "No stations
    // found", or "Searching…" with the bar while reloading.
    void listLayout_data()
    {
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<int>("count");
        QTest::addColumn<StationListLayout>("layout");
        QTest::addRow("nothing yet") << false << true << false << 0 << StationListLayout{.progressOnly = true};
        QTest::addRow("failed first load")
            << false << false << true << 0
            << StationListLayout{.showMessage = true, .message = QStringLiteral("Error: Exception: HTTP 500")};
        QTest::addRow("stations") << true << false << false << 3 << StationListLayout{};
        QTest::addRow("stations, reloading") << true << true << false << 3 << StationListLayout{.reloadBar = true};
        QTest::addRow("empty list")
            << true << false << false << 0 << StationListLayout{.showMessage = true, .message = QStringLiteral("No stations found")};
        QTest::addRow("empty list, reloading")
            << true << true << false << 0
            << StationListLayout{.reloadBar = true, .showMessage = true, .message = QStringLiteral("Searching\u2026")};
    }
    void listLayout()
    {
        QFETCH(bool, hasValue);
        QFETCH(bool, loading);
        QFETCH(bool, hasError);
        QFETCH(int, count);
        QTEST(stationListLayout(hasValue, loading, hasError, QStringLiteral("Exception: HTTP 500"), count), "layout");
    }

    // The gate holds the reload open so the in-between state can be observed.
    // QAbstractItemModelTester checks the model's invariants on every change and reports failures
    // through QtTest.
    void listModelKeepsItsRowsWhileReloadingAndDropsThemOnAFailure()
    {
        auto next = std::make_shared<std::function<QList<RadioStation>()>>(
            [] { return QList<RadioStation>{station(QStringLiteral("a")), station(QStringLiteral("b"))}; });
        auto gate = std::make_shared<std::optional<PendingCompletion>>();
        auto notifier = listFrom(next, gate);
        StationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setNotifier(notifier);
        // The first load runs asynchronously, so QTRY_COMPARE polls until both rows arrive.
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.progressOnly(), false);
        QCOMPARE(model.data(model.index(1), StationListModel::ItemRole).value<RadioStation>().stationuuid, QStringLiteral("b"));

        // A reload that fails: while it runs the old rows stay with the thin bar.
        *next = []() -> QList<RadioStation> { throw AppError(QStringLiteral("directory down")); };
        *gate = PendingCompletion();
        // The reload is blocked on the gate, so the two old rows remain and reloading is true
        // until the gate completes.
        auto reload = startTask(notifier->reload());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.reloading(), true);
        (*gate)->complete();
        // Once the failure lands, the rows are dropped and the message wraps the AppError text as
        // "Error: Exception: directory down".
        QVERIFY(waitFor(reload));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.reloading(), false);
        QCOMPARE(model.showMessage(), true);
        QCOMPARE(model.message(), QStringLiteral("Error: Exception: directory down"));
    }

    void listModelNamesOnlyTheWholeStationLists()
    {
        // providerNamed recognises "topVoted" and "topClicked" but gives nothing for
        // "searchResults".
        QVERIFY(StationListModel::providerNamed(QStringLiteral("topVoted")));
        QVERIFY(StationListModel::providerNamed(QStringLiteral("topClicked")));
        QVERIFY(!StationListModel::providerNamed(QStringLiteral("searchResults")));
    }

    void tileShowsProgressThenStopAndItsButtonStopsTheEngine()
    {
        // Reading audioPlayerProvider creates the engine, which creates its player on the fake
        // platform, so last() is that player. The QPointer turns null if the player is deleted.
        auto engine = registry->read(audioPlayerProvider);
        QPointer<FakeAudioPlayer> player = platform->audioPlayers.last();
        StationTileController tile;
        tile.setRegistry(registry.get());
        tile.setStation(station(QStringLiteral("a")));
        StationTileController other;
        other.setRegistry(registry.get());
        other.setStation(station(QStringLiteral("b")));
        QCOMPARE(tile.action(), int(StationTileController::Play));

        // Activating a Play row starts loading its station; the other tile, for station "b", still
        // shows Play.
        tile.activate();
        QCOMPARE(engine->state().status, PlayStatus::loading);
        QCOMPARE(tile.action(), int(StationTileController::Progress));
        QCOMPARE(other.action(), int(StationTileController::Play));
        tile.activate(); // a loading row has no button: nothing happens
        // One opened URL shows that the second activate did not open the stream again.
        QCOMPARE(player->openedUrls.size(), 1);

        // finishOpen completes the fake open, and the engine reaches playing asynchronously, so
        // the check uses QTRY_COMPARE.
        player->finishOpen();
        QTRY_COMPARE(engine->state().status, PlayStatus::playing);
        QCOMPARE(tile.action(), int(StationTileController::Stop));
        QCOMPARE(tile.actionLabel(), QStringLiteral("Stop"));

        // Activating a Stop row stops the engine, and the row returns to Play.
        tile.activate();
        QTRY_COMPARE(engine->state().status, PlayStatus::stopped);
        QCOMPARE(tile.action(), int(StationTileController::Play));
    }

    // With a list set, context() is the list's whole station list in order, including the tile's
    // own station "b". play() still opens only b's URL.
    void tilePlaysWithItsListAsTheSkipContext()
    {
        auto notifier = listFrom(std::make_shared<std::function<QList<RadioStation>()>>([] {
            return QList<RadioStation>{station(QStringLiteral("a")), station(QStringLiteral("b")), station(QStringLiteral("c"))};
        }));
        StationListModel list;
        list.setNotifier(notifier);
        // The context is read from the list's rows, so the load must finish before the tile uses
        // them.
        QTRY_COMPARE(list.rowCount(), 3);
        StationTileController tile;
        tile.setRegistry(registry.get());
        tile.setStation(station(QStringLiteral("b")));
        tile.setList(&list);
        const QList<RadioStation> context = tile.context();
        QCOMPARE(context.size(), 3);
        QCOMPARE(context.at(2).stationuuid, QStringLiteral("c"));

        tile.play();
        auto engine = registry->read(audioPlayerProvider);
        QCOMPARE(engine->state().station->stationuuid, QStringLiteral("b"));
        QCOMPARE(platform->audioPlayers.last()->openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/b"))});
        platform->audioPlayers.last()->finishOpen();
        QTRY_COMPARE(engine->state().status, PlayStatus::playing);
    }

    // A default station is not a user station. Once its version is set, "3" here, it is, and the
    // badge tip reads "Your station".
    void userStationCarriesTheBadge()
    {
        StationTileController tile;
        tile.setRegistry(registry.get());
        RadioStation mine = station(QStringLiteral("mine"));
        QCOMPARE(tile.userStation(), false);
        mine.version = QStringLiteral("3");
        tile.setStation(mine);
        QCOMPARE(tile.userStation(), true);
        QCOMPARE(tile.userStationTip(), QStringLiteral("Your station"));
    }
};

// The .moc include is needed because this Q_OBJECT test class lives in a .cpp file.
QTEST_MAIN(StationRowsTest)
#include "station_rows_test.moc"
