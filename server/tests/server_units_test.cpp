// Pure parts of the server: ICY framing, route matching, log redaction, rate limits, the
// search cache, signed recording addresses and byte ranges.
#include "demo/demo_stream_session.h"
#include "demo/icy_framer.h"
#include "directory/search_cache.h"
#include "directory/station_json_writer.h"
#include "directory/station_record.h"
#include "http/header_values.h"
#include "http/json_input.h"
#include "http/rate_limiter.h"
#include "http/request_log.h"
#include "http/response_writer.h"
#include "http/router.h"
#include "recordings/byte_range.h"
#include "recordings/url_signer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace halcyra::server;

// Fixture with no shared state. Each test builds its own objects, several of them with a clock
// lambda over a local variable, so the test sets the time the object sees.
class ServerUnitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void icyFraming_data()
    {
        QTest::addColumn<int>("metaint");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<QByteArray>("expected");
        // Expected title block. The first byte, 2, is the length in 16-byte units; then come the
        // 17 characters of StreamTitle='Ab'; and 15 zero bytes, 33 bytes in all.
        const QByteArray block = QByteArray(1, char(2)) + "StreamTitle='Ab';" + QByteArray(32 - 17, '\0');
        // Three bytes of audio are fewer than a metaint of 4, so nothing is inserted.
        QTest::newRow("short audio: no block yet") << 4 << QStringLiteral("Ab") << QByteArray("xyz") << QByteArray("xyz");
        // With metaint 2, a block follows every 2 audio bytes. The first carries the title; later
        // ones are a single zero byte, an empty block, because the title has not changed.
        QTest::newRow("title in the first block, then empty blocks")
            << 2 << QStringLiteral("Ab") << QByteArray("aabbcc") << QByteArray("aa" + block + "bb" + QByteArray(1, '\0') + "cc" + QByteArray(1, '\0'));
        // The expected bytes come from metadataBlock itself, so this row checks only where the
        // block goes. Its content is checked in metadataBlockIsPaddedToSixteen.
        const QByteArray quoted = IcyFramer::metadataBlock(QStringLiteral("It's"));
        QTest::newRow("quote cannot end the value")
            << 1 << QStringLiteral("It's") << QByteArray("a") << QByteArray("a" + quoted);
    }
    void icyFraming()
    {
        QFETCH(int, metaint);
        QFETCH(QString, title);
        QFETCH(QByteArray, audio);
        QFETCH(QByteArray, expected);
        IcyFramer framer(metaint);
        framer.setTitle(title);
        QCOMPARE(framer.frame(audio), expected);
    }

    void metadataBlockIsPaddedToSixteen()
    {
        const QByteArray block = IcyFramer::metadataBlock(QStringLiteral("It's"));
        QCOMPARE((block.size() - 1) % 16, 0);
        // The length byte times 16 must equal the rest of the block, so the padding is exact.
        QCOMPARE(int(block.at(0)) * 16, block.size() - 1);
        QVERIFY(!block.contains("It's"));
        // The apostrophe is written as U+2019 in UTF-8, so a quote in the title cannot end the
        // quoted value early.
        QVERIFY(block.contains("StreamTitle='It\xe2\x80\x99s';"));
    }

    void titleChangeGoesIntoTheNextBlock()
    {
        // Each two-byte frame call ends exactly at a metaint boundary. A title set between the
        // calls therefore shows up in the second call's block, after the first.
        IcyFramer framer(2);
        framer.setTitle(QStringLiteral("A"));
        QByteArray out = framer.frame("xx");
        framer.setTitle(QStringLiteral("B"));
        out += framer.frame("yy");
        QVERIFY(out.contains("StreamTitle='A';"));
        QVERIFY(out.contains("StreamTitle='B';"));
        QVERIFY(out.indexOf("'A'") < out.indexOf("'B'"));
    }

    void pausedListenerCostsBoundedMemory()
    {
        // A station of one 1-second track at 16 kB/s, and a listener that reads nothing for an hour.
        DemoStation station{.name = QStringLiteral("t"), .title = QStringLiteral("T"), .tags = {}, .country = {},
                            .countrycode = {}, .language = {}, .codec = QStringLiteral("MP3"), .color = {},
                            .bitrate = 128, .sendsTitles = false,
                            .tracks = {DemoTrack{.title = QStringLiteral("a"), .audio = QByteArray(16000, 'a'), .seconds = 1.0}}};
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        // The small read buffer leaves the server's data queued on its side instead of being
        // pulled into the client.
        client.setReadBufferSize(1); // stops reading almost at once
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QVERIFY(listener.waitForNewConnection(5000));
        QTcpSocket *server = listener.nextPendingConnection();
        QVERIFY(client.waitForConnected(5000));
        qint64 nowMs = 0;
        // The lambda captures nowMs by reference, so changing nowMs moves the session's clock
        // without waiting.
        auto *session = new DemoStreamSession(server, station, false, [&nowMs] { return nowMs; });
        // The clock jumps an hour before the first pump, which would be about 57.6 MB of audio at
        // 16000 bytes per second if it were all queued.
        nowMs = 3600 * 1000;
        session->pump();
        QVERIFY2(server->bytesToWrite() <= DemoStreamSession::maxQueuedBytes,
                 qPrintable(QString::number(server->bytesToWrite())));
        // Once it reads again it gets live audio, not the hour it missed.
        client.setReadBufferSize(0);
        qint64 received = 0;
        QElapsedTimer clock;
        clock.start();
        // The loop stops once both sides are empty, or after 3 seconds of waiting.
        while (clock.elapsed() < 3000 && (server->bytesToWrite() > 0 || client.bytesAvailable() > 0)) {
            server->waitForBytesWritten(50);
            client.waitForReadyRead(50);
            received += client.readAll().size();
        }
        // Two more seconds of clock time should add only about 32000 bytes of live audio.
        nowMs += 2000;
        session->pump();
        server->waitForBytesWritten(1000);
        client.waitForReadyRead(1000);
        received += client.readAll().size();
        // The bound allows the capped queue twice plus three seconds of audio at 16000 bytes per
        // second. Anything close to the missed hour would exceed it by far.
        QVERIFY2(received < 2 * DemoStreamSession::maxQueuedBytes + 3 * 16000, qPrintable(QString::number(received)));
    }

    void routeMatching_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("pathKnown");
        QTest::addColumn<QString>("captured");
        // Segments come from splitting on '/', so "api/radio/tags" becomes three segments, matched
        // against the routes added below.
        QTest::newRow("literal") << QByteArray("GET") << QStringLiteral("api/radio/tags").split(u'/') << true << true << QString();
        // "rock/pop" is appended as one segment, so a capture can hold a slash and is returned
        // whole.
        QTest::newRow("capture with slash inside")
            << QByteArray("GET") << (QStringLiteral("api/radio/stations/bytag").split(u'/') << QStringLiteral("rock/pop")) << true << true << QStringLiteral("rock/pop");
        // A known path with the wrong method finds no handler but keeps pathKnown true. This tells
        // a method mismatch apart from an unknown path.
        QTest::newRow("other method") << QByteArray("POST") << QStringLiteral("api/radio/tags").split(u'/') << false << true << QString();
        // A trailing slash leaves an empty last segment. That segment does not satisfy {tag}, so
        // the path counts as unknown.
        QTest::newRow("empty capture") << QByteArray("GET") << QStringLiteral("api/radio/stations/bytag/").split(u'/') << false << false << QString();
        QTest::newRow("longer path") << QByteArray("GET") << QStringLiteral("api/radio/tags/x").split(u'/') << false << false << QString();
    }
    void routeMatching()
    {
        QFETCH(QByteArray, method);
        QFETCH(QStringList, segments);
        QFETCH(bool, handled);
        QFETCH(bool, pathKnown);
        QFETCH(QString, captured);
        Router router;
        // The handler's behaviour does not matter; only whether match finds one.
        const Handler none = [](const ApiRequest &) -> QCoro::Task<Reply> { co_return Reply::noContent(); };
        router.add("GET", QStringLiteral("/api/radio/tags"), none);
        router.add("GET", QStringLiteral("/api/radio/stations/bytag/{tag}"), none);
        const Router::Match match = router.match(method, segments);
        QCOMPARE(match.handler != nullptr, handled);
        QCOMPARE(match.pathKnown, pathKnown);
        // A missing key yields an empty QString, which matches the QString() of the rows that
        // capture nothing.
        QCOMPARE(match.params.value(QStringLiteral("tag")), captured);
    }

    void integerFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("in range") << QByteArray("{\"bitrate\":128}") << true;
        // 1e300 lies outside qint64 and must be refused rather than wrapped or clamped into the 0
        // to 100000 range.
        QTest::newRow("far above qint64") << QByteArray("{\"bitrate\":1e300}") << false;
        QTest::newRow("far below") << QByteArray("{\"bitrate\":-1e300}") << false;
        QTest::newRow("fraction") << QByteArray("{\"bitrate\":1.5}") << false;
        // A number written as a string is not converted.
        QTest::newRow("text") << QByteArray("{\"bitrate\":\"128\"}") << false;
    }
    void integerFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        bool ok = true;
        try {
            json::optionalInteger(object, QStringLiteral("bitrate"), 0, 100000);
        } catch (const ApiError &error) {
            ok = false;
            // Every refusal must carry status 422.
            QCOMPARE(error.status(), 422);
        }
        QCOMPARE(ok, accepted);
    }

    void textWithNulIsRefused()
    {
        // The QString holds an embedded NUL between "a" and "b", which optionalString must refuse
        // even though the text is short enough.
        const QJsonObject object{{QStringLiteral("name"), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))}};
        QVERIFY_THROWS_EXCEPTION(ApiError, json::optionalString(object, QStringLiteral("name"), 100));
    }

    void catalogueKeepsOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kept");
        // Only http and https survive, with the scheme matched in any case. Any other address
        // becomes empty in all four address fields.
        QTest::newRow("http") << "http://radio.invalid/a" << "http://radio.invalid/a";
        QTest::newRow("https, upper case scheme") << "HTTPS://radio.invalid/a" << "HTTPS://radio.invalid/a";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("no scheme") << "radio.invalid/a" << "";
    }
    void catalogueKeepsOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, kept);
        const auto record = StationRecord::fromDirectoryJson(QJsonObject{{QStringLiteral("stationuuid"), QStringLiteral("x")},
                                                                          {QStringLiteral("url"), address},
                                                                          {QStringLiteral("url_resolved"), address},
                                                                          {QStringLiteral("homepage"), address},
                                                                          {QStringLiteral("favicon"), address}});
        // The record itself is still produced when its addresses are dropped.
        QVERIFY(record);
        QCOMPARE(record->url, kept);
        QCOMPARE(record->urlResolved, kept);
        QCOMPARE(record->homepage, kept);
        QCOMPARE(record->favicon, kept);
    }

    void mediaTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("audio/mpeg") << true;
        // A quoted parameter value and a parameter with no space after the semicolon are both
        // accepted.
        QTest::newRow("with parameters") << QStringLiteral("audio/aac; codecs=\"mp4a.40.2\";rate=44100") << true;
        QTest::newRow("no subtype") << QStringLiteral("audio") << false;
        // A CR LF in a media type would start a new header line, so it is refused.
        QTest::newRow("a line break and a header") << QStringLiteral("audio/x\r\nX-Evil: 1") << false;
        QTest::newRow("a space inside") << QStringLiteral("audio/mp eg") << false;
        QTest::newRow("a parameter without value") << QStringLiteral("audio/mpeg; charset") << false;
        QTest::newRow("not ASCII") << QStringLiteral("audio/mp\u00e9g") << false;
    }
    void mediaTypes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isMediaType(text), valid);
    }

    // Whatever a handler puts into a reply, the head keeps its lines: values that would split
    // it are left out.
    void replyHeadsCannotBeSplit()
    {
        // The bad values sit in the content type, in a header value and in a header name. Each
        // must be left out while the well-formed icy-br header stays.
        Reply reply{.status = 200, .contentType = "audio/x\r\nX-Evil: 1", .body = {}, .headers = {}, .stream = {}};
        reply.headers = {{"icy-name", "Jazz\r\nX-Evil: 2"}, {"X-Evil: 3\r\nX-Name", "v"}, {"icy-br", "128"}};
        const QByteArray head = serializeReplyHead(reply, 11, true);
        QVERIFY2(!head.contains("X-Evil"), head.constData());
        QVERIFY(head.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(head.contains("\r\nicy-br: 128\r\n"));
        // The head still ends with the blank line, so dropping values does not cut it short.
        QVERIFY(head.endsWith("\r\n\r\n"));
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // The parameter name is kept and only its value is replaced. Parameters that are not
        // secret and their order are left as they were.
        QTest::newRow("session") << QStringLiteral("url=a&session=secret") << QStringLiteral("url=a&session=REDACTED");
        QTest::newRow("any case") << QStringLiteral("Session=secret") << QStringLiteral("Session=REDACTED");
        QTest::newRow("access_token") << QStringLiteral("access_token=x&q=jazz") << QStringLiteral("access_token=REDACTED&q=jazz");
        QTest::newRow("nothing secret") << QStringLiteral("limit=5") << QStringLiteral("limit=5");
    }
    void redaction()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(redactedQuery(QUrlQuery(query)), expected);
    }

    void stationJsonIsWhatQJsonWrites_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Smooth Jazz 24");
        QTest::newRow("empty") << QString();
        QTest::newRow("quotes and backslashes") << QStringLiteral(R"(The "Best" \ FM\)");
        QTest::newRow("short escapes") << QStringLiteral("a\bb\fc\nd\re\tf");
        QTest::newRow("other control characters") << QString::fromUtf16(u"\u0001\u001f\u007f end");
        QTest::newRow("non-ASCII") << QStringLiteral("Radio Köln Süd · 東京 · 🎷");
        QTest::newRow("line separators") << QString::fromUtf16(u"a\u2028b\u2029c");
        QTest::newRow("lone surrogates") << QString(QChar(0xd800)) + QStringLiteral("x") + QChar(0xdc00) + QChar(0xd83c);
        QTest::newRow("slash and angle brackets") << QStringLiteral("</script> http://a/b");
    }
    // stationArrayJson must produce byte for byte the compact text QJsonDocument writes for the
    // same records, whatever the strings contain.
    void stationJsonIsWhatQJsonWrites()
    {
        QFETCH(QString, text);
        StationRecord station{.stationuuid = QStringLiteral("id-") + text, .name = text, .url = QStringLiteral("http://a.example/s"),
                              .urlResolved = text, .homepage = text, .favicon = text, .tags = text, .country = text,
                              .countrycode = QStringLiteral("DE"), .language = text, .codec = QStringLiteral("MP3"),
                              .bitrate = 128, .votes = 999999999999999, .clickcount = 0, .description = text};
        StationRecord other = station;
        other.stationuuid = QStringLiteral("other");
        other.bitrate = 0;
        // The empty, one-record and two-record lists cover "[]" and the comma between records.
        for (const QList<StationRecord> &list : {QList<StationRecord>{}, QList<StationRecord>{station},
                                                 QList<StationRecord>{station, other}}) {
            QJsonArray array;
            for (const StationRecord &s : list)
                array.append(s.toJson());
            QCOMPARE(stationArrayJson(list), QJsonDocument(array).toJson(QJsonDocument::Compact));
        }
    }

    void rateLimiterRefillsAtItsRate()
    {
        qint64 now = 0;
        // From the checks below, these arguments give one token per 1000 ms and a burst of 2. The
        // clock is the local now.
        RateLimiter limiter(QStringLiteral("tries"), 60, 2, [&] { return now; });
        const QHostAddress client(QStringLiteral("192.0.2.7"));
        QVERIFY(limiter.tryTake(client));
        QVERIFY(limiter.tryTake(client)); // the burst
        qint64 wait = 0;
        QVERIFY(!limiter.tryTake(client, &wait));
        // After the burst, the wait reported is the 1000 ms until the next token.
        QCOMPARE(wait, 1000);
        now = 999;
        QVERIFY(!limiter.tryTake(client));
        now = 1000;
        QVERIFY(limiter.tryTake(client));
        // At 600000, nearly ten minutes of refill still leaves only two tokens.
        now = 600000; // a long pause refills only up to the burst
        QVERIFY(limiter.tryTake(client));
        QVERIFY(limiter.tryTake(client));
        QVERIFY(!limiter.tryTake(client));
        try {
            limiter.take(client);
            QFAIL("no 429");
        } catch (const ApiError &error) {
            QCOMPARE(error.status(), 429);
            // take turns the refusal into a 429 whose Retry-After is the 1000 ms wait expressed in
            // seconds.
            QCOMPARE(error.headers().value(0), qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        }
        // A rate of 0 lets every request through and keeps no per-client state.
        RateLimiter unlimited(QStringLiteral("tries"), 0, 1, [&] { return now; });
        for (int i = 0; i < 1000; ++i)
            QVERIFY(unlimited.tryTake(client));
        QCOMPARE(unlimited.trackedClients(), 0);
    }

    void rateLimiterClients_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("sameClient");
        QTest::newRow("IPv4 addresses") << "192.0.2.1" << "192.0.2.2" << false;
        // IPv6 clients are keyed by their /64. The eighth group differs here, outside that prefix,
        // so both addresses count as one client.
        QTest::newRow("IPv6 in one /64") << "2001:db8::1" << "2001:db8::ffff:2" << true;
        QTest::newRow("IPv6 in two /64s") << "2001:db8::1" << "2001:db8:0:1::1" << false;
        // ff and fe differ in the fourth group, inside the /64, so these are two clients.
        QTest::newRow("IPv6 apart in bits 57-64") << "2001:db8:0:ff::1" << "2001:db8:0:fe::1" << false;
        // The difference is only in the fifth group, beyond the /64, so both addresses are one
        // client.
        QTest::newRow("IPv6 apart in bits 65-72 only") << "2001:db8::1" << "2001:db8::100:0:0:1" << true;
        // An IPv4-mapped address gets the same key as the plain IPv4 address.
        QTest::newRow("IPv4-mapped IPv6") << "::ffff:192.0.2.1" << "192.0.2.1" << true;
    }
    void rateLimiterClients()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, sameClient);
        QCOMPARE(RateLimiter::clientKey(QHostAddress(a)) == RateLimiter::clientKey(QHostAddress(b)), sameClient);
    }

    void rateLimiterMemoryIsBounded()
    {
        qint64 now = 0;
        RateLimiter limiter(QStringLiteral("tries"), 1, 1, [&] { return now; });
        for (quint32 i = 0; i < RateLimiter::maxClients + 50; ++i)
            QVERIFY(limiter.tryTake(QHostAddress(0x0a000000u + i)));
        QVERIFY(limiter.trackedClients() <= RateLimiter::maxClients);
        // The last address added is still tracked, so its second take in the same instant is
        // refused instead of finding a fresh bucket.
        QVERIFY(!limiter.tryTake(QHostAddress(0x0a000000u + RateLimiter::maxClients + 49))); // the newest are kept
    }
    void searchCacheKeepsAnswersForTheirAgeAndVersion()
    {
        qint64 now = 0;
        // From the checks below, these arguments give a 1000-byte bound and a 5000 ms age limit.
        // Entries are keyed by text, page size and offset, and each carries the catalogue version
        // it was read at.
        SearchCache cache(1000, 5000, [&] { return now; });
        cache.store(QStringLiteral("jazz"), 50, 0, 1, "[1]");
        QCOMPARE(cache.find(QStringLiteral("jazz"), 50, 0), std::optional<QByteArray>("[1]"));
        QVERIFY(!cache.find(QStringLiteral("jazz"), 50, 50)); // another page
        QVERIFY(!cache.find(QStringLiteral("jazz"), 20, 0));  // another page size
        now = 4999;
        QVERIFY(cache.find(QStringLiteral("jazz"), 50, 0));
        now = 5000;
        // An entry expires at exactly 5000 ms after it was stored, not one millisecond later.
        QVERIFY(!cache.find(QStringLiteral("jazz"), 50, 0)); // too old: counts may have changed

        cache.store(QStringLiteral("jazz"), 50, 0, 1, "[1]");
        // Storing with a newer version drops the entries of older versions.
        cache.store(QStringLiteral("rock"), 50, 0, 2, "[2]"); // an import happened in between
        QVERIFY(!cache.find(QStringLiteral("jazz"), 50, 0));
        QVERIFY(cache.find(QStringLiteral("rock"), 50, 0));
        // A late store carrying the older version is ignored, so an answer read before the import
        // cannot come back after it.
        cache.store(QStringLiteral("jazz"), 50, 0, 1, "[old]"); // read before the import, finished after
        QVERIFY(!cache.find(QStringLiteral("jazz"), 50, 0));
    }

    void searchCacheIsBoundedInBytes()
    {
        qint64 now = 0;
        // Each body here is 4 bytes, so a 10-byte cache holds two of them.
        SearchCache cache(10, 5000, [&] { return now; });
        cache.store(QStringLiteral("a"), 1, 0, 1, "aaaa");
        cache.store(QStringLiteral("b"), 1, 0, 1, "bbbb");
        QVERIFY(cache.find(QStringLiteral("a"), 1, 0)); // now the most recently used
        // Storing c needs room for 4 more bytes. b is now the least recently used entry, so it is
        // evicted and a stays.
        cache.store(QStringLiteral("c"), 1, 0, 1, "cccc");
        QVERIFY(cache.bytes() <= 10);
        QVERIFY(cache.find(QStringLiteral("a"), 1, 0));
        QVERIFY(!cache.find(QStringLiteral("b"), 1, 0));
        // A body larger than the whole cache is not stored and evicts nothing.
        cache.store(QStringLiteral("huge"), 1, 0, 1, QByteArray(11, 'x')); // larger than the whole cache
        QVERIFY(!cache.find(QStringLiteral("huge"), 1, 0));
        QVERIFY(cache.find(QStringLiteral("a"), 1, 0));

        SearchCache none(0, 5000, [&] { return now; }); // --search-cache-mib 0
        none.store(QStringLiteral("a"), 1, 0, 1, "a");
        QVERIFY(!none.find(QStringLiteral("a"), 1, 0));
    }

    // One signed address checked as the clock moves past its expiry: valid up to and
    // including that second, refused from the next one on.
    void signedAddressExpires_data()
    {
        QTest::addColumn<qint64>("secondsAfterExpiry");
        QTest::addColumn<bool>("accepted");
        // Minus the lifetime is the moment of signing.
        QTest::newRow("just signed") << -UrlSigner::lifetimeSeconds << true;
        QTest::newRow("a second before") << qint64(-1) << true;
        QTest::newRow("at its expiry") << qint64(0) << true;
        QTest::newRow("a second after") << qint64(1) << false;
        QTest::newRow("a day after") << qint64(24 * 3600) << false;
    }
    void signedAddressExpires()
    {
        QFETCH(qint64, secondsAfterExpiry);
        QFETCH(bool, accepted);
        const UrlSigner signer(QByteArray(32, 'k'));
        const qint64 signedAt = 1'800'000'000;
        const qint64 expires = signedAt + UrlSigner::lifetimeSeconds;
        const QString user = QStringLiteral("user-1");
        const QString recording = QStringLiteral("0b7c5a8e-2f43-4c1d-9a6e-3d2b1f0e4c5a");
        const QByteArray signature = signer.sign(user, recording, expires);
        // verify receives the same expiry that was signed and, as its last argument, the current
        // time, expressed here as an offset from that expiry.
        QCOMPARE(signer.verify(user, recording, expires, signature, expires + secondsAfterExpiry), accepted);
    }

    // Ranges at the end of a file: a start at or past the size cannot be satisfied, whatever
    // the end says; an empty file has no byte to give.
    void byteRangeAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<ByteRange::Kind>("kind");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        using enum ByteRange::Kind;
        // Byte 99 is the last byte of a 100-byte file, so an open range starting there gives just
        // that byte.
        QTest::newRow("from the last byte") << QByteArray("bytes=99-") << 100LL << partial << 99LL << 99LL;
        QTest::newRow("from the size") << QByteArray("bytes=100-") << 100LL << unsatisfiable << 0LL << -1LL;
        QTest::newRow("from past the size") << QByteArray("bytes=101-") << 100LL << unsatisfiable << 0LL << -1LL;
        // An end of 100 is clamped to the last byte, 99.
        QTest::newRow("last byte to the size") << QByteArray("bytes=99-100") << 100LL << partial << 99LL << 99LL;
        QTest::newRow("size to past it") << QByteArray("bytes=100-150") << 100LL << unsatisfiable << 0LL << -1LL;
        QTest::newRow("past the size") << QByteArray("bytes=101-150") << 100LL << unsatisfiable << 0LL << -1LL;
        // Without a header the whole file is sent. For zero bytes that is first 0 and last -1, the
        // same pair an unsatisfiable range reports.
        QTest::newRow("empty file, no range") << QByteArray() << 0LL << whole << 0LL << -1LL;
        QTest::newRow("empty file, from zero") << QByteArray("bytes=0-") << 0LL << unsatisfiable << 0LL << -1LL;
        QTest::newRow("empty file, first byte") << QByteArray("bytes=0-0") << 0LL << unsatisfiable << 0LL << -1LL;
        // A suffix range on an empty file has no byte to give, so it is unsatisfiable as well.
        QTest::newRow("empty file, suffix") << QByteArray("bytes=-5") << 0LL << unsatisfiable << 0LL << -1LL;
    }
    void byteRangeAtTheEnd()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, size);
        QFETCH(ByteRange::Kind, kind);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const ByteRange range = ByteRange::parse(header, size);
        QCOMPARE(range.kind, kind);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }
};

QTEST_GUILESS_MAIN(ServerUnitsTest)
#include "server_units_test.moc"
