// The add/edit form of a listener's own station: its rules as tables, then saving and stream
// discovery against a loopback stand-in for the service.
#include "app/notice_controller.h"
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/my_stations_provider.h"
#include "screens/stations/station_edit_screen.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// Lets tests write JSON with single quotes inside C++ strings; every single quote becomes a double
// quote, so text values cannot contain an apostrophe.
QJsonObject jsonObject(const char *singleQuoted)
{
    return QJsonDocument::fromJson(QByteArray(singleQuoted).replace('\'', '"')).object();
}

} // namespace

class StationFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    // init gives each test slot fresh instances, so routes, sign-in and form state never carry
    // over between tests.
    std::unique_ptr<StationEditForm> form;

    // Signs in with a fixed token and no expiry; the discovery and save requests below expect it
    // as the Bearer value.
    void signIn() { registry->read(storeProvider)->setOidcTokens(QStringLiteral("token-1"), std::nullopt, std::nullopt); }
    QString snackBar() { return registry->read(noticeControllerProvider)->snackBarText(); }
    // Replaces the discovery route with a JSON answer written in single quotes, as jsonObject
    // does, and a status that is 200 unless one is given.
    void answerDiscovery(const char *singleQuoted, int status = 200)
    {
        server->route("POST", QStringLiteral("/api/radio/discover-stream"),
                      ScriptedReply::json(QByteArray(singleQuoted).replace('\'', '"'), status));
    }

private Q_SLOTS:
    // The settings override points the app at this test's server, and the empty my-stations list
    // answers the reload that follows a successful save.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("GET", QStringLiteral("/api/my-stations"), ScriptedReply::json("[]"));
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        form = std::make_unique<StationEditForm>();
        form->setRegistry(registry.get());
    }
    // Torn down in reverse order of creation, so the form, which holds a registry pointer, goes
    // before the registry, and the registry before the platform it was built on.
    void cleanup()
    {
        form.reset();
        registry.reset();
        platform.reset();
        server.reset();
    }

    // Only a whole, non-negative number counts, after spaces are trimmed; a unit, a fraction, a
    // sign, empty text or a value beyond the int range all give 0.
    void bitrateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bitrate");
        QTest::addRow("whole number") << "128" << 128;
        QTest::addRow("spaces around") << " 96 " << 96;
        QTest::addRow("with a unit") << "128 kbps" << 0;
        QTest::addRow("a fraction") << "12.5" << 0;
        QTest::addRow("negative") << "-3" << 0;
        QTest::addRow("empty") << "" << 0;
        QTest::addRow("too large for a number") << "99999999999" << 0;
    }
    void bitrateText()
    {
        QFETCH(QString, text);
        QFETCH(int, bitrate);
        QCOMPARE(stationform::parseBitrate(text), bitrate);
    }

    // The parts present join with a middle dot in the order country, bitrate, codec; a bitrate of
    // 0 and empty texts are left out, and with nothing present the line is empty.
    void detailLine_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("line");
        QTest::addRow("all three") << "Germany" << 128 << "MP3" << "Germany · 128 kbps · MP3";
        QTest::addRow("bitrate 0 left out") << "Germany" << 0 << "AAC" << "Germany · AAC";
        QTest::addRow("only the bitrate") << "" << 64 << "" << "64 kbps";
        QTest::addRow("nothing: no line") << "" << 0 << "" << "";
    }
    void detailLine()
    {
        QFETCH(QString, country);
        QFETCH(int, bitrate);
        QFETCH(QString, codec);
        QFETCH(QString, line);
        QCOMPARE(stationform::detailLine(RadioStation{.country = country, .codec = codec, .bitrate = bitrate}), line);
    }

    // Each row gives the discovery answer, the fields before it, the fields expected after it, and
    // how many streams are offered for choosing instead of applied.
    void discoveryAnswer_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<StationFormFields>("before");
        QTest::addColumn<StationFormFields>("after");
        QTest::addColumn<int>("offered");
        // Name and address are typed and the favicon is left empty, so the rows can tell which
        // fields metadata may fill.
        const StationFormFields typed{.name = QStringLiteral("Mine"), .url = QStringLiteral("http://old.invalid/")};
        QTest::addRow("one stream fills url, codec and bitrate")
                << jsonObject("{'streams':[{'url':'http://s.invalid/a','type':'mp3','codec':'MP3','bitrate':128}]}")
                << StationFormFields{}
                << StationFormFields{.url = QStringLiteral("http://s.invalid/a"), .codec = QStringLiteral("MP3"), .bitrate = QStringLiteral("128")}
                << 0;
        // A JSON real such as 128.0 is taken as the whole number 128.
        QTest::addRow("a bitrate written as a real is still a whole number")
                << jsonObject("{'streams':[{'url':'http://s.invalid/a','bitrate':128.0}]}") << StationFormFields{}
                << StationFormFields{.url = QStringLiteral("http://s.invalid/a"), .bitrate = QStringLiteral("128")} << 0;
        // An empty codec and a bitrate of 0 in the answer keep what the fields already hold
        // instead of clearing them.
        QTest::addRow("bitrate 0 and empty codec leave the fields")
                << jsonObject("{'streams':[{'url':'http://s.invalid/a','codec':'','bitrate':0}]}")
                << StationFormFields{.codec = QStringLiteral("AAC"), .bitrate = QStringLiteral("64")}
                << StationFormFields{.url = QStringLiteral("http://s.invalid/a"), .codec = QStringLiteral("AAC"), .bitrate = QStringLiteral("64")}
                << 0;
        // The typed name stays, while the favicon, empty before, takes the answer's value.
        QTest::addRow("metadata never overwrites typed text")
                << jsonObject("{'metadata':{'name':'Site','favicon':'http://s.invalid/i.png'},'streams':[]}") << typed
                << StationFormFields{.name = QStringLiteral("Mine"), .url = QStringLiteral("http://old.invalid/"),
                                     .favicon = QStringLiteral("http://s.invalid/i.png")}
                << 0;
        QTest::addRow("metadata fills empty fields")
                << jsonObject("{'metadata':{'name':'Site','favicon':''}}") << StationFormFields{}
                << StationFormFields{.name = QStringLiteral("Site")} << 0;
        // With more than one stream nothing is applied; the choice waits for chooseStream.
        QTest::addRow("two streams are offered, nothing applied")
                << jsonObject("{'streams':[{'url':'http://s.invalid/a','type':'mp3'},{'url':'http://s.invalid/b','type':'aac'}]}")
                << typed << typed << 2;
        // Values of the wrong JSON type, and a stream entry that is not an object, are treated as
        // missing, so the fields stay as typed and nothing is offered.
        QTest::addRow("fields of the wrong type read as empty")
                << jsonObject("{'metadata':[],'streams':[{'url':5,'codec':{},'bitrate':'128'},7]}") << typed << typed << 0;
        QTest::addRow("streams not a list") << jsonObject("{'streams':{'url':'http://s.invalid/a'}}") << typed << typed << 0;
    }
    void discoveryAnswer()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(StationFormFields, before);
        QFETCH(StationFormFields, after);
        QFETCH(int, offered);
        signIn();
        server->route("POST", QStringLiteral("/api/radio/discover-stream"),
                      ScriptedReply::json(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        // The homepage is padded with spaces to show that trimming happens only in the request
        // body; the field itself keeps the spaces, which is why after.homepage is set to the
        // padded text.
        form->setHomepage(QStringLiteral("  radio.invalid  "));
        form->setName(before.name);
        form->setUrl(before.url);
        form->setFavicon(before.favicon);
        form->setCodec(before.codec);
        form->setBitrate(before.bitrate);
        before.homepage = after.homepage = QStringLiteral("  radio.invalid  ");
        // awaitTask runs discovery to its end, so the busy flag must be off again by the checks
        // below.
        awaitTask(form->discoverNow());
        QCOMPARE(form->fields(), after);
        QCOMPARE(form->streamChoices().size(), offered);
        QVERIFY(!form->discovering());
        const auto sent = server->requestsTo(QStringLiteral("/api/radio/discover-stream"));
        QCOMPARE(sent.size(), 1);
        // The body carries the trimmed homepage under url.
        QCOMPARE(sent.first().body, QByteArray(R"({"url":"radio.invalid"})"));
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer token-1"));
    }

    // Each offered stream becomes a map with the codec as title, the address as subtitle and the
    // bitrate as trailing text written without a space ("128kbps"); a stream without a bitrate has
    // empty trailing text.
    void theOfferedStreamsAreShownAndOneIsChosen()
    {
        signIn();
        answerDiscovery("{'streams':[{'url':'http://s.invalid/a','type':'mp3','codec':'MP3','bitrate':128},"
                        "{'url':'http://s.invalid/b','type':'aac','codec':'AAC'}]}");
        form->setHomepage(QStringLiteral("radio.invalid"));
        awaitTask(form->discoverNow());
        const QVariantList choices = form->streamChoices();
        QCOMPARE(choices.size(), 2);
        QCOMPARE(choices[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("MP3"));
        QCOMPARE(choices[0].toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("http://s.invalid/a"));
        QCOMPARE(choices[0].toMap().value(QStringLiteral("trailing")).toString(), QStringLiteral("128kbps"));
        QCOMPARE(choices[1].toMap().value(QStringLiteral("trailing")).toString(), QString());
        // Choosing applies that stream's address and codec and clears the offer list.
        form->chooseStream(1);
        QVERIFY(form->streamChoices().isEmpty());
        QCOMPARE(form->url(), QStringLiteral("http://s.invalid/b"));
        QCOMPARE(form->codec(), QStringLiteral("AAC"));
    }

    void dismissingTheChoiceAppliesNothing()
    {
        signIn();
        answerDiscovery("{'streams':[{'url':'http://s.invalid/a'},{'url':'http://s.invalid/b'}]}");
        form->setHomepage(QStringLiteral("radio.invalid"));
        awaitTask(form->discoverNow());
        // An index of -1 dismisses the offer: the list empties and the fields stay as they were,
        // so the address is still empty.
        form->chooseStream(-1);
        QVERIFY(form->streamChoices().isEmpty());
        QCOMPARE(form->url(), QString());
    }

    // An empty stream list gives a notice, not a failure; an error status and being signed out
    // both read as failures quoting the error text, and in every case the typed name is kept.
    void discoveryNotices_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::addRow("no streams") << true << 200 << "No streams found";
        QTest::addRow("service failure") << true << 502 << "Discovery failed: Exception: HTTP 502";
        QTest::addRow("not signed in") << false << 200 << "Discovery failed: Exception: Not signed in";
    }
    void discoveryNotices()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, notice);
        if (signedIn)
            signIn();
        answerDiscovery("{'streams':[]}", status);
        form->setHomepage(QStringLiteral("radio.invalid"));
        form->setName(QStringLiteral("Kept"));
        awaitTask(form->discoverNow());
        QCOMPARE(snackBar(), notice);
        QCOMPARE(form->name(), QStringLiteral("Kept"));
        QVERIFY(!form->discovering());
        // Signed out, discovery fails before anything is sent, so the server sees no request.
        QCOMPARE(server->requestsTo(QStringLiteral("/api/radio/discover-stream")).size(), signedIn ? 1 : 0);
    }

    // Discovery is possible only with a non-blank homepage, and across the two homepage edits
    // busyChanged fires exactly once.
    void discoverFollowsTheWebsiteField()
    {
        QSignalSpy busy(form.get(), &StationEditForm::busyChanged);
        QVERIFY(!form->canDiscover());
        QCOMPARE(form->discoverLabel(), QStringLiteral("Discover"));
        form->setHomepage(QStringLiteral("   "));
        QVERIFY(!form->canDiscover());
        form->setHomepage(QStringLiteral("r.invalid"));
        QVERIFY(form->canDiscover());
        QCOMPARE(busy.size(), 1);
        form->discover(); // signed out: fails at once, and nothing was sent
        QVERIFY(server->requests().isEmpty());
    }

    // Name and address are checked after trimming, and each blank one gets "Required"; a failed
    // check sends nothing and keeps the form open.
    void savingChecksRequiredFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("urlError");
        QTest::addRow("both blank") << "  " << "" << "Required" << "Required";
        QTest::addRow("no stream address") << "Mine" << " " << "" << "Required";
        QTest::addRow("no name") << "" << "http://m.invalid/" << "Required" << "";
    }
    void savingChecksRequiredFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, nameError);
        QFETCH(QString, urlError);
        signIn();
        QSignalSpy closed(form.get(), &StationEditForm::closeRequested);
        form->setName(name);
        form->setUrl(url);
        QCOMPARE(form->nameError(), QString()); // checked only on saving
        awaitTask(form->saveNow());
        QCOMPARE(form->nameError(), nameError);
        QCOMPARE(form->urlError(), urlError);
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(closed.size(), 0);
    }

    // The PUT route echoes the body with 201, so what was sent can be read back as a station.
    void addingSendsANewStationThenCloses()
    {
        signIn();
        server->route("PUT", QStringLiteral("/api/my-stations/*"), [](const RecordedRequest &r) {
            return ScriptedReply::json(r.body, 201);
        });
        QSignalSpy closed(form.get(), &StationEditForm::closeRequested);
        // With no station set, the form is in adding mode, so both its title and its save label
        // read "Add Station".
        QCOMPARE(form->title(), QStringLiteral("Add Station"));
        QCOMPARE(form->saveLabel(), QStringLiteral("Add Station"));
        form->setName(QStringLiteral(" Mine "));
        form->setUrl(QStringLiteral(" http://m.invalid/live "));
        // Text with a unit is not a valid bitrate, so the station goes out with bitrate 0 instead
        // of the save being refused.
        form->setBitrate(QStringLiteral("128 kbps"));
        // The three-letter code is sent as the two-letter "DE", as the check below expects.
        form->setCountrycode(QStringLiteral("DEU"));
        awaitTask(form->saveNow());
        QCOMPARE(closed.size(), 1);
        const auto sent = server->requests();
        QCOMPARE(sent.size(), 2); // the change, then the reload
        const RadioStation added = RadioStation::fromJson(QJsonDocument::fromJson(sent.first().body).object());
        // A new station gets a fresh random (version 4) UUID, which also names the request path;
        // it carries no resolved address and no version.
        QVERIFY(!QUuid::fromString(added.stationuuid).isNull());
        QCOMPARE(QUuid::fromString(added.stationuuid).version(), QUuid::Random);
        QCOMPARE(sent.first().target, "/api/my-stations/" + added.stationuuid.toLatin1());
        QCOMPARE(added.name, QStringLiteral("Mine"));
        QCOMPARE(added.url, QStringLiteral("http://m.invalid/live"));
        QCOMPARE(added.urlResolved, QString());
        QCOMPARE(added.bitrate, 0);
        QCOMPARE(added.countrycode, QStringLiteral("DE"));
        QVERIFY(!added.version);
        QVERIFY(!form->saving());
    }

    // Editing posts to the station's own path and keeps its id and version, while urlResolved
    // follows the new trimmed address instead of keeping the old resolved one.
    void editingKeepsTheIdentityAndResolvesToTheNewAddress()
    {
        signIn();
        server->route("POST", QStringLiteral("/api/my-stations/*"), [](const RecordedRequest &r) { return ScriptedReply::json(r.body); });
        form->setStation(RadioStation{.stationuuid = QStringLiteral("id-1"), .name = QStringLiteral("Old"),
                                      .url = QStringLiteral("http://old.invalid/"), .urlResolved = QStringLiteral("http://old.invalid/r"),
                                      .bitrate = 0, .version = QStringLiteral("v7")});
        QCOMPARE(form->title(), QStringLiteral("Edit Station"));
        QCOMPARE(form->saveLabel(), QStringLiteral("Save"));
        QCOMPARE(form->bitrate(), QString()); // 0 shows as an empty field
        form->setUrl(QStringLiteral(" http://new.invalid/ "));
        form->setBitrate(QStringLiteral("96"));
        awaitTask(form->saveNow());
        const auto sent = server->requestsTo(QStringLiteral("/api/my-stations/id-1"));
        QCOMPARE(sent.size(), 1);
        const RadioStation edited = RadioStation::fromJson(QJsonDocument::fromJson(sent.first().body).object());
        QCOMPARE(edited.stationuuid, QStringLiteral("id-1"));
        QCOMPARE(edited.version, std::optional<QString>(QStringLiteral("v7")));
        QCOMPARE(edited.url, QStringLiteral("http://new.invalid/"));
        QCOMPARE(edited.urlResolved, QStringLiteral("http://new.invalid/"));
        QCOMPARE(edited.bitrate, 96);
    }

    // A 422 answer puts the status in the snack bar, leaves the typed values in place and clears
    // the saving flag, with no request to close.
    void aFailedSaveKeepsTheFormOpen()
    {
        signIn();
        server->route("PUT", QStringLiteral("/api/my-stations/*"), ScriptedReply::json(R"({"error":"invalid_field"})", 422));
        QSignalSpy closed(form.get(), &StationEditForm::closeRequested);
        form->setName(QStringLiteral("Mine"));
        form->setUrl(QStringLiteral("http://m.invalid/"));
        awaitTask(form->saveNow());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(snackBar(), QStringLiteral("Save failed: Exception: HTTP 422"));
        QCOMPARE(form->name(), QStringLiteral("Mine"));
        QVERIFY(!form->saving());
    }

    // Without a sign-in, saving sends nothing and still asks to close the form.
    void signedOutSavingClosesWithoutARequest()
    {
        QSignalSpy closed(form.get(), &StationEditForm::closeRequested);
        form->setName(QStringLiteral("Mine"));
        form->setUrl(QStringLiteral("http://m.invalid/"));
        awaitTask(form->saveNow());
        QCOMPARE(closed.size(), 1);
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(StationFormTest)
#include "station_form_test.moc"
