// Stream discovery against the real server, over a small loopback website:
// direct links, playlists, HLS, <audio> tags, pages without streams, content
// that only claims to be audio, a page too large to read whole, and the guard.
#include "discovery/html_limits.h"
#include "discovery/page_facts.h"
#include "discovery/playlist.h"
#include "feed_site.h"
#include "server_backends.h"
#include "test_http.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace halcyra::server;

namespace {

QJsonObject discoverBody(const QString &url)
{
    return QJsonObject{{QStringLiteral("url"), url}};
}

} // namespace

class ServerDiscoveryTest : public QObject {
    Q_OBJECT

private:
    FeedSite m_site;
    ServerBackends m_backends;

    HttpResult discover(const QString &website, const QByteArray &token = ServerBackends::alice)
    {
        return TestHttp::sendJson("POST", m_backends.server(QStringLiteral("sqlite")).url(QStringLiteral("/api/radio/discover-stream")),
                                  discoverBody(website), token);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_site.start());
        QVERIFY2(m_backends.start({}, {QStringLiteral("--allow-loopback-fetch")}), qPrintable(m_backends.error()));
    }
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void sites_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("streams"); // "path TYPE bitrate"
        QTest::addColumn<QString>("name");
        QTest::newRow("direct link") << "direct_link.html" << QStringList{QStringLiteral("/stream.mp3 MP3 128")}
                                     << "Direct FM";
        QTest::newRow(".pls playlist") << "pls_link.html"
                                       << QStringList{QStringLiteral("/stream.aac AAC 64"), QStringLiteral("/stream.mp3 MP3 128")}
                                       << "Playlist Radio";
        QTest::newRow(".m3u8") << "hls_link.html" << QStringList{QStringLiteral("/sites/live.m3u8 HLS 0")} << "Segmented";
        QTest::newRow("JSON-LD and <audio> tag, in page order") << "audio_tag.html"
                                                 << QStringList{QStringLiteral("/stream.mp3 MP3 128"), QStringLiteral("/stream.aac AAC 64")}
                                                 << "Tag Radio";
        QTest::newRow("no stream") << "no_stream.html" << QStringList() << "Just a blog";
        QTest::newRow("audio content type over HTML") << "fake_audio.html" << QStringList() << "Fake";
        QTest::newRow("50 MB page is cut off") << "huge.html" << QStringList{QStringLiteral("/stream.mp3 MP3 128")} << "Huge";
        QTest::newRow("2 MiB of nested <div>") << "nested.html" << QStringList{QStringLiteral("/stream.mp3 MP3 128")} << "Nested";
    }
    void sites()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, streams);
        QFETCH(QString, name);
        const HttpResult reply = discover(m_site.root() + QStringLiteral("/sites/") + page);
        QCOMPARE(reply.status, 200);
        QStringList found;
        for (const QJsonValue &value : reply.object().value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            QVERIFY(stream.value(QStringLiteral("bitrate")).isDouble());
            const QString url = stream.value(QStringLiteral("url")).toString();
            QVERIFY2(url.startsWith(m_site.root()), qPrintable(url)); // absolute
            found << url.mid(m_site.root().size()) + u' ' + stream.value(QStringLiteral("type")).toString() + u' '
                    + QString::number(stream.value(QStringLiteral("bitrate")).toInt());
        }
        QCOMPARE(found, streams);
        QCOMPARE(reply.object().value(QStringLiteral("metadata")).toObject().value(QStringLiteral("name")).toString(), name);
    }

    void metadataAndInput()
    {
        // No scheme typed: http is assumed. The favicon comes back absolute.
        const QString withoutScheme = m_site.root().mid(7) + QStringLiteral("/sites/direct_link.html");
        const HttpResult reply = discover(withoutScheme);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.object().value(QStringLiteral("metadata")).toObject().value(QStringLiteral("favicon")).toString(),
                 m_site.root() + QStringLiteral("/sites/favicon.png"));
        QCOMPARE(discover(m_site.root() + QStringLiteral("/sites/direct_link.html"), {}).status, 401);
        QCOMPARE(discover(QStringLiteral("ftp://example.org/")).status, 422);
        QCOMPARE(discover(m_site.root() + QStringLiteral("/sites/missing.html")).status, 422);
        // The stream address itself works too.
        const QJsonArray direct = discover(m_site.root() + QStringLiteral("/stream.mp3")).object().value(QStringLiteral("streams")).toArray();
        QCOMPARE(direct.size(), 1);
    }

    void redirectToInternalAddressRefused()
    {
        const HttpResult reply = discover(m_site.base() + QStringLiteral("/redirect-internal"));
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.object().value(QStringLiteral("error")).toString(), QStringLiteral("site_unavailable"));
    }

    // The deeply nested page is read off the event loop, within the parser's limits: the service
    // answers others meanwhile, and this request within its time.
    void nestedPageLeavesTheServiceAnswering()
    {
        const ServerProcess &server = m_backends.server(QStringLiteral("sqlite"));
        QNetworkAccessManager network;
        QNetworkRequest request(server.url(QStringLiteral("/api/radio/discover-stream")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", QByteArray("Bearer ") + ServerBackends::alice);
        const QByteArray body = QJsonDocument(discoverBody(m_site.root() + QStringLiteral("/sites/nested.html"))).toJson();
        std::unique_ptr<QNetworkReply> discovering(network.post(request, body));
        QTRY_VERIFY_WITH_TIMEOUT(m_site.requestsFor(QStringLiteral("nested.html")) > 0, 10000);
        QCOMPARE(TestHttp::get(server.url(QStringLiteral("/api/radio/tags"))).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(discovering->isFinished(), 15000);
        QCOMPARE(discovering->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    void htmlLimits_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<int>("kept"); // bytes; -1: all
        const auto times = [](const QByteArray &text, int count) { return text.repeated(count); };
        QTest::newRow("an ordinary page") << QByteArray("<html><head><title>a<b></title></head><body><p>x<p>y<br><img src=x></body></html>") << -1;
        QTest::newRow("nested <div> cut at the depth") << times("<div>", 30) << 5 * 10;
        QTest::newRow("closed <div> do not nest") << times("<div></div>", 30) << -1;
        QTest::newRow("unclosed <p> and <li> do not nest") << times("<p>x<li>y", 30) << -1;
        QTest::newRow("an end tag past a formatting element closes nothing") << times("<div><b></div>", 30) << 14 * 5;
        QTest::newRow("a quote that opens no value hides nothing") << "<p \">" + times("<div>", 30) << 5 + 5 * 10;
        QTest::newRow("\"/>\" closes nothing outside <svg>") << times("<div/>", 30) << 6 * 10;
        QTest::newRow("\"/>\" closes inside <svg>") << "<svg>" + times("<path/>", 30) + "</svg>" << -1;
        QTest::newRow("\"<!-->\" ends its comment at once") << "<!-->" + times("<div>", 30) << 5 + 5 * 10;
        QTest::newRow("tags in a script still count") << "<script>" + times("<div>", 200) << 0;
        QTest::newRow("too many elements") << times("<br>", 200) << 4 * 100;
    }
    void htmlLimits()
    {
        QFETCH(QByteArray, html);
        QFETCH(int, kept);
        const QByteArray bounded = withinHtmlLimits(html, HtmlLimits{.maxElements = 100, .maxDepth = 10});
        QCOMPARE(bounded.size(), kept < 0 ? html.size() : kept);
        QVERIFY(html.startsWith(bounded));
    }

    void pageFacts()
    {
        const QByteArray html = "<html><head><base href=\"https://radio.example/app/\"><title> A  Station </title>"
                                 "<link rel=\"icon\" href=\"../img/i.png\"><meta property=\"og:audio\" content=\"/og.mp3\"></head>"
                                 "<body><a href=\"hi.pls\">x</a><a href=\"page.html\">y</a><a href=\"javascript:alert(1)\">z</a>"
                                 "<video><source src=\"v.aac\"></video><audio src=\"hi.pls\"></audio>";
        const PageFacts facts = readPage(html, QUrl(QStringLiteral("https://radio.example/index.html")));
        QCOMPARE(facts.name, QStringLiteral("A Station"));
        QCOMPARE(facts.favicon, QUrl(QStringLiteral("https://radio.example/img/i.png")));
        QCOMPARE(facts.candidates, (QList<QUrl>{QUrl(QStringLiteral("https://radio.example/og.mp3")),
                                                QUrl(QStringLiteral("https://radio.example/app/hi.pls")),
                                                QUrl(QStringLiteral("https://radio.example/app/v.aac"))}));
        QCOMPARE(readPage(QByteArray("\x00\xff<<<>>", 7), QUrl(QStringLiteral("https://x.example/"))).candidates.size(), 0);
    }

    void playlists()
    {
        const QUrl at(QStringLiteral("https://radio.example/list/station.m3u"));
        QCOMPARE(playlistKind("audio/x-mpegurl", "#EXTM3U\nhttp://a.example/s\n", at), PlaylistKind::m3u);
        QCOMPARE(playlistEntries(PlaylistKind::m3u, "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a.example/s\n\nrel.mp3\nfile:///etc/passwd\n", at),
                 (QList<QUrl>{QUrl(QStringLiteral("http://a.example/s")), QUrl(QStringLiteral("https://radio.example/list/rel.mp3"))}));
        QCOMPARE(playlistKind({}, "[playlist]\nFile1=http://b.example/1\n", at), PlaylistKind::pls);
        QCOMPARE(playlistEntries(PlaylistKind::pls, "[playlist]\nFile1=http://b.example/1\nTitle1=x\nfile2 = http://b.example/2\n", at),
                 (QList<QUrl>{QUrl(QStringLiteral("http://b.example/1")), QUrl(QStringLiteral("http://b.example/2"))}));
        QCOMPARE(playlistKind({}, "#EXTM3U\n#EXT-X-TARGETDURATION:6\n", at), PlaylistKind::hls);
        QCOMPARE(playlistKind("text/html", "<html>", at.resolved(QUrl(QStringLiteral("/x.html")))), PlaylistKind::none);
    }
};

QTEST_GUILESS_MAIN(ServerDiscoveryTest)
#include "server_discovery_test.moc"
