// Account registration, user stations, now playing and feedback on SQLite and
// PostgreSQL: main paths, validation, authentication and isolation between users.
#include "server_backends.h"
#include "test_http.h"

#include <QDateTime>
#include <QUuid>
#include <QTest>

namespace {

// JSON written with single quotes, so that it reads without escapes.
QByteArray jsonText(const char *singleQuoted)
{
    return QByteArray(singleQuoted).replace('\'', '"');
}

// A complete, valid station with the given id and name; lifecycle checks that its bitrate of 128
// comes back.
QJsonObject stationBody(const QString &uuid, const QString &name)
{
    return QJsonObject{{QStringLiteral("stationuuid"), uuid},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("url"), QStringLiteral("http://radio.invalid/mine")},
                       {QStringLiteral("url_resolved"), QString()},
                       {QStringLiteral("favicon"), QString()},
                       {QStringLiteral("homepage"), QStringLiteral("https://radio.invalid/")},
                       {QStringLiteral("country"), QStringLiteral("Germany")},
                       {QStringLiteral("countrycode"), QStringLiteral("DE")},
                       {QStringLiteral("tags"), QStringLiteral("jazz, local")},
                       {QStringLiteral("codec"), QStringLiteral("MP3")},
                       {QStringLiteral("bitrate"), 128},
                       {QStringLiteral("description"), QStringLiteral("mine")}};
}

// A radio item for station "st-1"; only the device id and the playing flag vary, and the position
// is the integer 0.
QJsonObject nowPlayingBody(const QString &deviceId, bool playing)
{
    return QJsonObject{
        {QStringLiteral("item"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("radio")},
                     {QStringLiteral("station"), QJsonObject{{QStringLiteral("stationuuid"), QStringLiteral("st-1")},
                                                             {QStringLiteral("name"), QStringLiteral("Station")}}}}},
        {QStringLiteral("position_seconds"), 0},
        {QStringLiteral("is_playing"), playing},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("device_name"), QStringLiteral("Mac")}};
}

// One row per backend, named after it, so each test runs against every database.
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : ServerBackends::names())
        QTest::newRow(qPrintable(backend)) << backend;
}

} // namespace

class ServerUserApiTest : public QObject {
    Q_OBJECT

private:
    // Starts one server per backend in initTestCase; each backend keeps its own state across all
    // tests.
    ServerBackends m_backends;

    // Reads the current row's "backend" column with QFETCH, so it can only be called from tests
    // whose data adds that column; every data function here does.
    QUrl url(const QString &path)
    {
        QFETCH(QString, backend);
        return m_backends.server(backend).url(path);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backends.start(), qPrintable(m_backends.error())); }
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void registration_data() { addBackendRows(); }
    void registration()
    {
        const QUrl address = url(QStringLiteral("/api/register-oidc"));
        // The first registration per backend succeeds because each backend has its own server and
        // store.
        const HttpResult created = TestHttp::sendJson("POST", address, {}, ServerBackends::newcomer);
        QCOMPARE(created.status, 201);
        QVERIFY(!created.object().value(QStringLiteral("user_id")).toString().isEmpty());
        QCOMPARE(created.object().value(QStringLiteral("username")).toString(), QStringLiteral("dave"));
        const HttpResult again = TestHttp::sendJson("POST", address, {}, ServerBackends::newcomer);
        QCOMPARE(again.status, 409);
        // A repeat registration answers exactly "{}", not an error object.
        QCOMPARE(again.body, QByteArray("{}"));
        const HttpResult withoutName = TestHttp::sendJson("POST", address, {}, ServerBackends::noUsername);
        QCOMPARE(withoutName.status, 201);
        QVERIFY(!withoutName.object().contains(QStringLiteral("username")));
    }

    void authenticationRequired_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        // An empty token means no Authorization header; the session row instead passes its token
        // in the query.
        const QList<std::tuple<const char *, QByteArray, const char *, QByteArray>> cases{
            {"register without token", "POST", "/api/register-oidc", {}},
            {"register with rejected token", "POST", "/api/register-oidc", "token-forged"},
            {"my stations without token", "GET", "/api/my-stations", {}},
            {"my stations with rejected token", "GET", "/api/my-stations", "token-forged"},
            {"now playing without token", "GET", "/api/podcasts/now-playing", {}},
            {"now playing with rejected session", "GET", "/api/podcasts/now-playing?session=token-forged", {}},
            {"feedback with rejected token", "POST", "/api/feedback", "token-forged"},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, method, path, token] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << method << QString::fromLatin1(path) << token;
        }
    }
    void authenticationRequired()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, token);
        // The body is valid feedback, so the 401 comes from the credential, not the body; feedback
        // has no "without token" row because anonymous feedback is accepted.
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token});
        const HttpResult reply = TestHttp::send(method, url(path), "{\"message\":\"hi\"}", headers);
        QCOMPARE(reply.status, 401);
        QVERIFY(reply.isJsonError());
    }

    void myStationsLifecycle_data() { addBackendRows(); }
    void myStationsLifecycle()
    {
        const QString id = QStringLiteral("7b0c3c1e-0000-4000-8000-000000000001");
        const QUrl item = url(u"/api/my-stations/" + id);
        const HttpResult created = TestHttp::sendJson("PUT", item, stationBody(id, QStringLiteral("Mine")), ServerBackends::alice);
        QCOMPARE(created.status, 201);
        // The version is opaque; it is only checked for being present and for changing on update.
        const QString firstVersion = created.object().value(QStringLiteral("version")).toString();
        QVERIFY(!firstVersion.isEmpty());
        QCOMPARE(created.object().value(QStringLiteral("bitrate")).toInt(), 128);

        const HttpResult updated = TestHttp::sendJson("POST", item, stationBody(id, QStringLiteral("Renamed")), ServerBackends::alice);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.object().value(QStringLiteral("name")).toString(), QStringLiteral("Renamed"));
        QVERIFY(updated.object().value(QStringLiteral("version")).toString() != firstVersion);

        const QJsonArray list = TestHttp::get(url(QStringLiteral("/api/my-stations")), ServerBackends::alice).array();
        QCOMPARE(list.size(), 1);
        // The listed record must equal the update's reply exactly.
        QCOMPARE(list.first().toObject(), updated.object());

        // The "session" parameter is the same credential as the bearer header.
        const HttpResult bySession =
            TestHttp::get(url(u"/api/my-stations?session=" + QString::fromLatin1(ServerBackends::alice)));
        QCOMPARE(bySession.array().size(), 1);
        // A signed-in caller's answers are private: no cache on the way may keep them.
        QCOMPARE(bySession.header("Cache-Control"), QByteArray("no-store"));
        QCOMPARE(created.header("Cache-Control"), QByteArray("no-store"));

        // DELETE returns 204 once; the second delete and a later POST give 404, so POST never
        // creates a record.
        QCOMPARE(TestHttp::send("DELETE", item, {}, {{"Authorization", QByteArray("Bearer ") + ServerBackends::alice}}).status, 204);
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/my-stations")), ServerBackends::alice).array().size(), 0);
        QCOMPARE(TestHttp::send("DELETE", item, {}, {{"Authorization", QByteArray("Bearer ") + ServerBackends::alice}}).status, 404);
        QCOMPARE(TestHttp::sendJson("POST", item, stationBody(id, QStringLiteral("Gone")), ServerBackends::alice).status, 404);
    }

    void myStationsIsolation_data() { addBackendRows(); }
    void myStationsIsolation()
    {
        // A different id from the lifecycle test, whose station was deleted, so Alice's list here
        // holds only this record.
        const QString id = QStringLiteral("7b0c3c1e-0000-4000-8000-000000000002");
        const QUrl item = url(u"/api/my-stations/" + id);
        QCOMPARE(TestHttp::sendJson("PUT", item, stationBody(id, QStringLiteral("Alice's")), ServerBackends::alice).status, 201);
        // Bob must have no stations on this backend yet for this count to be 0.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/my-stations")), ServerBackends::bob).array().size(), 0);
        // Bob's update and delete of Alice's record get the same 404 as a missing record.
        QCOMPARE(TestHttp::sendJson("POST", item, stationBody(id, QStringLiteral("Bob's now")), ServerBackends::bob).status, 404);
        QCOMPARE(TestHttp::send("DELETE", item, {}, {{"Authorization", QByteArray("Bearer ") + ServerBackends::bob}}).status, 404);
        // Bob may keep a station with the same id; it is his own record.
        QCOMPARE(TestHttp::sendJson("PUT", item, stationBody(id, QStringLiteral("Bob's")), ServerBackends::bob).status, 201);
        const QJsonArray alices = TestHttp::get(url(QStringLiteral("/api/my-stations")), ServerBackends::alice).array();
        QCOMPARE(alices.size(), 1);
        // Bob's PUT with the same id left Alice's record and name unchanged.
        QCOMPARE(alices.first()[QStringLiteral("name")].toString(), QStringLiteral("Alice's"));
    }

    // A directory station is starred as the directory gave it; its icon and website may be
    // anything, and the star must still work.
    void myStationsDecorativeAddresses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("favicon");
        QTest::addColumn<QString>("homepage");
        QTest::addColumn<QString>("storedFavicon");
        QTest::addColumn<QString>("storedHomepage");
        const QList<std::tuple<const char *, const char *, const char *, const char *, const char *>> cases{
            {"both web addresses", "https://r.invalid/i.png", "http://r.invalid/", "https://r.invalid/i.png",
             "http://r.invalid/"},
            {"both empty", "", "", "", ""},
            {"the text null", "null", "null", "", ""},
            {"icon a path from the site's root", "/static/icon.png", "https://r.invalid/radio/",
             "https://r.invalid/static/icon.png", "https://r.invalid/radio/"},
            {"icon a path, website unusable", "/icon.png", "r.invalid", "", ""},
            {"icon a relative path", "icon.png", "https://r.invalid/", "", "https://r.invalid/"},
            {"other schemes", "data:image/png;base64,AAAA", "javascript:alert(1)", "", ""},
            {"no host", "http://", "https:///x", "", ""},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, favicon, homepage, storedFavicon, storedHomepage] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name)
                        << backend << QString::fromUtf8(favicon) << QString::fromUtf8(homepage)
                        << QString::fromUtf8(storedFavicon) << QString::fromUtf8(storedHomepage);
        }
    }
    void myStationsDecorativeAddresses()
    {
        QFETCH(QString, favicon);
        QFETCH(QString, homepage);
        QFETCH(QString, storedFavicon);
        QFETCH(QString, storedHomepage);
        // A fresh id per row, so rows never collide; the record is deleted at the end.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonObject body = stationBody(id, QStringLiteral("Starred"));
        body.insert(QStringLiteral("favicon"), favicon);
        body.insert(QStringLiteral("homepage"), homepage);
        const QUrl item = url(u"/api/my-stations/" + id);
        const HttpResult created = TestHttp::sendJson("PUT", item, body, ServerBackends::alice);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.object().value(QStringLiteral("favicon")).toString(), storedFavicon);
        QCOMPARE(created.object().value(QStringLiteral("homepage")).toString(), storedHomepage);
        QCOMPARE(TestHttp::send("DELETE", item, {}, {{"Authorization", QByteArray("Bearer ") + ServerBackends::alice}}).status, 204);
    }

    void myStationsValidation_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // 400 for a body that does not parse as an object, 422 for one that parses but has invalid
        // fields.
        const QList<std::tuple<const char *, QByteArray, int>> cases{
            {"malformed JSON", "{\"name\": ", 400},
            {"array instead of object", "[]", 400},
            {"name missing", jsonText("{'url':'http://a.invalid/s'}"), 422},
            {"name blank", jsonText("{'name':'  ','url':'http://a.invalid/s'}"), 422},
            {"name not a string", jsonText("{'name':5,'url':'http://a.invalid/s'}"), 422},
            {"url not http", jsonText("{'name':'x','url':'file:///etc/passwd'}"), 422},
            {"bitrate a text", jsonText("{'name':'x','url':'http://a.invalid/s','bitrate':'128 kbps'}"), 422},
            {"bitrate negative", jsonText("{'name':'x','url':'http://a.invalid/s','bitrate':-1}"), 422},
            {"countrycode too long", jsonText("{'name':'x','url':'http://a.invalid/s','countrycode':'DEU'}"), 422},
            {"body id differs", jsonText("{'stationuuid':'other','name':'x','url':'http://a.invalid/s'}"), 422},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, body, status] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << body << status;
        }
    }
    void myStationsValidation()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult reply = TestHttp::send("PUT", url(QStringLiteral("/api/my-stations/station-x")), body,
                                                {{"Content-Type", "application/json"},
                                                 {"Authorization", QByteArray("Bearer ") + ServerBackends::alice}});
        QCOMPARE(reply.status, status);
        QVERIFY(reply.isJsonError());
    }

    void nowPlaying_data() { addBackendRows(); }
    void nowPlaying()
    {
        const QUrl address = url(QStringLiteral("/api/podcasts/now-playing"));
        // Never reported: an empty record, which a client reads as "no other device".
        const HttpResult never = TestHttp::get(address, ServerBackends::bob);
        QCOMPARE(never.status, 200);
        QCOMPARE(never.object(), QJsonObject());
        // One second of slack on each side keeps the check from failing on clock reads or
        // timestamp rounding.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const HttpResult put = TestHttp::sendJson("PUT", address, nowPlayingBody(QStringLiteral("dev-1"), true),
                                                  ServerBackends::alice);
        QCOMPARE(put.status, 200);
        const HttpResult got = TestHttp::get(address, ServerBackends::alice);
        QCOMPARE(got.status, 200);
        const QJsonObject record = got.object();
        QCOMPARE(record.value(QStringLiteral("device_id")).toString(), QStringLiteral("dev-1"));
        QCOMPARE(record.value(QStringLiteral("is_playing")).toBool(), true);
        QCOMPARE(record.value(QStringLiteral("item"))[QStringLiteral("station")][QStringLiteral("name")].toString(),
                 QStringLiteral("Station"));
        const QString updatedText = record.value(QStringLiteral("updated_at")).toString();
        // The time must be UTC, marked by the trailing "Z".
        QVERIFY2(updatedText.endsWith(u'Z'), qPrintable(updatedText));
        const QDateTime updated = QDateTime::fromString(updatedText, Qt::ISODate);
        QVERIFY(updated.isValid() && updated >= before && updated <= QDateTime::currentDateTimeUtc().addSecs(1));
        // Another user sees nothing of it.
        QCOMPARE(TestHttp::get(address, ServerBackends::bob).object(), QJsonObject());
        // A later report replaces the record.
        QCOMPARE(TestHttp::sendJson("PUT", address, nowPlayingBody(QStringLiteral("dev-2"), false), ServerBackends::alice).status, 200);
        QCOMPARE(TestHttp::get(address, ServerBackends::alice).object().value(QStringLiteral("device_id")).toString(),
                 QStringLiteral("dev-2"));
    }

    void nowPlayingValidation_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("body");
        // All six must give 422: a missing item, type, station or device, a text is_playing, or a
        // fractional position.
        const QList<std::tuple<const char *, QByteArray>> cases{
            {"no item", jsonText("{'position_seconds':0,'is_playing':true,'device_id':'d'}")},
            {"item without type", jsonText("{'item':{},'is_playing':true,'device_id':'d'}")},
            {"radio without station", jsonText("{'item':{'type':'radio'},'is_playing':true,'device_id':'d'}")},
            {"is_playing a text", jsonText("{'item':{'type':'x'},'is_playing':'yes','device_id':'d'}")},
            {"position fractional", jsonText("{'item':{'type':'x'},'position_seconds':1.5,'is_playing':true,'device_id':'d'}")},
            {"no device", jsonText("{'item':{'type':'x'},'is_playing':true}")},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, body] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << body;
        }
    }
    void nowPlayingValidation()
    {
        QFETCH(QByteArray, body);
        const HttpResult reply = TestHttp::send("PUT", url(QStringLiteral("/api/podcasts/now-playing")), body,
                                                {{"Content-Type", "application/json"},
                                                 {"Authorization", QByteArray("Bearer ") + ServerBackends::bob}});
        QCOMPARE(reply.status, 422);
        QVERIFY(reply.isJsonError());
    }

    void feedback_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Every optional field is filled; the signed-in row sends it with Alice's token.
        const QByteArray full = jsonText("{'message':'Great app','contact':'me@example.invalid','appVersion':'1.0.0+1',"
                                "'platform':'linux','deviceInfo':'TargetPlatform.linux'}");
        const QList<std::tuple<const char *, QByteArray, QByteArray, int>> cases{
            {"signed in", ServerBackends::alice, full, 201},
            {"anonymous without contact", {}, jsonText("{'message':'hi','appVersion':'1','platform':'p','deviceInfo':'d'}"), 201},
            {"blank message", {}, jsonText("{'message':'   '}"), 422},
            {"message too long", {}, "{\"message\":\"" + QByteArray(5001, 'x') + "\"}", 422},
            {"contact not a string", {}, jsonText("{'message':'hi','contact':7}"), 422},
            {"malformed JSON", {}, "{message}", 400},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, token, body, status] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << token << body << status;
        }
    }
    void feedback()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token});
        const HttpResult reply = TestHttp::send("POST", url(QStringLiteral("/api/feedback")), body, headers);
        QCOMPARE(reply.status, status);
        // A created feedback returns a non-empty id; every rejection must carry a JSON error body.
        if (status == 201)
            QVERIFY(!reply.object().value(QStringLiteral("id")).toString().isEmpty());
        else
            QVERIFY(reply.isJsonError());
    }
};

QTEST_GUILESS_MAIN(ServerUserApiTest)
#include "server_user_api_test.moc"
