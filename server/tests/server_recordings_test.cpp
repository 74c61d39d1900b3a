// Recordings against the real server on SQLite and PostgreSQL: upload (streamed
// multipart), list, describe, delete, byte ranges, signed addresses, crop and
// waveform, bad uploads, and users kept apart.
#include "multipart_body.h"
#include "recordings/url_signer.h"
#include "raw_http.h"
#include "server_backends.h"
#include "test_http.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Local times with milliseconds and no zone, six seconds apart like the tone; the server has to
// return them exactly as sent.
const QString startedAt = QStringLiteral("2026-12-14T09:05:07.123");
const QString endedAt = QStringLiteral("2026-12-14T09:05:13.123");

// Metadata part of an upload. The id must equal the id in the address (badUploads checks it),
// filePath never comes back in a reply, and the fileSize of 0 is replaced by the real byte count,
// as lifecycle checks.
QJsonObject metadata(const QString &id)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("filePath"), QStringLiteral("/home/me/Music/jazz_fm_so_what_1700000000000.mp3")},
                       {QStringLiteral("stationName"), QStringLiteral("Jazz FM")},
                       {QStringLiteral("stationuuid"), QStringLiteral("st-jazz")},
                       {QStringLiteral("trackTitle"), QStringLiteral("stream")},
                       {QStringLiteral("description"), QString()},
                       {QStringLiteral("tags"), QJsonArray()},
                       {QStringLiteral("codec"), QStringLiteral("MP3")},
                       {QStringLiteral("streamContentType"), QStringLiteral("audio/mpeg")},
                       {QStringLiteral("bitrate"), 64},
                       {QStringLiteral("startedAt"), startedAt},
                       {QStringLiteral("endedAt"), endedAt},
                       {QStringLiteral("fileSize"), 0}};
}

// Appends the bearer token to any extra headers; the list is taken by value, so the caller's list
// is not changed.
Headers auth(const QByteArray &token, Headers more = {})
{
    more.append({"Authorization", "Bearer " + token});
    return more;
}

// One row per backend under the "backend" column that server() reads with QFETCH.
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : ServerBackends::names())
        QTest::newRow(qPrintable(backend)) << backend;
}

// A UUID without braces, the form an address id must have; "not-a-uuid" is refused with 400 in
// badUploads.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Seconds between two zone-less ISO times with milliseconds; both are read the same way, so from
// 09:05:08.123 to 09:05:10.123 gives 2.0.
double seconds(const QString &from, const QString &to)
{
    return QDateTime::fromString(from, Qt::ISODateWithMs).msecsTo(QDateTime::fromString(to, Qt::ISODateWithMs)) / 1000.0;
}

} // namespace

// Each test uploads under a fresh UUID and deletes what it uploaded before it ends, so that the
// checks that no files are left (in lifecycle, badUploads and the head refusal) are not disturbed
// by earlier tests. Servers run for the whole test case on every backend.
class ServerRecordingsTest : public QObject {
    Q_OBJECT

private:
    ServerBackends m_backends;
    QByteArray m_tone; // 3 s of a 440 Hz tone, then 3 s of silence, as MP3

    // The server for the current row's backend; only usable inside a test function whose data has
    // a "backend" column.
    ServerProcess &server()
    {
        QFETCH(QString, backend);
        return m_backends.server(backend);
    }
    QUrl url(const QString &path) { return server().url(path); }

    // Sends the whole multipart body in one buffer; largeUploadStreamsToDisk builds its body on
    // the fly instead.
    HttpResult upload(const QString &id, const QByteArray &token, const QJsonObject &meta, const QByteArray &audio)
    {
        return TestHttp::send("PUT", url(QStringLiteral("/api/recordings/") + id),
                              MultipartBody::build(meta, audio), auth(token, {{"Content-Type", MultipartBody::contentType()}}));
    }

    // Files under the server's recordings folder (audio, caches, leftovers) and its upload folder.
    QStringList storedFiles()
    {
        QStringList files;
        for (const QString &dir : {QStringLiteral("/recordings"), QStringLiteral("/uploads")}) {
            // Subdirectories are walked as well, so any file nested under either folder counts; an
            // empty list means nothing was left behind.
            QDirIterator it(server().dataDir() + dir, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Under AddressSanitizer freed blocks wait in a quarantine (256 MB by default) that would
        // count as resident memory; the servers started here keep it small so that RSS shows live data.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        // Appends to any options already set, joined with ':'; it has to be set before the servers
        // start so that their processes inherit it.
        qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=4");
        // The cap of 400,000,000 bytes lies above the 314,572,800 bytes (300 MiB) sent by
        // largeUploadStreamsToDisk.
        QVERIFY2(m_backends.start({}, {QStringLiteral("--max-recording-bytes"), QStringLiteral("400000000")}),
                 qPrintable(m_backends.error()));
        // The temporary folder and the MP3 in it are removed when initTestCase returns; only the
        // bytes in m_tone are kept.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tone.mp3"));
        QProcess ffmpeg;
        // A 440 Hz sine lasting 3 s, padded with silence to 6 s in all, encoded at 64 kbit/s; this
        // needs ffmpeg on the PATH.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3:sample_rate=44100"),
                      QStringLiteral("-af"), QStringLiteral("apad=whole_dur=6"), QStringLiteral("-c:a"),
                      QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"), file});
        // Allows up to 60 s and requires a zero exit code, otherwise the whole test case fails
        // here.
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QFile tone(file);
        QVERIFY(tone.open(QIODevice::ReadOnly));
        m_tone = tone.readAll();
    }
    void cleanupTestCase() { QVERIFY(m_backends.stop()); }

    void lifecycle_data() { addBackendRows(); }
    void lifecycle()
    {
        const QString id = newId();
        const HttpResult created = upload(id, ServerBackends::alice, metadata(id), m_tone);
        // The first upload of an id creates the recording: 201.
        QCOMPARE(created.status, 201);
        const QJsonObject record = created.object();
        QCOMPARE(record.value(QStringLiteral("id")).toString(), id);
        QCOMPARE(record.value(QStringLiteral("startedAt")).toString(), startedAt); // as sent: no zone added
        QCOMPARE(record.value(QStringLiteral("endedAt")).toString(), endedAt);
        // The size is the number of audio bytes received, not the 0 sent in the metadata.
        QCOMPARE(record.value(QStringLiteral("fileSize")).toInteger(), m_tone.size());
        QVERIFY(!record.contains(QStringLiteral("filePath")));

        const HttpResult list = TestHttp::get(url(QStringLiteral("/api/recordings")), ServerBackends::alice);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.array().size(), 1);
        // The list entry is exactly the object the upload returned.
        QCOMPARE(list.array().first().toObject(), record);

        // Uploading the same id again replaces the audio and answers 200 instead of 201; there is
        // still one recording, now of 5000 bytes.
        const HttpResult again = upload(id, ServerBackends::alice, metadata(id), m_tone.left(5000));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value(QStringLiteral("fileSize")).toInteger(), 5000);
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings")), ServerBackends::alice).array().size(), 1);

        const QJsonObject edit{{QStringLiteral("trackTitle"), QStringLiteral("So What")},
                               {QStringLiteral("stationName"), QStringLiteral("Jazz FM 91")},
                               {QStringLiteral("description"), QStringLiteral("Kind of Blue")},
                               {QStringLiteral("tags"), QJsonArray{QStringLiteral("jazz"), QStringLiteral("1959")}}};
        // A PATCH changes only the fields it names; startedAt, which it does not name, stays as
        // uploaded.
        const HttpResult edited = TestHttp::sendJson("PATCH", url(QStringLiteral("/api/recordings/") + id), edit,
                                                     ServerBackends::alice);
        QCOMPARE(edited.status, 200);
        QCOMPARE(edited.object().value(QStringLiteral("trackTitle")).toString(), QStringLiteral("So What"));
        QCOMPARE(edited.object().value(QStringLiteral("tags")).toArray(), edit.value(QStringLiteral("tags")).toArray());
        QCOMPARE(edited.object().value(QStringLiteral("startedAt")).toString(), startedAt);

        QCOMPARE(TestHttp::send("DELETE", url(QStringLiteral("/api/recordings/") + id), {}, auth(ServerBackends::alice)).status, 204);
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings/") + id), ServerBackends::alice).status, 404);
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings")), ServerBackends::alice).array().size(), 0);
        // Deleting removes every stored file, caches included.
        QCOMPARE(storedFiles(), QStringList());
    }

    void usersKeptApart_data() { addBackendRows(); }
    void usersKeptApart()
    {
        const QString id = newId();
        QCOMPARE(upload(id, ServerBackends::alice, metadata(id), m_tone).status, 201);
        const QString path = QStringLiteral("/api/recordings/") + id;
        // Every route answers 404 to another user, as for an id that does not exist.
        QCOMPARE(TestHttp::get(url(path), ServerBackends::bob).status, 404);
        // The audio route also takes a token as the session query parameter; bob's is refused
        // there as well.
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/audio?session=") + QString::fromLatin1(ServerBackends::bob))).status, 404);
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/waveform")), ServerBackends::bob).status, 404);
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/signed-url")), ServerBackends::bob).status, 404);
        QCOMPARE(TestHttp::sendJson("PATCH", url(path), {{QStringLiteral("trackTitle"), QStringLiteral("x")}}, ServerBackends::bob).status, 404);
        QCOMPARE(TestHttp::sendJson("POST", url(path + QStringLiteral("/crop")),
                                    {{QStringLiteral("startSec"), 0}, {QStringLiteral("endSec"), 1}}, ServerBackends::bob).status, 404);
        QCOMPARE(TestHttp::send("DELETE", url(path), {}, auth(ServerBackends::bob)).status, 404);
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings")), ServerBackends::bob).array().size(), 0);
        // The same id from another user is that user's own recording; the first one's stays as it was.
        QCOMPARE(upload(id, ServerBackends::bob, metadata(id), m_tone.left(1000)).status, 201);
        QCOMPARE(TestHttp::get(url(path), ServerBackends::alice).object().value(QStringLiteral("fileSize")).toInteger(), m_tone.size());
        // Alice's audio is still her own bytes after bob's upload under the same id.
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/audio")), ServerBackends::alice).body, m_tone);
        // An empty token gives 401.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings")), {}).status, 401);
        // Each user deletes their own copy, and each deletion succeeds.
        QCOMPARE(TestHttp::send("DELETE", url(path), {}, auth(ServerBackends::alice)).status, 204);
        QCOMPARE(TestHttp::send("DELETE", url(path), {}, auth(ServerBackends::bob)).status, 204);
    }

    void badUploads_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("pathId");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QString id = newId();
        // Not real audio: these cases stop at the framing or the metadata, before audio would
        // matter.
        const QByteArray audio(4000, 'x');
        QJsonObject otherId = metadata(newId());
        QJsonObject badDate = metadata(id);
        badDate.insert(QStringLiteral("startedAt"), QStringLiteral("yesterday"));
        QJsonObject numericTag = metadata(id);
        numericTag.insert(QStringLiteral("tags"), QJsonArray{1});
        QJsonObject noStart = metadata(id);
        noStart.remove(QStringLiteral("startedAt"));
        QJsonObject injectedType = metadata(id);
        injectedType.insert(QStringLiteral("streamContentType"), QStringLiteral("audio/x\r\nX-Evil: 1"));
        QJsonObject spacedType = metadata(id);
        spacedType.insert(QStringLiteral("streamContentType"), QStringLiteral("audio mpeg"));
        const QByteArray good = MultipartBody::build(metadata(id), audio);
        // A hand-built multipart with a well-formed metadata part and closing delimiter but no
        // audio part.
        const QByteArray metadataOnly = QByteArray("--") + MultipartBody::boundary
            + "\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n{\"id\":\"" + id.toLatin1()
            + "\",\"startedAt\":\"2026-12-14T09:05:07\"}\r\n--" + MultipartBody::boundary + "--\r\n";
        // Replaces every occurrence of {" in the body; the audio is all 'x', so only the metadata
        // JSON is broken.
        const QByteArray notJson = QByteArray(good).replace("{\"", "{nope");
        // A wrong media type or a missing boundary answers 415, broken framing or a bad id 400,
        // and well-framed but invalid content 422.
        const QList<std::tuple<const char *, QString, QByteArray, QByteArray, int>> cases{
            {"JSON instead of multipart", id, "application/json", "{}", 415},
            {"no boundary", id, "multipart/form-data", good, 415},
            {"truncated inside the audio", id, MultipartBody::contentType(), good.left(good.size() - 200), 400},
            {"closing delimiter missing", id, MultipartBody::contentType(), good.left(good.size() - 4), 400},
            {"garbage", id, MultipartBody::contentType(), QByteArray(3000, '-'), 400},
            {"id is not a UUID", QStringLiteral("not-a-uuid"), MultipartBody::contentType(), good, 400},
            {"id differs from the address", id, MultipartBody::contentType(), MultipartBody::build(otherId, audio), 422},
            {"startedAt not a date", id, MultipartBody::contentType(), MultipartBody::build(badDate, audio), 422},
            {"startedAt missing", id, MultipartBody::contentType(), MultipartBody::build(noStart, audio), 422},
            {"tag not a string", id, MultipartBody::contentType(), MultipartBody::build(numericTag, audio), 422},
            {"streamContentType with a line break", id, MultipartBody::contentType(), MultipartBody::build(injectedType, audio), 422},
            {"streamContentType not a media type", id, MultipartBody::contentType(), MultipartBody::build(spacedType, audio), 422},
            {"metadata not JSON", id, MultipartBody::contentType(), notJson, 422},
            {"no audio part", id, MultipartBody::contentType(), metadataOnly, 422},
            {"empty audio", id, MultipartBody::contentType(), MultipartBody::build(metadata(id), {}), 422},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, pathId, type, body, status] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << pathId << type << body << status;
        }
    }
    // Alice's list is expected to be empty, which holds only because every earlier test deleted
    // what it uploaded.
    void badUploads()
    {
        QFETCH(QString, pathId);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResult reply = TestHttp::send("PUT", url(QStringLiteral("/api/recordings/") + pathId), body,
                                                auth(ServerBackends::alice, {{"Content-Type", contentType}}));
        QCOMPARE(reply.status, status);
        QVERIFY(reply.isJsonError());
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings")), ServerBackends::alice).array().size(), 0);
        // Retried until empty, since the leftovers of a refused upload may be removed only after
        // the reply has been sent.
        QTRY_COMPARE(storedFiles(), QStringList()); // nothing left behind
    }

    // The 401 comes with the head: a body that would be refused is neither waited for nor stored.
    void uploadsWithoutATokenAreRefusedAtTheirHead_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("credentials");
        // A missing header, a bearer with nothing after it and a 9000-character token must all be
        // refused.
        const QList<std::pair<const char *, QByteArray>> cases{
            {"no token", {}},
            {"empty bearer", "Authorization: Bearer \r\n"},
            {"oversized token", "Authorization: Bearer " + QByteArray(9000, 'a') + "\r\n"},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, credentials] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << credentials;
        }
    }
    // The head claims 200,000,000 bytes but only 64 KiB of body follow; the server must answer 401
    // from the head alone and close the connection, without waiting for the rest of the body.
    void uploadsWithoutATokenAreRefusedAtTheirHead()
    {
        QFETCH(QByteArray, credentials);
        RawHttpClient client;
        QVERIFY(client.connectTo(server().url(QStringLiteral("/"))));
        client.write("PUT /api/recordings/" + newId().toLatin1() + " HTTP/1.1\r\nHost: x\r\n" + credentials
                     + "Content-Type: " + MultipartBody::contentType() + "\r\nContent-Length: 200000000\r\n\r\n"
                     + QByteArray(64 * 1024, 'x'));
        // Exactly one response is expected before the connection closes.
        const QList<RawHttpClient::Response> replies = client.read(1);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().status, 401);
        QVERIFY(client.waitForClose(10000));
        QCOMPARE(storedFiles(), QStringList());
    }

    // Each row runs on one backend only. A negative first is a suffix length, and a last of -1
    // means up to the final byte.
    void byteRanges_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last"); // inclusive; -1: to the end
        QTest::newRow("whole file") << QStringLiteral("sqlite") << QByteArray() << 200 << 0LL << -1LL;
        QTest::newRow("first bytes") << QStringLiteral("sqlite") << QByteArray("bytes=0-99") << 206 << 0LL << 99LL;
        QTest::newRow("middle") << QStringLiteral("sqlite") << QByteArray("bytes=1000-1999") << 206 << 1000LL << 1999LL;
        QTest::newRow("from an offset") << QStringLiteral("postgres") << QByteArray("bytes=20000-") << 206 << 20000LL << -1LL;
        QTest::newRow("suffix") << QStringLiteral("postgres") << QByteArray("bytes=-100") << 206 << -100LL << -1LL;
        QTest::newRow("end past the size is cut") << QStringLiteral("sqlite") << QByteArray("bytes=100-99999999") << 206 << 100LL << -1LL;
        // A start far past the end cannot be satisfied: 416.
        QTest::newRow("past the end") << QStringLiteral("sqlite") << QByteArray("bytes=99999999-") << 416 << 0LL << 0LL;
        // At the end of the file (the data functions run after initTestCase, so the size is known).
        const qint64 size = m_tone.size();
        // Builds a range header, for example from(size - 1) gives "bytes=<size-1>-" and from(size
        // - 1, size + 10) gives "bytes=<size-1>-<size+10>".
        const auto from = [](qint64 first, qint64 last = -1) -> QByteArray {
            return "bytes=" + QByteArray::number(first) + '-' + (last < 0 ? QByteArray() : QByteArray::number(last));
        };
        QTest::newRow("from the last byte") << QStringLiteral("sqlite") << from(size - 1) << 206 << size - 1 << -1LL;
        // A range may start at most at size - 1, so a start equal to the size is already
        // unsatisfiable.
        QTest::newRow("from the size") << QStringLiteral("sqlite") << from(size) << 416 << 0LL << 0LL;
        QTest::newRow("from past the size") << QStringLiteral("sqlite") << from(size + 1) << 416 << 0LL << 0LL;
        QTest::newRow("last byte to past the size") << QStringLiteral("postgres") << from(size - 1, size + 10) << 206
                                                    << size - 1 << -1LL;
        QTest::newRow("size to past it") << QStringLiteral("sqlite") << from(size, size + 10) << 416 << 0LL << 0LL;
        QTest::newRow("past the size to further") << QStringLiteral("sqlite") << from(size + 1, size + 10) << 416 << 0LL
                                                  << 0LL;
    }
    void byteRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const QString id = newId();
        QCOMPARE(upload(id, ServerBackends::alice, metadata(id), m_tone).status, 201);
        Headers headers;
        if (!range.isEmpty())
            headers.append({"Range", range});
        // Authenticated by the session query parameter, so the headers carry nothing but the
        // range.
        const QUrl audio = url(QStringLiteral("/api/recordings/") + id + QStringLiteral("/audio?session=")
                               + QString::fromLatin1(ServerBackends::alice));
        const HttpResult reply = TestHttp::send("GET", audio, {}, headers);
        const qint64 size = m_tone.size();
        QCOMPARE(reply.status, status);
        // Accept-Ranges is sent with every reply, 416 included.
        QCOMPARE(reply.header("Accept-Ranges"), QByteArray("bytes"));
        if (status == 416) {
            QCOMPARE(reply.header("Content-Range"), "bytes */" + QByteArray::number(size));
        } else {
            // For the suffix row, first = -100 gives from = size - 100 and to = size - 1, which is
            // 100 bytes; for "bytes=100-99999999", last = -1 cuts to to = size - 1.
            const qint64 from = first < 0 ? size + first : first;
            const qint64 to = last < 0 ? size - 1 : last;
            QCOMPARE(reply.body, m_tone.mid(from, to - from + 1));
            QCOMPARE(reply.header("Content-Type"), QByteArray("audio/mpeg"));
            // A plain 200 for the whole file is not checked for Content-Range.
            if (status == 206)
                QCOMPARE(reply.header("Content-Range"), "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to)
                                                            + '/' + QByteArray::number(size));
        }
        QCOMPARE(TestHttp::send("DELETE", url(QStringLiteral("/api/recordings/") + id), {}, auth(ServerBackends::alice)).status, 204);
    }

    void signedAddress_data() { addBackendRows(); }
    void signedAddress()
    {
        const QString id = newId();
        QCOMPARE(upload(id, ServerBackends::alice, metadata(id), m_tone).status, 201);
        const HttpResult signedUrl = TestHttp::get(url(QStringLiteral("/api/recordings/") + id + QStringLiteral("/signed-url")),
                                                   ServerBackends::alice);
        QCOMPARE(signedUrl.status, 200);
        const QString address = signedUrl.object().value(QStringLiteral("url")).toString();
        // The signed address points back at this server's audio route for the recording.
        QVERIFY2(address.startsWith(server().baseUrl() + QStringLiteral("/api/recordings/") + id), qPrintable(address));
        QCOMPARE(signedUrl.object().value(QStringLiteral("stream")), QJsonValue(false));
        QCOMPARE(signedUrl.object().value(QStringLiteral("contentType")).toString(), QStringLiteral("audio/mpeg"));
        QCOMPARE(TestHttp::get(QUrl(address)).body, m_tone); // no token: the signature is the permission
        // The signature must not appear in the server's log.
        QVERIFY(!server().log().contains(QStringLiteral("signature=") + QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("signature"))));
        QUrl tampered(address);
        QUrlQuery query(tampered);
        query.removeQueryItem(QStringLiteral("expires"));
        // The far-future expiry is not re-signed, so the 401 shows that the expiry is covered by
        // the signature.
        query.addQueryItem(QStringLiteral("expires"), QStringLiteral("99999999999"));
        tampered.setQuery(query);
        QCOMPARE(TestHttp::get(tampered).status, 401);
        // Correctly signed with the server's own key, but its time is over.
        using halcyra::server::UrlSigner;
        // With an empty setting the signer takes its key from the server's data directory; the
        // comparison below confirms that it matches the server's key.
        const UrlSigner signer = UrlSigner::fromSetting({}, server().dataDir());
        const QUrlQuery given{QUrl(address)};
        const QString user = given.queryItemValue(QStringLiteral("user"));
        QCOMPARE(signer.sign(user, id, given.queryItemValue(QStringLiteral("expires")).toLongLong()),
                 given.queryItemValue(QStringLiteral("signature")).toLatin1()); // the same key
        // One minute in the past, with a valid signature over it, so only the expiry can cause the
        // refusal.
        const qint64 expired = QDateTime::currentSecsSinceEpoch() - 60;
        QUrl late(address);
        query = QUrlQuery(late);
        query.removeQueryItem(QStringLiteral("expires"));
        query.removeQueryItem(QStringLiteral("signature"));
        query.addQueryItem(QStringLiteral("expires"), QString::number(expired));
        query.addQueryItem(QStringLiteral("signature"), QString::fromLatin1(signer.sign(user, id, expired)));
        late.setQuery(query);
        QCOMPARE(TestHttp::get(late).status, 401);
        QCOMPARE(TestHttp::send("DELETE", url(QStringLiteral("/api/recordings/") + id), {}, auth(ServerBackends::alice)).status, 204);
    }

    void cropAndWaveform_data() { addBackendRows(); }
    void cropAndWaveform()
    {
        const QString id = newId();
        const QString path = QStringLiteral("/api/recordings/") + id;
        QCOMPARE(upload(id, ServerBackends::alice, metadata(id), m_tone).status, 201);
        // With 6 s split into 12 buckets of 0.5 s, buckets 0 to 4 cover 0 to 2.5 s of tone and
        // buckets 7 to 11 cover 3.5 to 6 s of silence; buckets 5 and 6, around the change at 3 s,
        // are left unchecked.
        const HttpResult waveform = TestHttp::get(url(path + QStringLiteral("/waveform?buckets=12")), ServerBackends::alice);
        QCOMPARE(waveform.status, 200);
        const QJsonArray peaks = waveform.object().value(QStringLiteral("peaks")).toArray();
        QCOMPARE(peaks.size(), 12);
        double loudest = 0;
        for (qsizetype i = 0; i < peaks.size(); ++i) {
            const double peak = peaks.at(i).toDouble();
            QVERIFY(peak >= 0 && peak <= 1);
            loudest = qMax(loudest, peak);
            if (i < 5)
                QVERIFY2(peak > 0.5, "the tone half is loud");
            if (i > 6)
                QVERIFY2(peak < 0.05, "the silent half is quiet");
        }
        // Peaks are scaled so that the loudest bucket is exactly 1.0.
        QCOMPARE(loudest, 1.0);
        // A second request for the same bucket count returns byte-identical JSON.
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/waveform?buckets=12")), ServerBackends::alice).body, waveform.body);
        // Bucket counts of 0 and 10001 are both refused with 400.
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/waveform?buckets=0")), ServerBackends::alice).status, 400);
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/waveform?buckets=10001")), ServerBackends::alice).status, 400);

        const HttpResult cropped = TestHttp::sendJson("POST", url(path + QStringLiteral("/crop")),
                                                      {{QStringLiteral("startSec"), 1.0}, {QStringLiteral("endSec"), 3.0}},
                                                      ServerBackends::alice);
        QCOMPARE(cropped.status, 200);
        const QJsonObject record = cropped.object();
        QCOMPARE(record.value(QStringLiteral("id")).toString(), id);
        // Cropping from 1.0 s moves startedAt on by one second, from 09:05:07.123 to 09:05:08.123,
        // still with no zone.
        QCOMPARE(record.value(QStringLiteral("startedAt")).toString(), QStringLiteral("2026-12-14T09:05:08.123"));
        const double length = seconds(record.value(QStringLiteral("startedAt")).toString(),
                                      record.value(QStringLiteral("endedAt")).toString());
        // About 2 s are left (from 1 s to 3 s); the tolerance allows for the size of MP3 frames.
        QVERIFY2(length > 1.8 && length < 2.3, qPrintable(QString::number(length)));
        QVERIFY(!record.value(QStringLiteral("endedAt")).toString().endsWith(u'Z'));
        const HttpResult audio = TestHttp::get(url(path + QStringLiteral("/audio")), ServerBackends::alice);
        QCOMPARE(audio.body.size(), record.value(QStringLiteral("fileSize")).toInteger());
        // Two of the six seconds are kept, so the file ends up under half its former size.
        QVERIFY(audio.body.size() < m_tone.size() / 2);
        // All of what is left is tone: every bucket of the new waveform is loud.
        const QJsonArray after = TestHttp::get(url(path + QStringLiteral("/waveform?buckets=4")), ServerBackends::alice)
                                     .object().value(QStringLiteral("peaks")).toArray();
        QCOMPARE(after.size(), 4);
        for (const QJsonValue &peak : after)
            QVERIFY(peak.toDouble() > 0.5);
        QCOMPARE(TestHttp::send("DELETE", url(path), {}, auth(ServerBackends::alice)).status, 204);
    }

    void badCrops_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QJsonValue>("startSec");
        QTest::addColumn<QJsonValue>("endSec");
        QTest::addColumn<int>("status");
        // Ranges outside the 6 s of audio or in the wrong order answer 400, a wrong type or a
        // missing field 422.
        const QList<std::tuple<const char *, QJsonValue, QJsonValue, int>> cases{
            {"negative start", -1, 2, 400},
            {"start after end", 3, 2, 400},
            {"start equals end", 2, 2, 400},
            {"start past the end", 7, 8, 400},
            {"end far past the end", 0, 60, 400},
            {"start not a number", QStringLiteral("1"), 2, 422},
            {"end missing", 1, QJsonValue(QJsonValue::Undefined), 422},
        };
        for (const QString &backend : ServerBackends::names()) {
            for (const auto &[name, start, end, status] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), name) << backend << start << end << status;
        }
    }
    void badCrops()
    {
        QFETCH(QJsonValue, startSec);
        QFETCH(QJsonValue, endSec);
        QFETCH(int, status);
        const QString id = newId();
        QCOMPARE(upload(id, ServerBackends::alice, metadata(id), m_tone).status, 201);
        QJsonObject body{{QStringLiteral("startSec"), startSec}};
        if (!endSec.isUndefined())
            body.insert(QStringLiteral("endSec"), endSec);
        const HttpResult reply = TestHttp::sendJson("POST", url(QStringLiteral("/api/recordings/") + id + QStringLiteral("/crop")),
                                                    body, ServerBackends::alice);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.isJsonError());
        // A refused crop leaves the audio exactly as it was uploaded.
        QCOMPARE(TestHttp::get(url(QStringLiteral("/api/recordings/") + id + QStringLiteral("/audio")), ServerBackends::alice).body, m_tone);
        QCOMPARE(TestHttp::send("DELETE", url(QStringLiteral("/api/recordings/") + id), {}, auth(ServerBackends::alice)).status, 204);
    }

    // An upload that is a playlist naming another file on the server's disk is not followed:
    // crop and waveform read an upload only as audio, and only the upload itself.
    void uploadedPlaylistIsNotFollowed_data()
    {
        QTest::addColumn<QString>("backend");
        // Only SQLite is run.
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void uploadedPlaylistIsNotFollowed()
    {
        QTemporaryDir dir;
        QFile elsewhere(dir.filePath(QStringLiteral("elsewhere.mp3")));
        QVERIFY(elsewhere.open(QIODevice::WriteOnly) && elsewhere.write(m_tone) == m_tone.size());
        elsewhere.close();
        // An HLS playlist naming the absolute path of a real MP3 on the same disk.
        const QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:6,\n" + QFile::encodeName(elsewhere.fileName())
            + "\n#EXT-X-ENDLIST\n";
        const QString id = newId();
        const QString path = QStringLiteral("/api/recordings/") + id;
        // The playlist is stored like any upload, as plain bytes: 201.
        QCOMPARE(upload(id, ServerBackends::alice, metadata(id), playlist).status, 201);
        const HttpResult cropped = TestHttp::sendJson("POST", url(path + QStringLiteral("/crop")),
                                                      {{QStringLiteral("startSec"), 0}, {QStringLiteral("endSec"), 1}},
                                                      ServerBackends::alice);
        QCOMPARE(cropped.status, 422);
        QCOMPARE(cropped.object().value(QStringLiteral("error")).toString(), QStringLiteral("unreadable_audio"));
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/waveform")), ServerBackends::alice).status, 422);
        // The upload is served back byte for byte; only crop and waveform refuse it.
        QCOMPARE(TestHttp::get(url(path + QStringLiteral("/audio")), ServerBackends::alice).body, playlist);
        QCOMPARE(TestHttp::send("DELETE", url(path), {}, auth(ServerBackends::alice)).status, 204);
    }

    // A 300 MB upload passes through the server without its memory growing with the body.
    void largeUploadStreamsToDisk()
    {
        // There is no data function, so the SQLite server is taken directly instead of through
        // server().
        ServerProcess &sqlite = m_backends.server(QStringLiteral("sqlite"));
        const QString id = newId();
        // UPLOAD_MB overrides the size in MiB, for example 10 gives 10,485,760 bytes; otherwise
        // 300 MiB is sent.
        const qint64 audioBytes = qEnvironmentVariableIntValue("UPLOAD_MB") > 0 ? qEnvironmentVariableIntValue("UPLOAD_MB") * 1024LL * 1024 : 300LL * 1024 * 1024;
        QElapsedTimer clock;
        clock.start();
        const qint64 before = sqlite.residentKiB();
        qint64 peak = before;
        QNetworkAccessManager network;
        QNetworkRequest request(sqlite.url(QStringLiteral("/api/recordings/") + id));
        request.setRawHeader("Authorization", QByteArray("Bearer ") + ServerBackends::alice);
        request.setHeader(QNetworkRequest::ContentTypeHeader, MultipartBody::contentType());
        // The body is generated as it is read, so the test does not hold the whole upload in
        // memory either; Content-Length is taken from its size.
        GeneratedUpload body(metadata(id), audioBytes);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        std::unique_ptr<QNetworkReply> reply(network.put(request, &body));
        QEventLoop loop;
        QTimer sample;
        // The server's resident memory is sampled every 50 ms while the upload runs, keeping the
        // highest value.
        QObject::connect(&sample, &QTimer::timeout, &loop, [&] { peak = qMax(peak, sqlite.residentKiB()); });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop stops after 170 s even when the reply is unfinished, and then isFinished fails.
        QTimer::singleShot(170000, &loop, &QEventLoop::quit);
        sample.start(50);
        loop.exec();
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        qInfo("%lld MiB in %lld ms; server RSS before %lld KiB, peak during the upload %lld KiB", audioBytes >> 20, clock.elapsed(), before, peak);
        // 64 * 1024 KiB is 64 MiB, far below the 300 MiB sent.
        QVERIFY2(peak - before < 64 * 1024, "resident memory grew with the upload");
        const HttpResult stored = TestHttp::get(sqlite.url(QStringLiteral("/api/recordings/") + id), ServerBackends::alice);
        // The stored size equals exactly the number of audio bytes generated.
        QCOMPARE(stored.object().value(QStringLiteral("fileSize")).toInteger(), audioBytes);
        QCOMPARE(TestHttp::send("DELETE", sqlite.url(QStringLiteral("/api/recordings/") + id), {}, auth(ServerBackends::alice)).status, 204);
    }
};

QTEST_GUILESS_MAIN(ServerRecordingsTest)
#include "server_recordings_test.moc"
