// A signed-in listener's recordings against the real service: upload, list, waveform, crop and
// delete, and an upload that met a stopped service, which the next start completes.
#include "core/errors.h"
#include "marlowen/providers/providers.h"
#include "providers/recordings_library.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"
#include "test_data.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUuid>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

// Each test gets a fresh FakePlatform and Registry from init. The SignedInService and its server
// live for the whole run, so recordings a test leaves behind stay on the service for the tests
// after it.
class RecordingsAgainstServerTest : public QObject {
    Q_OBJECT

    SignedInService service;
    std::unique_ptr<FakePlatform> fake;
    // Replaced by each startApp, so a second start within one test drops the old registry and the
    // providers it held.
    std::unique_ptr<Registry> registry;

    // Looks the provider up in the current registry on every call, so after startApp it reaches
    // the new registry's library rather than the one from before.
    RecordingsLibraryNotifier &library() { return *registry->read(recordingsLibraryProvider); }

    // As at a start: the library is there before the account signs in.
    bool startApp()
    {
        // The fake platform is kept, so the data folder and anything else the old registry left in
        // it are still there for the new registry.
        registry = std::make_unique<Registry>(fake->platform);
        service.useIn(*registry);
        // The read only brings the notifier into being before sign-in; the returned reference is
        // discarded.
        library();
        // On false, service.error() holds the reason, which init prints.
        return service.signIn(*registry);
    }

    // A finished file of the recorder: the bytes given, under the data folder.
    Recording recordedFile(const QByteArray &audio, std::chrono::milliseconds length)
    {
        const QString folder = fake->directories->dataDir() + QStringLiteral("/recordings");
        QDir().mkpath(folder);
        // Only the first eight characters of the UUID go into the file name, for example
        // jazz_fm_stream_3f2a9c1e.mp3. The full UUID stays the recording's id.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString path = folder + QStringLiteral("/jazz_fm_stream_") + id.left(8) + QStringLiteral(".mp3");
        QFile file(path);
        // qFatal ends the whole test process, because QVERIFY cannot be used in a function that
        // returns a value.
        if (!file.open(QIODevice::WriteOnly) || file.write(audio) != audio.size())
            qFatal("cannot write the test recording");
        // endedAt below is this start plus the given length; for 6s that is 09:05:13.123.
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 5, 7, 123), Qt::LocalTime);
        return Recording{.id = id,
                         .filePath = path,
                         .stationName = QStringLiteral("Jazz FM"),
                         .stationuuid = QStringLiteral("96062a7b-0601-11e8-ae97-52543be04c81"),
                         .trackTitle = QStringLiteral("stream"),
                         .codec = QStringLiteral("MP3"),
                         .streamContentType = QStringLiteral("audio/mpeg"),
                         .bitrate = 128,
                         .startedAt = start,
                         .endedAt = start.addMSecs(length.count()),
                         .fileSize = audio.size()};
    }

    // Returns nullopt both while the library has no value (not loaded or failed) and when no entry
    // has the id; otherwise it returns the first matching entry.
    std::optional<Recording> listed(const QString &id)
    {
        if (!library().state().hasValue())
            return std::nullopt;
        for (const Recording &r : library().state().value())
            if (r.id == id)
                return r;
        return std::nullopt;
    }

private Q_SLOTS:
    // Starting the service once here means that a failure skips every test in the run.
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.error())); }

    void init()
    {
        fake = std::make_unique<FakePlatform>();
        QVERIFY2(startApp(), qPrintable(service.error()));
    }
    void cleanup()
    {
        // The registry goes first because it was built on fake->platform.
        registry.reset();
        fake.reset();
    }

    void uploadListWaveformCropAndDelete()
    {
        const Recording recording = recordedFile(testData(QStringLiteral("audio/tone_6s.mp3")), 6s);
        awaitTask(library().uploadRecording(recording), 60s);
        // After a successful upload the local file is gone and nothing is pending. The
        // stopped-service test checks the opposite of both.
        QVERIFY(!QFile::exists(*recording.filePath));
        QVERIFY(library().pendingUploads().isEmpty());
        const std::optional<Recording> stored = listed(recording.id);
        QVERIFY(stored);
        QCOMPARE(stored->trackTitle, QStringLiteral("stream"));
        QCOMPARE(stored->startedAt, recording.startedAt);
        QCOMPARE(stored->duration(), recording.duration());
        QCOMPARE(stored->fileSize, recording.fileSize);
        // The stored entry may have no local path, or the path it was uploaded from, but no other.
        QVERIFY(!stored->filePath || stored->filePath == recording.filePath);

        const std::shared_ptr<RecordingsApi> api = registry->read(recordingsApiProvider);
        const std::optional<QString> token = registry->read(storeProvider)->state().accessToken;
        const QList<double> peaks = awaitTask(api->waveform(token, recording.id), 60s);
        QVERIFY(!peaks.isEmpty());
        // Peaks must lie within 0..1, and at least one must be above 0.05, so a silent waveform
        // fails.
        QVERIFY(std::all_of(peaks.begin(), peaks.end(), [](double p) { return p >= 0 && p <= 1; }));
        QVERIFY(std::any_of(peaks.begin(), peaks.end(), [](double p) { return p > 0.05; }));

        const Recording cropped = awaitTask(library().cropRecording(recording.id, 1.0, 4.0), 60s);
        QCOMPARE(cropped.id, recording.id);
        QVERIFY(cropped.duration());
        // Cropping from 1.0 s to 4.0 s of the 6 s tone leaves 3000 ms, with less than 150 ms of
        // tolerance; the id is unchanged.
        QVERIFY2(qAbs(cropped.duration()->count() - 3000) < 150, qPrintable(QString::number(cropped.duration()->count())));
        // The list already holds the cropped duration, with no reload in between.
        QCOMPARE(listed(recording.id)->duration(), cropped.duration());
        QVERIFY(!awaitTask(api->waveform(token, recording.id), 60s).isEmpty());

        awaitTask(library().updateRecording(recording.id, QStringLiteral("So What"), QStringLiteral("Jazz FM"),
                                            QStringLiteral("live"), {QStringLiteral("jazz")}), 30s);
        QCOMPARE(listed(recording.id)->trackTitle, QStringLiteral("So What"));
        QCOMPARE(listed(recording.id)->tags, QStringList{QStringLiteral("jazz")});

        awaitTask(library().deleteRecording(recording.id), 30s);
        QVERIFY(!listed(recording.id));
    }

    void aRefusedCropSaysWhy_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("reason");
        // Equal start and end make an empty range. The 10–20 s row lies wholly past the 3 s tone.
        // Reasons are compared as message prefixes.
        QTest::addRow("handles that meet") << 2.0 << 2.0 << "HTTP 400: \"startSec\" must be before \"endSec\"";
        QTest::addRow("past the end") << 10.0 << 20.0 << "HTTP 400: The range lies past the end of the recording";
    }
    void aRefusedCropSaysWhy()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, reason);
        const Recording recording = recordedFile(testData(QStringLiteral("audio/tone_3s.mp3")), 3s);
        awaitTask(library().uploadRecording(recording), 60s);
        QVERIFY(listed(recording.id));
        // Only HttpStatusError is caught. A crop that succeeds reaches QFAIL, and any other
        // exception leaves the test.
        try {
            awaitTask(library().cropRecording(recording.id, start, end), 60s);
            QFAIL("no error");
        } catch (const HttpStatusError &error) {
            QVERIFY2(error.message().startsWith(reason), qPrintable(error.message()));
        }
        awaitTask(library().deleteRecording(recording.id), 30s);
    }

    void anUploadWhileTheServiceIsDownWaitsForTheNextStart()
    {
        const Recording recording = recordedFile(testData(QStringLiteral("audio/tone_3s.mp3")), 3s);
        // Killing the server before the upload makes the upload meet a stopped service.
        service.server().kill();
        // The awaited upload does not throw: it ends with the file kept and one upload pending.
        awaitTask(library().uploadRecording(recording), 60s);
        QVERIFY(QFile::exists(*recording.filePath));
        QCOMPARE(library().pendingUploads().size(), 1);

        QVERIFY(service.restartAfterCrash());
        // The new registry stands for the next start. Its library finds the pending upload and
        // completes it without being asked, which the two QTRY checks poll for.
        QVERIFY2(startApp(), qPrintable(service.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(*recording.filePath), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(listed(recording.id).has_value(), 30000);
        QVERIFY(library().pendingUploads().isEmpty());
        awaitTask(library().deleteRecording(recording.id), 30s);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(RecordingsAgainstServerTest)
#include "recordings_against_server_test.moc"
