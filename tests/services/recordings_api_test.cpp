// The recordings client against a scripted service on loopback: what each call sends, and how
// replies and refusals read.
#include "core/errors.h"
#include "services/recordings_api.h"

#include "await_task.h"
#include "test_http_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// A minimal object accepted as a Recording by calls that decode one; used wherever the reply's
// content does not matter.
const QByteArray recordingJson = R"({"id":"r1","startedAt":"2026-12-14T09:05:00.000","endedAt":"2026-12-14T09:06:00.000"})";

// The recording used by the upload tests. fileSize 6 matches the six audio bytes the first upload
// test writes. The expected metadata part is built from this same value's toJson, so both calls
// must give the same JSON.
Recording recorded(const QString &path)
{
    return Recording{.id = QStringLiteral("r1"),
                     .filePath = path,
                     .stationName = QStringLiteral("Jazz FM"),
                     .trackTitle = QStringLiteral("stream"),
                     .codec = QStringLiteral("MP3"),
                     .startedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 5), Qt::LocalTime),
                     .fileSize = 6};
}
} // namespace

class RecordingsApiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    // Created in init against the current server's base URL and destroyed in cleanup.
    std::unique_ptr<RecordingsApi> api;

    // Runs one operation by name with fixed arguments so table rows can share expectations, and
    // discards its result. The id "r 1" checks escaping of a space, and the update call carries
    // embedded quotes, an empty description and two tags. Names that match nothing send no
    // request.
    void call(const QString &operation)
    {
        // The per-call token; eachCallSendsItsRequest also sets a bearer token holding the same
        // text.
        const std::optional<QString> token = QStringLiteral("tok");
        if (operation == u"list")
            awaitTask(api->list(token));
        else if (operation == u"delete")
            awaitTask(api->remove(token, QStringLiteral("r 1")));
        else if (operation == u"crop")
            awaitTask(api->crop(token, QStringLiteral("r1"), 1.5, 30));
        else if (operation == u"update")
            awaitTask(api->updateMetadata(token, QStringLiteral("r1"), QStringLiteral("So \"What\""), QStringLiteral("Jazz"),
                                          QStringLiteral(""), {QStringLiteral("a"), QStringLiteral("b")}));
        else if (operation == u"waveform")
            awaitTask(api->waveform(token, QStringLiteral("r1")));
        else if (operation == u"signed")
            awaitTask(api->signedAudioUrl(token, QStringLiteral("r1")));
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        api = std::make_unique<RecordingsApi>(server->baseUrl());
    }
    // Destroys the client before the server it points at, freeing both between test functions
    // rather than at the next init.
    void cleanup()
    {
        api.reset();
        server.reset();
    }

    void eachCallSendsItsRequest_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("list") << "list" << QByteArray("[]") << QByteArray("GET") << QByteArray("/api/recordings") << QByteArray();
        // The id "r 1" travels as one escaped segment, r%201, and remove accepts an empty 204
        // reply.
        QTest::addRow("delete, the id as one segment") << "delete" << QByteArray() << QByteArray("DELETE")
                                                       << QByteArray("/api/recordings/r%201") << QByteArray();
        // Seconds are written with exactly three decimals: 1.5 becomes 1.500 and 30 becomes
        // 30.000.
        QTest::addRow("crop, seconds with fraction") << "crop" << recordingJson << QByteArray("POST")
                                                     << QByteArray("/api/recordings/r1/crop")
                                                     << QByteArray(R"({"startSec":1.500,"endSec":30.000})");
        // Keys follow a fixed order, the embedded quotes are escaped, and the empty description is
        // still sent as "" rather than left out.
        QTest::addRow("metadata in its key order") << "update" << recordingJson << QByteArray("PATCH") << QByteArray("/api/recordings/r1")
                                                   << QByteArray(R"({"trackTitle":"So \"What\"","stationName":"Jazz","description":"","tags":["a","b"]})");
        // The waveform request always asks for 2000 buckets as a query item.
        QTest::addRow("waveform of 2000 buckets") << "waveform" << QByteArray("{}") << QByteArray("GET")
                                                  << QByteArray("/api/recordings/r1/waveform?buckets=2000") << QByteArray();
        QTest::addRow("signed address") << "signed" << QByteArray(R"({"url":"http://h/a"})") << QByteArray("GET")
                                        << QByteArray("/api/recordings/r1/signed-url") << QByteArray();
    }
    void eachCallSendsItsRequest()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // Rows with an empty reply get 204 and all others 200. The "*" method and the trailing "*"
        // path let this one route serve every row.
        server->route("*", QStringLiteral("/api/recordings*"), ScriptedReply::json(reply, reply.isEmpty() ? 204 : 200));
        api->setBearerToken(QStringLiteral("tok"));
        call(operation);
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Content-Type is set only when the request carries a body.
        QCOMPARE(request.header("Content-Type"), body.isEmpty() ? QByteArray() : QByteArray("application/json"));
    }

    // With no bearer token set, the per-call token travels as a session query item and no
    // Authorization header is sent. The value reads back as "t+k" exactly after full decoding.
    void withoutABearerTheTokenGoesAsSession()
    {
        server->route("GET", QStringLiteral("/api/recordings"), ScriptedReply::json("[]"));
        awaitTask(api->list(QStringLiteral("t+k")));
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.query.queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded), QStringLiteral("t+k"));
        QVERIFY(request.header("Authorization").isEmpty());
    }

    void theAudioAddressAlwaysCarriesTheSession_data()
    {
        QTest::addColumn<std::optional<QString>>("bearer");
        QTest::addRow("without bearer") << std::optional<QString>();
        QTest::addRow("with a bearer too") << std::optional<QString>(QStringLiteral("tok"));
    }
    // audioUrl builds the address locally without any request. The session token is put in its
    // query both with and without a bearer token.
    void theAudioAddressAlwaysCarriesTheSession()
    {
        QFETCH(std::optional<QString>, bearer);
        api->setBearerToken(bearer);
        const QUrl address = api->audioUrl(QStringLiteral("a+b/c"), QStringLiteral("r1"));
        QCOMPARE(address.path(), QStringLiteral("/api/recordings/r1/audio"));
        // The '+' and '/' in the token must survive as data, so they read back unchanged after
        // full decoding.
        QCOMPARE(QUrlQuery(address).queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded), QStringLiteral("a+b/c"));
        // Removing the query leaves exactly the base URL plus the audio path, so nothing else is
        // added to the address.
        QCOMPARE(address.toString(QUrl::RemoveQuery), server->baseUrl() + QStringLiteral("/api/recordings/r1/audio"));
    }

    void refusalsReadAsTheirStatus_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Only the crop row whose body has both error and message gains ": message" after the
        // status. The metadata row, whose body has message alone, and the bodies that are not JSON
        // give the bare "HTTP <status>".
        QTest::addRow("list") << "list" << 404 << QByteArray("no") << "HTTP 404";
        QTest::addRow("delete") << "delete" << 500 << QByteArray() << "HTTP 500";
        QTest::addRow("crop with the service's reason")
                << "crop" << 400 << QByteArray(R"({"error":"invalid_range","message":"The range lies past the end"})")
                << "HTTP 400: The range lies past the end";
        QTest::addRow("crop with a body that is not the service's error") << "crop" << 502 << QByteArray("<html>") << "HTTP 502";
        QTest::addRow("metadata") << "update" << 403 << QByteArray(R"({"message":"no"})") << "HTTP 403";
    }
    void refusalsReadAsTheirStatus()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Each row's body is sent as text with its status, whatever it contains.
        server->route("*", QStringLiteral("/api/recordings*"), ScriptedReply::text(body, status));
        try {
            call(operation);
            QFAIL("no error");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void aReplyThatIsNotARecordingFails_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("body");
        // Each row must fail with FormatError: an empty body where a Recording is expected, an
        // array in place of an object, a signed-url object without url, and a peak that is text.
        QTest::addRow("crop answered without a body") << "crop" << QByteArray();
        QTest::addRow("metadata answered with a list") << "update" << QByteArray("[]");
        QTest::addRow("signed address without url") << "signed" << QByteArray(R"({"stream":true})");
        QTest::addRow("a peak that is text") << "waveform" << QByteArray(R"({"peaks":[0.5,"x"]})");
    }
    void aReplyThatIsNotARecordingFails()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        server->route("*", QStringLiteral("/api/recordings*"), ScriptedReply::json(body));
        QVERIFY_THROWS_EXCEPTION(FormatError, call(operation));
    }

    void waveformPeaksReadAsReals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<double>>("peaks");
        // Missing or null peaks give an empty list rather than an error, and integer peaks are
        // read as reals.
        QTest::addRow("no peaks") << QByteArray("{}") << QList<double>();
        QTest::addRow("peaks null") << QByteArray(R"({"peaks":null})") << QList<double>();
        QTest::addRow("integers and reals") << QByteArray(R"({"peaks":[0,1,0.25]})") << QList<double>{0.0, 1.0, 0.25};
    }
    void waveformPeaksReadAsReals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<double>, peaks);
        server->route("GET", QStringLiteral("/api/recordings/r1/waveform"), ScriptedReply::json(body));
        QCOMPARE(awaitTask(api->waveform(QStringLiteral("t"), QStringLiteral("r1"))), peaks);
    }

    void signedAddressDefaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("stream");
        // When absent, contentType defaults to audio/mpeg and stream to false; only url is
        // required.
        QTest::addRow("only the address") << QByteArray(R"({"url":"http://h/a"})") << "audio/mpeg" << false;
        QTest::addRow("every field") << QByteArray(R"({"url":"http://h/a","contentType":"audio/aac","stream":true})")
                                     << "audio/aac" << true;
    }
    void signedAddressDefaults()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QFETCH(bool, stream);
        server->route("GET", QStringLiteral("/api/recordings/r1/signed-url"), ScriptedReply::json(body));
        const SignedAudioAddress address = awaitTask(api->signedAudioUrl(QStringLiteral("t"), QStringLiteral("r1")));
        QCOMPARE(address, (SignedAudioAddress{.contentType = contentType, .stream = stream, .url = QStringLiteral("http://h/a")}));
    }

    // The upload is a PUT of multipart/form-data. A "metadata" part carries the Recording's JSON,
    // then an "audio" part carries the file name and raw bytes as application/octet-stream. Unlike
    // the other calls, it sends no Accept header.
    void theUploadStreamsTheFileWithItsDescription()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("jazz_fm_stream_1.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Six bytes including a NUL, built with an explicit length so the literal does not end at
        // the NUL; comparing them proves the file is sent byte for byte.
        const QByteArray audio("ID3\x00\xff\xfb", 6);
        file.write(audio);
        file.close();
        server->route("PUT", QStringLiteral("/api/recordings/r1"), ScriptedReply::json(recordingJson, 201));
        api->setBearerToken(QStringLiteral("tok"));
        awaitTask(api->upload(QStringLiteral("tok"), recorded(path), path));
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(request.header("Accept").isEmpty());
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const QByteArray metadata = "Content-Disposition: form-data; name=\"metadata\"\r\n\r\n" + recorded(path).toJson() + "\r\n";
        QVERIFY2(request.body.contains(metadata), request.body.constData());
        QVERIFY(request.body.contains("name=\"audio\"; filename=\"jazz_fm_stream_1.mp3\""));
        // The trailing "\r\n--" ties the audio to the following boundary, so nothing may follow
        // the file's bytes inside its part.
        const QByteArray filePart = "Content-Type: application/octet-stream\r\n\r\n" + audio + "\r\n--";
        QVERIFY(request.body.contains(filePart));
        // The metadata part must come before the file part.
        QVERIFY(request.body.indexOf(metadata) < request.body.indexOf(filePart));
    }

    void aRefusedUploadCarriesTheServiceBody()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        // The reply is JSON but lacks a message field, yet the upload's error still appends the
        // whole raw body after the status.
        server->route("PUT", QStringLiteral("/api/recordings/r1"), ScriptedReply::json(R"({"error":"quota_exceeded"})", 413));
        try {
            awaitTask(api->upload(QStringLiteral("tok"), recorded(path), path));
            QFAIL("no error");
        } catch (const HttpStatusError &error) {
            QCOMPARE(error.message(), QStringLiteral("HTTP 413: {\"error\":\"quota_exceeded\"}"));
        }
        // A refused upload leaves the local file in place.
        QVERIFY(QFile::exists(path));
    }

    void aMissingFileFailsBeforeAnythingIsSent()
    {
        // A file that cannot be opened throws AppError or a type derived from it, and the empty
        // request log shows nothing reached the server.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(api->upload(QStringLiteral("tok"), recorded(QStringLiteral("/nonexistent/x.mp3")),
                                                                 QStringLiteral("/nonexistent/x.mp3"))));
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(RecordingsApiTest)
#include "recordings_api_test.moc"
