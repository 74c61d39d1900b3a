// The recordings library against a loopback stand-in for the service: a recorded file is
// deleted only once the service has it, and a file the service did not take is sent again
// (at the next start, after the service answers a list again, on a timer) until it is.
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/recordings_library.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// One stored recording, so a successful load shows a list of size 1 whose first id is r1.
const QByteArray storedList = R"([{"id":"r1","stationName":"Jazz FM","startedAt":"2026-12-14T09:05:00.000"}])";
} // namespace

class RecordingsLibraryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    // Read by the PUT route each time it answers, so a test can change the upload outcome between
    // tries.
    int uploadStatus = 201;

    // Reads through the current registry on each call, so after `restartApp` it reaches the new
    // app's library.
    RecordingsLibraryNotifier &library() { return *registry->read(recordingsLibraryProvider); }
    void signIn() { registry->read(storeProvider)->setOidcTokens(QStringLiteral("tok"), std::nullopt, std::nullopt); }
    // Counts the requests made to r1's upload address.
    QList<RecordedRequest> uploads() const { return server->requestsTo(QStringLiteral("/api/recordings/r1")); }

    // A fresh app on the same computer: same folders, new registry.
    void restartApp()
    {
        // Only the registry is replaced; the platform and its data directory stay, so anything the
        // library wrote to disk is read back.
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
    }

    Recording recordedFile(const QString &id = QStringLiteral("r1"))
    {
        // Writes 4096 bytes to `<dataDir>/recordings/<id>.mp3`; the Recording is returned even if
        // the file could not be opened.
        const QString folder = platform->directories->dataDir() + QStringLiteral("/recordings");
        QDir().mkpath(folder);
        const QString path = folder + u'/' + id + QStringLiteral(".mp3");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(4096, 'a'));
        return Recording{.id = id,
                         .filePath = path,
                         .stationName = QStringLiteral("Jazz FM"),
                         .trackTitle = QStringLiteral("stream"),
                         .startedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 5), Qt::LocalTime),
                         .fileSize = 4096};
    }

    // Processes pending events twenty times without waiting, so callbacks queued by a virtual-time
    // advance run while no real time passes.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        // Created first and reset last in `cleanup`, so it outlives every other object in the
        // test.
        time = std::make_unique<ScopedVirtualTime>();
        uploadStatus = 201;
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("GET", QStringLiteral("/api/recordings"), ScriptedReply::json(storedList));
        server->route("PUT", QStringLiteral("/api/recordings/*"), [this](const RecordedRequest &) {
            // The body is an error object even on 201; only the status tells the library how the
            // upload went.
            return ScriptedReply::json(R"({"error":"x","message":"m"})", uploadStatus);
        });
        platform = std::make_unique<FakePlatform>();
        restartApp();
    }
    void cleanup()
    {
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    void loadsByToken()
    {
        // Without a token the load ends with an empty list and sends nothing.
        awaitTask(library().load());
        QVERIFY(library().state().hasValue() && library().state().value().isEmpty());
        QVERIFY(server->requests().isEmpty());
        signIn();
        awaitTask(library().load());
        QCOMPARE(library().state().value().size(), 1);
        // From here the list answers 503, and the load keeps that failure as its error state.
        server->route("GET", QStringLiteral("/api/recordings"), ScriptedReply::json("no", 503));
        awaitTask(library().load());
        QVERIFY(library().state().hasError());
        QCOMPARE(library().state().errorText(), QStringLiteral("Exception: HTTP 503"));
    }

    void anUploadedFileIsDeletedAndTheListReloaded()
    {
        signIn();
        const Recording recording = recordedFile();
        // The spy must be attached before the upload so that both its start and its end are
        // counted.
        QSignalSpy progress(&library(), &RecordingsLibraryNotifier::uploadsChanged);
        awaitTask(library().uploadRecording(recording));
        QCOMPARE(uploads().size(), 1);
        // After a 201 the local file is deleted, the pending list is empty and the list is
        // reloaded, showing r1.
        QVERIFY(!QFile::exists(*recording.filePath));
        QVERIFY(library().pendingUploads().isEmpty());
        QVERIFY(library().uploads().isEmpty());
        QVERIFY(progress.count() >= 2);
        QCOMPARE(library().state().value().first().id, QStringLiteral("r1"));
    }

    // Whatever goes wrong on the way, the file stays and goes out at the next start.
    void aFailedUploadKeepsTheFileForTheNextStart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("serviceDown");
        QTest::addRow("service error 500") << 500 << false;
        // The server is destroyed before the upload, so the connection itself fails.
        QTest::addRow("service away") << 201 << true;
        QTest::addRow("too large for the service") << 413 << false;
    }
    void aFailedUploadKeepsTheFileForTheNextStart()
    {
        QFETCH(int, status);
        QFETCH(bool, serviceDown);
        signIn();
        const Recording recording = recordedFile();
        uploadStatus = status;
        // The port is kept so the service can come back at the same address.
        const quint16 port = server->port();
        if (serviceDown)
            server.reset();
        awaitTask(library().uploadRecording(recording));
        QVERIFY(QFile::exists(*recording.filePath));
        QCOMPARE(library().pendingUploads().size(), 1);

        uploadStatus = 201;
        if (serviceDown) {
            server = std::make_unique<TestHttpServer>();
            QVERIFY(server->listen(QHostAddress::LocalHost, port));
            server->route("GET", QStringLiteral("/api/recordings"), ScriptedReply::json(storedList));
            server->route("PUT", QStringLiteral("/api/recordings/*"), ScriptedReply::json("{}", 201));
        }
        // Clears the recorded requests so that `uploads()` counts only what the restarted app
        // sends.
        server->clearRequests();
        restartApp();
        // As at a start: the library exists before the account is read back and signs in.
        QCOMPARE(library().pendingUploads().size(), 1);
        signIn();
        // Signing in alone sends the waiting file; no call from the test starts it.
        QTRY_VERIFY(!QFile::exists(*recording.filePath));
        QCOMPARE(uploads().size(), 1);
        QTRY_VERIFY(library().pendingUploads().isEmpty());
        QTRY_VERIFY(library().state().hasValue() && library().state().value().size() == 1);
    }

    void aFailedUploadIsSentAgainWhenTheServiceAnswersAList()
    {
        signIn();
        const Recording recording = recordedFile();
        uploadStatus = 503;
        awaitTask(library().uploadRecording(recording));
        QVERIFY(QFile::exists(*recording.filePath));
        uploadStatus = 201;
        // A load that the service answers triggers the resend of the failed file, making two
        // uploads.
        awaitTask(library().load());
        QTRY_VERIFY(!QFile::exists(*recording.filePath));
        QCOMPARE(uploads().size(), 2);
    }

    void aFailedUploadIsSentAgainOnABackingOffTimer()
    {
        signIn();
        const Recording recording = recordedFile();
        uploadStatus = 500;
        awaitTask(library().uploadRecording(recording));
        // The first retry comes 30 s after the failure: nothing at 29 s, the second upload at 30
        // s.
        time->scheduler.advance(29s);
        settle();
        QCOMPARE(uploads().size(), 1);
        time->scheduler.advance(1s);
        QTRY_COMPARE(uploads().size(), 2);
        // Failing again: the next try waits twice as long.
        settle();
        // The doubled delay is 60 s: nothing at 59 s, the third upload at 60 s.
        time->scheduler.advance(59s);
        settle();
        QCOMPARE(uploads().size(), 2);
        uploadStatus = 201;
        time->scheduler.advance(1s);
        QTRY_VERIFY(!QFile::exists(*recording.filePath));
        QCOMPARE(uploads().size(), 3);
    }

    void aRefusedUploadWaitsForTheNextStart()
    {
        signIn();
        const Recording recording = recordedFile();
        uploadStatus = 413;
        awaitTask(library().uploadRecording(recording));
        // A 413 is retried neither by the timer nor after a successful load; a restart sends it,
        // as the 413 row of the start test shows.
        time->scheduler.advance(60min);
        awaitTask(library().load());
        settle();
        QCOMPARE(uploads().size(), 1);
        QVERIFY(QFile::exists(*recording.filePath));
    }

    void withoutTokenTheFileWaitsForTheSignIn()
    {
        const Recording recording = recordedFile();
        // With no token the file is queued without any request.
        awaitTask(library().uploadRecording(recording));
        QVERIFY(uploads().isEmpty());
        QCOMPARE(library().pendingUploads().size(), 1);
        signIn();
        QTRY_VERIFY(!QFile::exists(*recording.filePath));
        QCOMPARE(uploads().size(), 1);
    }

    void aPendingFileThatIsGoneIsForgotten()
    {
        signIn();
        const Recording recording = recordedFile();
        uploadStatus = 500;
        awaitTask(library().uploadRecording(recording));
        // Once the file is removed, the retry drops its entry and sends nothing.
        QVERIFY(QFile::remove(*recording.filePath));
        awaitTask(library().retryPendingUploads());
        QVERIFY(library().pendingUploads().isEmpty());
        QCOMPARE(uploads().size(), 1);
    }

    void anUnreadablePendingListIsSetAsideNotLost()
    {
        const QString listPath = platform->directories->dataDir() + QStringLiteral("/recordings/pending-uploads.json");
        QDir().mkpath(platform->directories->dataDir() + QStringLiteral("/recordings"));
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // A truncated JSON array that cannot be parsed.
        list.write("[{\"id\":");
        list.close();
        QVERIFY(library().pendingUploads().isEmpty());
        // The library starts with no pending uploads and the unreadable list remains on disk under
        // the same name plus `.unreadable`.
        QVERIFY(QFile::exists(listPath + QStringLiteral(".unreadable")));
    }

    void cropWithoutTokenFailsBeforeAnyRequest()
    {
        try {
            // Without a token the crop fails with StateError "Not logged in" before any request is
            // sent.
            awaitTask(library().cropRecording(QStringLiteral("r1"), 0, 1));
            QFAIL("no error");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Not logged in"));
        }
        QVERIFY(server->requests().isEmpty());
    }

    void changesReachTheCallerAndReloadOnlyOnSuccess()
    {
        signIn();
        server->route("DELETE", QStringLiteral("/api/recordings/r1"), ScriptedReply::json("", 404));
        // A failed delete throws HttpStatusError to the caller and triggers no reload of the list.
        QVERIFY_THROWS_EXCEPTION(HttpStatusError, awaitTask(library().deleteRecording(QStringLiteral("r1"))));
        QVERIFY(server->requestsTo(QStringLiteral("/api/recordings")).isEmpty());
        server->route("DELETE", QStringLiteral("/api/recordings/r1"), ScriptedReply::json("", 204));
        awaitTask(library().deleteRecording(QStringLiteral("r1")));
        // A successful delete reloads the list exactly once.
        QCOMPARE(server->requestsTo(QStringLiteral("/api/recordings")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(RecordingsLibraryTest)
#include "recordings_library_test.moc"
