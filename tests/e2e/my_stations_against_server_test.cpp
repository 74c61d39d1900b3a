// A signed-in listener's own stations against the real service: the list with its changes,
// the star on a directory station as the directory gives it, similar stations of one's own
// station, and stream discovery from a small website served here.
#include "app/notice_controller.h"
#include "marlowen/providers/providers.h"
#include "providers/my_stations_access.h"
#include "providers/my_stations_provider.h"
#include "providers/radio_providers.h"
#include "screens/stations/station_edit_screen.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"
#include "test_http_server.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

// Each test gets a fresh FakePlatform and Registry signed in to the one service started for the
// whole case, while the loopback website and its routes are set up once and shared by every test.
class MyStationsAgainstServerTest : public QObject {
    Q_OBJECT

    SignedInService service;
    // Loopback HTTP server whose routes are fixed in initTestCase; the discovery rows load their
    // pages from it.
    TestHttpServer website;
    std::unique_ptr<FakePlatform> fake;
    // Built from fake->platform, so cleanup resets it before fake.
    std::unique_ptr<Registry> registry;

    // Reads the notifier from the current registry, so it is only usable between init and cleanup.
    MyStationsNotifier &stations() { return *registry->read(myStationsProvider); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        QVERIFY(website.listen());
        const QByteArray lofi = service.stationUrl(QStringLiteral("lofi")).toUtf8();
        const QByteArray jazz = service.stationUrl(QStringLiteral("jazz")).toUtf8();
        // Two PLS entries, lofi first and jazz second; discoveryFillsTheForm later picks index 1
        // and expects jazz, so this order matters.
        const QByteArray pls = "[playlist]\nNumberOfEntries=2\nFile1=" + lofi + "\nFile2=" + jazz + "\nVersion=2\n";
        website.route("GET", QStringLiteral("/playlist/listen.pls"),
                      ScriptedReply{.headers = {{"Content-Type", "audio/x-scpls"}}, .body = pls});
        // Every page made here links /favicon.png in its head, which is why each discovery row
        // expects that same icon.
        const auto page = [](const QByteArray &title, const QByteArray &body) {
            return ScriptedReply{.headers = {{"Content-Type", "text/html; charset=utf-8"}},
                                 .body = "<!doctype html><html><head><title>" + title + "</title>"
                                         "<link rel=\"icon\" href=\"/favicon.png\"></head><body>" + body + "</body></html>"};
        };
        website.route("GET", QStringLiteral("/playlist/"), page("Two Streams FM", "<a href=\"listen.pls\">Listen</a>"));
        website.route("GET", QStringLiteral("/player/"), page("Lofi Radio", "<audio src=\"" + lofi + "\"></audio>"));
        website.route("GET", QStringLiteral("/nothing/"), page("Quiet", "<p>No radio here.</p>"));
        // A 302 to /player/ with an absolute Location built from website.url, so it carries the
        // server's real port; the "moved" row expects the same result as /player/, which needs the
        // redirect followed.
        website.route("GET", QStringLiteral("/moved"),
                      ScriptedReply{.status = 302, .headers = {{"Location", website.url(QStringLiteral("/player/")).toEncoded()}}});
        website.route("GET", QStringLiteral("/favicon.png"), ScriptedReply{.headers = {{"Content-Type", "image/png"}}, .body = "png"});
    }

    void init()
    {
        // A new platform and registry per test, so no notifier state carries from one test into
        // the next.
        fake = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(fake->platform);
        // The registry is pointed at the service before signing in.
        service.useIn(*registry);
        QVERIFY2(service.signIn(*registry), qPrintable(service.error()));
    }
    void cleanup()
    {
        registry.reset();
        fake.reset();
    }

    void addChangeAndRemoveThroughTheList()
    {
        // The account starts with no stations: load yields a present but empty list, not nullopt.
        QCOMPARE(awaitTask(stations().load()), std::optional<QList<RadioStation>>(QList<RadioStation>()));

        StationEditForm adding;
        adding.setRegistry(registry.get());
        adding.setName(QStringLiteral("Kitchen Radio"));
        adding.setUrl(service.stationUrl(QStringLiteral("talk")));
        adding.setBitrate(QStringLiteral("64"));
        adding.setTags(QStringLiteral("talk, local"));
        // A form with no station set adds a new one on save, so the list then holds exactly one.
        awaitTask(adding.saveNow());
        QCOMPARE(stations().state().value().size(), 1);
        const RadioStation added = stations().state().value().first();
        QCOMPARE(added.name, QStringLiteral("Kitchen Radio"));
        // The service gives the saved station a version; the edit below must change it.
        QVERIFY(added.version);

        // One's own station is unknown to the directory: no similar stations, and no error.
        const auto similar = awaitTask(registry->read(radioApiProvider)->similarStations(added.stationuuid, std::nullopt, 20, 0));
        QVERIFY(similar.isEmpty());

        StationEditForm editing;
        editing.setRegistry(registry.get());
        // Seeding the form with the added station makes saveNow change it rather than add another.
        editing.setStation(added);
        editing.setName(QStringLiteral("Kitchen Talk"));
        awaitTask(editing.saveNow());
        const RadioStation edited = *stations().find(added.stationuuid);
        QCOMPARE(edited.name, QStringLiteral("Kitchen Talk"));
        // Only the name was edited; the resolved URL is the URL given when adding.
        QCOMPARE(edited.urlResolved, added.url);
        QVERIFY(edited.version && edited.version != added.version);

        awaitTask(stations().remove(added.stationuuid));
        QVERIFY(stations().state().value().isEmpty());
    }

    // Directory records carry all sorts of icons and websites; the star works for each.
    void theStarTakesADirectoryStationAsItIs_data()
    {
        QTest::addColumn<QString>("favicon");
        QTest::addColumn<QString>("homepage");
        // The literal four-letter text "null" in both fields, not an empty value.
        QTest::addRow("the text null") << "null" << "null";
        QTest::addRow("a relative icon") << "/img/icon.png" << "";
        QTest::addRow("no scheme") << "radio.invalid/icon.png" << "radio.invalid";
    }
    void theStarTakesADirectoryStationAsItIs()
    {
        QFETCH(QString, favicon);
        QFETCH(QString, homepage);
        // The star works over this registry's store and its my-stations notifier.
        AccountUserStations star(registry->read(storeProvider), registry->read(myStationsProvider));
        // Waits for the list to load, so contains answers from the account and not from an
        // unloaded list.
        QTRY_VERIFY(!stations().isLoading());
        // Built as the directory would give it, with a fixed uuid, the service's lofi stream and
        // the row's favicon and homepage.
        const RadioStation directoryStation{.stationuuid = QStringLiteral("96062a7b-0601-11e8-ae97-52543be04c81"),
                                            .name = QStringLiteral("Directory FM"),
                                            .url = service.stationUrl(QStringLiteral("lofi")),
                                            .urlResolved = service.stationUrl(QStringLiteral("lofi")),
                                            .favicon = favicon,
                                            .homepage = homepage};
        // Not starred before add, starred after it, and not after remove, for each row.
        QVERIFY(!star.contains(directoryStation.stationuuid));
        awaitTask(star.add(directoryStation));
        QVERIFY(star.contains(directoryStation.stationuuid));
        awaitTask(star.remove(directoryStation.stationuuid));
        QVERIFY(!star.contains(directoryStation.stationuuid));
    }

    void discoveryFillsTheForm_data()
    {
        // Columns: the page path, the stream name for stationUrl (empty means no URL is applied),
        // the expected name from the page title, the offered choice titles, and the snack bar
        // text.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("notice");
        // Two playlist streams mean a choice titled MP3 and AAC, and the URL stays empty until one
        // is chosen.
        QTest::addRow("a page with a playlist: a choice") << "/playlist/" << "" << "Two Streams FM"
                                                          << QStringList{QStringLiteral("MP3"), QStringLiteral("AAC")} << "";
        QTest::addRow("a page with an audio element: applied") << "/player/" << "lofi" << "Lofi Radio" << QStringList() << "";
        QTest::addRow("a page that moved") << "/moved" << "lofi" << "Lofi Radio" << QStringList() << "";
        // No stream: the URL stays empty, the name and icon still come from the page, and a notice
        // says none was found.
        QTest::addRow("a page without streams") << "/nothing/" << "" << "Quiet" << QStringList() << "No streams found";
    }
    void discoveryFillsTheForm()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(QStringList, offered);
        QFETCH(QString, notice);
        StationEditForm form;
        form.setRegistry(registry.get());
        form.setHomepage(website.url(path).toString());
        // Discovery starts from the homepage field and is allowed up to 60 s.
        awaitTask(form.discoverNow(), 60s);
        // For example, "lofi" expects the service's lofi stream URL, and "" expects an empty
        // QString.
        QCOMPARE(form.url(), url.isEmpty() ? QString() : service.stationUrl(url));
        QCOMPARE(form.name(), name);
        // The icon's relative href is resolved against the site into a full URL.
        QCOMPARE(form.favicon(), website.url(QStringLiteral("/favicon.png")).toString());
        QStringList titles;
        // Each choice is a map; only its "title" entry is compared.
        for (const QVariant &choice : form.streamChoices())
            titles << choice.toMap().value(QStringLiteral("title")).toString();
        QCOMPARE(titles, offered);
        QCOMPARE(registry->read(noticeControllerProvider)->snackBarText(), notice);
        if (!offered.isEmpty()) {
            // Index 1 is jazz, the second PLS entry; the form then takes its URL, codec AAC and
            // bitrate 96, none of which the PLS itself gives.
            form.chooseStream(1);
            QCOMPARE(form.url(), service.stationUrl(QStringLiteral("jazz")));
            QCOMPARE(form.codec(), QStringLiteral("AAC"));
            QCOMPARE(form.bitrate(), QStringLiteral("96"));
        }
    }
};

// No window is created, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(MyStationsAgainstServerTest)
#include "my_stations_against_server_test.moc"
