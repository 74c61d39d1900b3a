// --directory-upstream: directory calls answered by a radio-browser compatible
// directory (a fake one on loopback), reduced to the app's keys.
#include "server_process.h"
#include "test_http.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTest>

namespace {

// JSON written with single quotes, so that it reads without escapes.
QByteArray jsonText(const char *singleQuoted)
{
    return QByteArray(singleQuoted).replace('\'', '"');
}
} // namespace

class ServerUpstreamTest : public QObject {
    Q_OBJECT

private:
    QHttpServer m_upstream;
    quint16 m_upstreamPort = 0;
    QStringList m_seen; // path?query of every upstream request
    ServerProcess m_server;

    static QJsonObject station(const QString &uuid, const QString &tags)
    {
        return QJsonObject{{QStringLiteral("stationuuid"), uuid}, {QStringLiteral("name"), uuid.toUpper()},
                           {QStringLiteral("url"), QString(QStringLiteral("http://radio.invalid/") + uuid)},
                           {QStringLiteral("tags"), tags}, {QStringLiteral("bitrate"), 128},
                           {QStringLiteral("lastchangetime"), QStringLiteral("2024-01-01 00:00:00")}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_upstream.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            const QString path = request.url().path(QUrl::FullyEncoded);
            const QString query = request.url().query(QUrl::FullyEncoded);
            m_seen << path + (query.isEmpty() ? QString() : u'?' + query);
            QJsonDocument answer;
            if (path == u"/json/stations/bytag/rock%2Fpop" || path == u"/json/stations/search")
                answer = QJsonDocument(QJsonArray{station(QStringLiteral("a"), QStringLiteral("rock")), 17});
            else if (path == u"/json/tags")
                answer = QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("rock")},
                                                              {QStringLiteral("stationcount"), QStringLiteral("17")}}});
            else if (path == u"/json/stations/byuuid/a")
                answer = QJsonDocument(QJsonArray{station(QStringLiteral("a"), QStringLiteral("jazz,rock"))});
            else if (path == u"/json/stations/bytag/jazz")
                answer = QJsonDocument(QJsonArray{station(QStringLiteral("a"), QStringLiteral("jazz")),
                                                  station(QStringLiteral("b"), QStringLiteral("jazz"))});
            else if (path == u"/json/stations/topvote/50") {
                responder.write("not json", "application/json");
                return;
            } else {
                responder.write(QHttpServerResponder::StatusCode::NotFound);
                return;
            }
            responder.write(answer);
        });
        m_upstreamPort = m_upstream.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_upstreamPort != 0);
        QVERIFY(m_server.start({QStringLiteral("--database"),
                                QStringLiteral("sqlite:") + m_server.scratchDir() + QStringLiteral("/db.sqlite"),
                                QStringLiteral("--directory-upstream"),
                                QStringLiteral("http://127.0.0.1:%1/json").arg(m_upstreamPort)}));
    }

    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    void forwards_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("upstreamRequest");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("by tag, encoded slash kept")
            << QStringLiteral("/api/radio/stations/bytag/rock%2Fpop?limit=5&offset=10")
            << QStringLiteral("/json/stations/bytag/rock%2Fpop?limit=5&offset=10&hidebroken=true")
            << QByteArray(jsonText("[{'bitrate':128,'clickcount':0,'codec':'','country':'','countrycode':'','description':'',"
                          "'favicon':'','homepage':'','language':'','name':'A','stationuuid':'a','tags':'rock',"
                          "'url':'http://radio.invalid/a','url_resolved':'','votes':0}]"));
        QTest::newRow("search: q becomes name")
            << QStringLiteral("/api/radio/stations/search?limit=50&offset=0&q=Rock%20FM")
            << QStringLiteral("/json/stations/search?limit=50&offset=0&name=Rock%20FM&hidebroken=true")
            << QByteArray();
        QTest::newRow("tags: counts as numbers")
            << QStringLiteral("/api/radio/tags") << QStringLiteral("/json/tags")
            << QByteArray(jsonText("[{'name':'rock','stationcount':17}]"));
    }
    void forwards()
    {
        QFETCH(QString, path);
        QFETCH(QString, upstreamRequest);
        QFETCH(QByteArray, answer);
        m_seen.clear();
        const HttpResult reply = TestHttp::get(m_server.url(path));
        QCOMPARE(reply.status, 200);
        QCOMPARE(m_seen, QStringList{upstreamRequest});
        if (!answer.isEmpty())
            QCOMPARE(reply.body, answer);
    }

    void similarDropsTheStationItself()
    {
        const HttpResult reply = TestHttp::get(m_server.url(QStringLiteral("/api/radio/stations/a/similar?limit=20&offset=0")));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.array().size(), 1);
        QCOMPARE(reply.array().first()[QStringLiteral("stationuuid")].toString(), QStringLiteral("b"));
    }

    void upstreamFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("malformed reply") << QStringLiteral("/api/radio/stations/topvote/50") << 502;
        QTest::newRow("unknown station") << QStringLiteral("/api/radio/stations/zzz/similar") << 404;
        QTest::newRow("upstream path missing") << QStringLiteral("/api/radio/countries") << 404;
    }
    void upstreamFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const HttpResult reply = TestHttp::get(m_server.url(path));
        QCOMPARE(reply.status, status);
        QVERIFY(reply.isJsonError());
    }
};

QTEST_GUILESS_MAIN(ServerUpstreamTest)
#include "server_upstream_test.moc"
