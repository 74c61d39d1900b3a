// The relay: a station passed through the service byte for byte, with the address guard
// in front of it and its own limits. Upstreams are the server's demo stations and a fake
// station in this process (redirects, playlists, a fast endless stream).
#include "fake_identity_provider.h"
#include "fake_station.h"
#include "live_radio_support.h"
#include "server_process.h"
#include "test_http.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace {

// Runs the relay endpoint end to end against a real server process, a fake identity provider and
// an in-process fake station whose stream bytes follow a known pattern. Two servers run side by
// side: m_server accepts loopback upstreams so it can reach its own demo stations and the fake
// station, while m_guarded keeps the default guard and is only used to check refusals. A listener
// is either a QNetworkAccessManager reply whose body is gathered on readyRead (openStream) or a
// raw socket the test reads by hand (rawRelay). The fake station's open-stream count and request
// heads are shared by all tests, so most tests wait for that count to fall back to zero before
// they end.
constexpr const char *alice = "token-alice";
constexpr const char *bob = "token-bob";

// An open GET whose body is collected as it arrives.
struct OpenStream {
    // Owned here, so destroying the OpenStream destroys the reply; the reply is also the
    // connection's context object, so the readyRead lambda cannot fire after that.
    std::unique_ptr<QNetworkReply> reply;
    QByteArray body;
};

// withTitles adds the Icy-MetaData request header; the bearer goes into an Authorization header
// only when non-empty, so a token can be sent either in the relay URL or as a header.
std::unique_ptr<OpenStream> openStream(QNetworkAccessManager &network, const QUrl &url, bool withTitles,
                                       const QByteArray &bearer = {})
{
    QNetworkRequest request(url);
    if (withTitles)
        request.setRawHeader("Icy-MetaData", "1");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    auto stream = std::make_unique<OpenStream>();
    stream->reply.reset(network.get(request));
    // The OpenStream lives on the heap and keeps its address when the unique_ptr is returned, so
    // the pointer the lambda captures stays valid.
    OpenStream *raw = stream.get();
    QObject::connect(raw->reply.get(), &QNetworkReply::readyRead, raw->reply.get(),
                     [raw] { raw->body += raw->reply->readAll(); });
    return stream;
}

// A relay request on a raw socket, so that the test decides when (and whether) it reads.
std::unique_ptr<QTcpSocket> rawRelay(const QString &serverBase, const QUrl &station, const QByteArray &token)
{
    // Always connects to loopback on the relay URL's port, whatever host the URL names, and gives
    // up with nullptr after 5 seconds; nothing is ever read here.
    const QUrl relay = LiveRadio::relayUrl(serverBase, station, token);
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(relay.port()));
    if (!socket->waitForConnected(5000))
        return nullptr;
    // Path and query are kept fully encoded so the station URL inside the query reaches the server
    // as it was encoded; the request sends no Icy-MetaData header.
    socket->write("GET " + relay.path(QUrl::FullyEncoded).toUtf8() + '?' + relay.query(QUrl::FullyEncoded).toUtf8()
                  + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return socket;
}

} // namespace

class ServerRelayTest : public QObject {
    Q_OBJECT

private:
    FakeIdentityProvider m_idp;
    FakeStation m_station;
    ServerProcess m_server;  // loopback stations allowed, as in tests and local runs
    ServerProcess m_guarded; // the default: public addresses only

    // Both servers share the identity provider and these limits but each uses its own data
    // directory; the cap of 2 relays per user is what relaysPerUserAreLimited runs into.
    QStringList commonArguments(ServerProcess &server) const
    {
        return {QStringLiteral("--idp"), m_idp.issuer(), QStringLiteral("--data-dir"), server.dataDir(),
                QStringLiteral("--token-checks-per-minute"), QStringLiteral("0"), QStringLiteral("--max-relays-per-user"),
                QStringLiteral("2")};
    }

    // Demo stations always come from m_server, because the guarded server would refuse a loopback
    // address.
    QUrl demo(const QString &name) const { return m_server.url(QStringLiteral("/demo/") + name); }

private Q_SLOTS:
    void initTestCase()
    {
        m_idp.addToken(QString::fromLatin1(alice), {QStringLiteral("sub-alice"), QStringLiteral("alice")});
        m_idp.addToken(QString::fromLatin1(bob), {QStringLiteral("sub-bob"), QStringLiteral("bob")});
        QVERIFY(m_idp.start());
        QVERIFY(m_station.start());
        // Only m_server gets --allow-loopback-fetch; every token is registered before either
        // server starts.
        QVERIFY(m_server.start(commonArguments(m_server) + QStringList{QStringLiteral("--allow-loopback-fetch")}));
        QVERIFY(m_guarded.start(commonArguments(m_guarded)));
    }

    void cleanupTestCase()
    {
        // On failure, the last 4000 characters of the server log are printed.
        QVERIFY2(m_server.stop(), qPrintable(m_server.log().right(4000)));
        QVERIFY2(m_guarded.stop(), qPrintable(m_guarded.log().right(4000)));
    }

    // The relay gives exactly what a listener of the station itself gets at the same moment,
    // ICY metadata blocks (the titles) included when asked for, and the icy-* headers.
    void passesTheStationByteForByte_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("withTitles");
        QTest::newRow("MP3 with titles") << QStringLiteral("lofi") << true;
        QTest::newRow("MP3 without titles") << QStringLiteral("talk") << false;
        QTest::newRow("AAC with titles") << QStringLiteral("jazz") << true;
        QTest::newRow("Ogg") << QStringLiteral("classical") << false;
    }
    void passesTheStationByteForByte()
    {
        QFETCH(QString, station);
        QFETCH(bool, withTitles);
        // 24576 bytes is three times the 8192-byte interval, so the compared window reaches beyond
        // the first metadata block when titles are requested.
        constexpr qsizetype compared = 24 * 1024; // past the first metadata block (every 8192 bytes)
        // Both listeners join at the start of the track on air; at a track change between the two
        // requests they start on different tracks, so a later attempt is taken.
        bool same = false;
        QByteArray direct, relayed, metaint;
        // At most three attempts; each uses a fresh manager, and both replies are destroyed at the
        // end of the iteration, before the manager is.
        for (int attempt = 0; attempt < 3 && !same; ++attempt) {
            QNetworkAccessManager network;
            const auto own = openStream(network, demo(station), withTitles);
            const auto relay = openStream(network, LiveRadio::relayUrl(m_server.baseUrl(), demo(station), alice), withTitles);
            // Headers are compared only once both bodies hold the full window, so both responses
            // have certainly arrived.
            QVERIFY(QTest::qWaitFor([&] { return own->body.size() >= compared && relay->body.size() >= compared; }, 15000));
            QCOMPARE(relay->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QCOMPARE(relay->reply->rawHeader("Content-Type"), own->reply->rawHeader("Content-Type"));
            QCOMPARE(relay->reply->rawHeader("icy-name"), own->reply->rawHeader("icy-name"));
            metaint = relay->reply->rawHeader("icy-metaint");
            QCOMPARE(metaint, own->reply->rawHeader("icy-metaint"));
            direct = own->body.first(compared);
            relayed = relay->body.first(compared);
            same = direct == relayed;
        }
        QVERIFY(same);
        // The Ogg row never carries metadata, so only the lofi and jazz rows expect icy-metaint
        // and a StreamTitle in the relayed bytes.
        QCOMPARE(!metaint.isEmpty(), withTitles && station != u"classical");
        QCOMPARE(relayed.contains("StreamTitle='"), withTitles && station != u"classical");
    }

    void takesTheTokenAsSessionOrBearer()
    {
        QNetworkAccessManager network;
        // No token in the URL; bob is sent only as a bearer header.
        const auto bearer = openStream(network, LiveRadio::relayUrl(m_server.baseUrl(), demo(QStringLiteral("talk"))), false, bob);
        QVERIFY(QTest::qWaitFor([&] { return bearer->body.size() > 1000; }, 10000));
        QCOMPARE(bearer->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Aborted here so bob's open relay does not count against the per-user limit in later
        // tests.
        bearer->reply->abort();
        const HttpResult none = TestHttp::get(LiveRadio::relayUrl(m_server.baseUrl(), demo(QStringLiteral("talk"))));
        QCOMPARE(none.status, 401);
        const HttpResult wrong = TestHttp::get(LiveRadio::relayUrl(m_server.baseUrl(), demo(QStringLiteral("talk")), "nope"));
        QCOMPARE(wrong.status, 401);
        // Tokens reach the server in relay URLs, yet the log must never contain one.
        QVERIFY(!m_server.log().contains(QLatin1String(alice)));
    }

    void followsRedirectsAndPlaylists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("redirect") << QStringLiteral("/moved");
        QTest::newRow("pls") << QStringLiteral("/list.pls");
        QTest::newRow("m3u naming a redirect") << QStringLiteral("/list.m3u");
    }
    // Each path on the fake station leads through a redirect or a playlist entry to /stream.
    void followsRedirectsAndPlaylists()
    {
        QFETCH(QString, path);
        QNetworkAccessManager network;
        const auto relay = openStream(network, LiveRadio::relayUrl(m_server.baseUrl(), m_station.url(path), alice), true);
        QVERIFY(QTest::qWaitFor([&] { return relay->body.size() >= 1000; }, 10000));
        QCOMPARE(relay->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(relay->reply->rawHeader("Content-Type"), QByteArray("audio/mpeg"));
        // The fake station sends byte i as i*7, so byte 1 is 7 only if the relay passes the stream
        // from its first byte.
        QCOMPARE(relay->body.at(1), char(7)); // the fake station's pattern
        // The last head the station saw is the final hop after redirects and playlists, so this
        // checks which URL the relay actually opened.
        const QByteArray lastHead = m_station.requestHeads().last();
        QVERIFY(lastHead.startsWith("GET /stream HTTP/1.1"));
        QVERIFY(lastHead.contains("Icy-MetaData: 1")); // the listener's wish goes on to the station
        relay->reply->abort();
        // Waiting for zero open streams keeps the station's count right for the next test.
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 0; }, 10000));
    }

    // A station that sends ICY metadata although nobody asked: the relay gives plain audio.
    void metadataSentUnaskedIsRemoved()
    {
        QNetworkAccessManager network;
        const auto relay = openStream(network, LiveRadio::relayUrl(m_server.baseUrl(), m_station.url(QStringLiteral("/always-icy")), alice), false);
        // Five intervals means several metadata blocks lay in the way; every byte still matching
        // i*7 proves the relay cut them out and joined the audio without gaps.
        QVERIFY(QTest::qWaitFor([&] { return relay->body.size() >= 5 * FakeStation::alwaysIcyMetaint; }, 10000));
        QVERIFY(relay->reply->rawHeader("icy-metaint").isEmpty());
        for (qsizetype i = 0; i < relay->body.size(); ++i)
            QCOMPARE(relay->body.at(i), static_cast<char>(i * 7));
        relay->reply->abort();
        // Asked for, it comes through as the station sends it.
        const auto titled = openStream(network, LiveRadio::relayUrl(m_server.baseUrl(), m_station.url(QStringLiteral("/always-icy")), alice), true);
        QVERIFY(QTest::qWaitFor([&] { return titled->body.size() >= 2 * FakeStation::alwaysIcyMetaint; }, 10000));
        QCOMPARE(titled->reply->rawHeader("icy-metaint"), QByteArray::number(FakeStation::alwaysIcyMetaint));
        // At offset metaint comes the length byte 1, meaning 16 bytes of metadata, then the
        // 16-character title text: 17 bytes in all.
        QCOMPARE(titled->body.mid(FakeStation::alwaysIcyMetaint, 17), QByteArray("\x01StreamTitle='x';"));
        titled->reply->abort();
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 0; }, 10000));
    }

    void closesTheStationWhenTheListenerLeaves()
    {
        // A raw socket sends no Icy-MetaData header, which the check on the station's request head
        // below relies on.
        const auto socket = rawRelay(m_server.baseUrl(), m_station.url(QStringLiteral("/stream")), alice);
        QVERIFY(socket);
        QVERIFY(QTest::qWaitFor([&] { return socket->bytesAvailable() > 1000; }, 10000));
        QCOMPARE(m_station.openStreams(), 1);
        QVERIFY(!m_station.requestHeads().last().contains("Icy-MetaData")); // not asked, not passed on
        // Dropping the client connection must make the service close its upstream, which the
        // station sees as zero open streams.
        socket->abort();
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 0; }, 10000));
    }

    // A listener that stops reading holds the station back: the service stops reading it too,
    // so only socket buffers fill, and the stream goes on when the listener reads again.
    void slowListenerHoldsTheStationBack()
    {
        const auto socket = rawRelay(m_server.baseUrl(), m_station.url(QStringLiteral("/stream")), alice);
        QVERIFY(socket);
        // With a 4096-byte read buffer the socket stops taking data from the kernel, so the
        // pressure reaches the service.
        socket->setReadBufferSize(4096); // this client's own buffer stays small
        QVERIFY(QTest::qWaitFor([&] { return m_station.streamedBytes() > 0; }, 10000));
        qint64 seen = -1;
        QElapsedTimer steady;
        // The timer restarts every time the station's byte count moves, so this returns true only
        // after 1.5 seconds without progress, within 30 seconds.
        const bool stalled = QTest::qWaitFor([&] {
            if (m_station.streamedBytes() != seen) {
                seen = m_station.streamedBytes();
                steady.start();
            }
            return steady.elapsed() > 1500;
        }, 30000);
        QVERIFY2(stalled, qPrintable(QString::number(m_station.streamedBytes())));
        // The stall must come before 64 MiB, that is, from full buffers rather than from the
        // service reading the station on without limit.
        QVERIFY2(seen < 64LL * 1024 * 1024, qPrintable(QString::number(seen))); // kernel buffers, not the whole stream
        // A buffer size of 0 is unlimited in Qt; reading everything must then let the station send
        // more than 1 MiB beyond the stalled count.
        socket->setReadBufferSize(0);
        QVERIFY(QTest::qWaitFor([&] {
            socket->readAll();
            return m_station.streamedBytes() > seen + 1024 * 1024;
        }, 30000));
        socket->abort();
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 0; }, 10000));
    }

    void refusesStationsItCannotRelay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("redirect to a private address") << QStringLiteral("/to-private") << 403 << QStringLiteral("address_refused");
        QTest::newRow("HLS station") << QStringLiteral("/live.m3u8") << 422 << QStringLiteral("unsupported_stream");
        QTest::newRow("404") << QStringLiteral("/nothing") << 502 << QStringLiteral("station_unreachable");
    }
    void refusesStationsItCannotRelay()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Each data row names the expected status and the error code in the JSON body.
        const HttpResult reply = TestHttp::get(LiveRadio::relayUrl(m_server.baseUrl(), m_station.url(path), alice));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.object().value(QStringLiteral("error")).toString(), code);
        // Port 1 on loopback is checked in every row: a refused connection must also give 502.
        const HttpResult closedPort = TestHttp::get(
            LiveRadio::relayUrl(m_server.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/stream")), alice));
        QCOMPARE(closedPort.status, 502);
        // A relay request naming no station at all is rejected with 400.
        QCOMPARE(TestHttp::get(m_server.url(QStringLiteral("/api/radio/relay?session=") + QLatin1String(alice))).status, 400);
    }

    // Without --allow-loopback-fetch neither the relay nor a mirror reaches anything but public
    // addresses, after name resolution, in any spelling.
    void guardRefusesAddresses_data()
    {
        QTest::addColumn<QString>("address");
        // The loopback rows point at the guarded server's own port, where something is listening,
        // so a 403 comes from the guard and not from a failed connection.
        const QString port = QString::number(m_guarded.url({}).port());
        QTest::newRow("loopback") << QStringLiteral("http://127.0.0.1:%1/demo/lofi").arg(port);
        QTest::newRow("loopback by name") << QStringLiteral("http://localhost:%1/demo/lofi").arg(port);
        QTest::newRow("loopback, other 127/8") << QStringLiteral("http://127.1.2.3/");
        QTest::newRow("loopback IPv6") << QStringLiteral("http://[::1]:%1/demo/lofi").arg(port);
        QTest::newRow("IPv4-mapped loopback") << QStringLiteral("http://[::ffff:127.0.0.1]:%1/").arg(port);
        QTest::newRow("loopback as a number") << QStringLiteral("http://2130706433/");
        QTest::newRow("private 10/8") << QStringLiteral("http://10.0.0.1/stream");
        QTest::newRow("private 172.16/12") << QStringLiteral("http://172.16.5.4/stream");
        QTest::newRow("private 192.168/16") << QStringLiteral("http://192.168.1.1/stream");
        QTest::newRow("carrier-grade NAT") << QStringLiteral("http://100.64.0.1/");
        QTest::newRow("link-local metadata service") << QStringLiteral("http://169.254.169.254/latest/meta-data/");
        QTest::newRow("link-local IPv6") << QStringLiteral("http://[fe80::1]/");
        QTest::newRow("unique local IPv6") << QStringLiteral("http://[fd00::1]/");
        QTest::newRow("multicast") << QStringLiteral("http://224.0.0.1/");
        QTest::newRow("multicast IPv6") << QStringLiteral("http://[ff02::1]/");
        QTest::newRow("unspecified") << QStringLiteral("http://0.0.0.0:%1/").arg(port);
        QTest::newRow("unspecified IPv6") << QStringLiteral("http://[::]/");
        QTest::newRow("broadcast") << QStringLiteral("http://255.255.255.255/");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/");
        QTest::newRow("user info") << QStringLiteral("http://user:pw@127.0.0.1/");
    }
    void guardRefusesAddresses()
    {
        QFETCH(QString, address);
        // Relay and HLS mirror start must both refuse with the same status and code.
        const HttpResult relay = TestHttp::get(LiveRadio::relayUrl(m_guarded.baseUrl(), QUrl(address), alice));
        QCOMPARE(relay.status, 403);
        QCOMPARE(relay.object().value(QStringLiteral("error")).toString(), QStringLiteral("address_refused"));
        const HttpResult mirror = TestHttp::sendJson("POST", m_guarded.url(QStringLiteral("/api/radio/hls/start")),
                                                     QJsonObject{{QStringLiteral("url"), address}}, alice);
        QCOMPARE(mirror.status, 403);
        QCOMPARE(mirror.object().value(QStringLiteral("error")).toString(), QStringLiteral("address_refused"));
        // A refused mirror must not have started any ffmpeg child of the server.
        QVERIFY(LiveRadio::ffmpegChildren(m_guarded.pid()).isEmpty());
    }

    void relaysPerUserAreLimited()
    {
        const QUrl stream = m_station.url(QStringLiteral("/stream"));
        // Two relays for alice reach the cap of 2 set in commonArguments.
        auto first = rawRelay(m_server.baseUrl(), stream, alice);
        auto second = rawRelay(m_server.baseUrl(), stream, alice);
        QVERIFY(first && second);
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 2; }, 10000));
        // A third one for the same user gets 429 with too_many_relays.
        const HttpResult third = TestHttp::get(LiveRadio::relayUrl(m_server.baseUrl(), stream, alice));
        QCOMPARE(third.status, 429);
        QCOMPARE(third.object().value(QStringLiteral("error")).toString(), QStringLiteral("too_many_relays"));
        // The limit counts per user, so bob still gets a relay while alice is at the cap.
        auto others = rawRelay(m_server.baseUrl(), stream, bob);
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 3; }, 10000));
        first->abort();
        // The slot comes back once the service has seen the listener go.
        // (Read with the event loop running: the fake station lives in this process.)
        std::unique_ptr<QTcpSocket> again;
        // The service notices the aborted listener only later, so each try opens a new socket and
        // waits up to 5 seconds for a 12-byte status line; anything other than a 200 status is
        // dropped and retried within 15 seconds.
        QVERIFY2(QTest::qWaitFor([&] {
            again = rawRelay(m_server.baseUrl(), stream, alice);
            const bool answered = again && QTest::qWaitFor([&] { return again->bytesAvailable() >= 12; }, 5000);
            if (answered && again->peek(12) == "HTTP/1.1 200")
                return true;
            again.reset();
            return false;
        }, 15000), qPrintable(m_server.log().right(3000)));
        // All remaining relays are closed and the station must see zero open streams before the
        // test ends.
        second->abort();
        others->abort();
        again->abort();
        QVERIFY(QTest::qWaitFor([&] { return m_station.openStreams() == 0; }, 10000));
    }
};

// QTEST_GUILESS_MAIN gives a QCoreApplication event loop, which the in-process fake station and
// identity provider need to serve requests while the tests wait.
QTEST_GUILESS_MAIN(ServerRelayTest)
#include "server_relay_test.moc"
