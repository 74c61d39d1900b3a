/*
 * Tests the active recording against the real recorder streaming from loopback ICY sources, and
 * the now-playing record button both as pure rules and live over the engine, all on virtual time.
 * Each test slot gets a fresh virtual clock, loopback service, fake platform and registry from
 * init(). Cleanup stops any recording the registry created, drains the fake HTTP client and tears
 * everything down in reverse order. Tests that need a signed-out listener call makeRegistry(false)
 * to replace the signed-in registry. play() starts the engine on a station and completes the fake
 * player's open so the engine reaches playing before the button or recorder looks at it.
 */
#include "providers/recording_provider.h"
#include "screens/now_playing/record_button_controller.h"

#include "app/notice_controller.h"
#include "core/virtual_scheduler.h"
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "icy_source.h"

#include "theme/neu_style.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Registers the module's QML types once, so the component in the player-bar test can import
// Halcyra.
extern void qml_register_types_Halcyra();

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// The name feeds the recorded file's name: uuid "one" gives "Loopback one", and the first
// recording test expects a path starting "loopback_one_a_" once the track title is "A".
RadioStation stationAt(const QUrl &address, const QString &uuid)
{
    RadioStation s;
    s.stationuuid = uuid;
    s.name = QStringLiteral("Loopback ") + uuid;
    s.codec = QStringLiteral("MP3");
    s.bitrate = 128;
    s.url = address.toString();
    return s;
}

// Signed in means the state carries an access token; signed out leaves the default state
// untouched.
MarlowenState signedIn(bool in)
{
    MarlowenState state;
    if (in)
        state.accessToken = QStringLiteral("token");
    return state;
}
} // namespace

// The active recording over the real recorder and loopback stations, and the record button
// of the now-playing screen over the real engine (a fake audio player), on virtual time.
class ActiveRecordingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> service;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    // Kept as a member so every read of the store returns this one notifier; it is released after
    // the registry in cleanup.
    std::shared_ptr<MarlowenNotifier> account;

    // Replaces any earlier registry, so a test may call it again after init. The settings override
    // captures the loopback service's base URL, so requests the app posts under
    // /api/radio/station/ reach the route set in init.
    void makeRegistry(bool withAccount)
    {
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = service->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        account = std::make_shared<MarlowenNotifier>(nullptr, signedIn(withAccount));
        registry->overrideWith(storeProvider, [account = account](Ref &) { return account; });
    }
    // The fake player never finishes opening by itself, so without finishOpen the waitFor would
    // time out. The last fake player in the list is the one the engine created most recently.
    void play(const RadioStation &station)
    {
        auto engine = registry->read(audioPlayerProvider);
        auto probe = startTask(engine->play(station));
        platform->audioPlayers.last()->finishOpen();
        QVERIFY(waitFor(probe));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qml_register_types_Halcyra();
        useNeuStyle();
    }
    void init()
    {
        // Virtual time is created first and destroyed last, so it outlives everything built on it.
        time = std::make_unique<ScopedVirtualTime>();
        service = std::make_unique<TestHttpServer>();
        QVERIFY(service->listen());
        // Answers those posts with an empty scripted reply.
        service->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        makeRegistry(true);
    }
    void cleanup()
    {
        // Checking contains first avoids creating the recording provider in tests that never read
        // it.
        if (registry && registry->contains(activeRecordingProvider.keyFor()))
            awaitTask(registry->read(activeRecordingProvider)->stopRecording());
        // A stopped recorder's read of its connection ends on the next turn of the loop.
        QCoreApplication::sendPostedEvents();
        // Waits for the fake platform's HTTP client to have no requests in flight, so none is cut
        // off by the teardown below.
        QVERIFY(platform->http->waitUntilIdle());
        registry.reset();
        account.reset();
        platform.reset();
        service.reset();
        time.reset();
    }

    // 125:40 shows minutes are not folded into hours; a negative duration clamps to 00:00.
    void elapsedLabel_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("just started") << 0 << u"00:00"_qs;
        QTest::addRow("seven minutes five") << 7 * 60 + 5 << u"07:05"_qs;
        QTest::addRow("an hour is not wrapped") << 125 * 60 + 40 << u"125:40"_qs;
        QTest::addRow("a clock set back counts as nothing") << -30 << u"00:00"_qs;
    }
    void elapsedLabel()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(RecordButtonRules::elapsedText(std::chrono::seconds(seconds)), text);
    }

    // A start 123 s before now gives "02:03" and the taller box of 54; recording this station
    // without a known start is highlighted but shows no label and keeps the idle height of 38.
    void buttonView_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("recordedStation");
        QTest::addColumn<bool>("withStart");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("height");
        QTest::addRow("idle") << false << QString() << false << false << QString() << 38;
        QTest::addRow("recording another station") << true << u"other"_qs << true << false << QString() << 38;
        QTest::addRow("recording this station") << true << u"this"_qs << true << true << u"02:03"_qs << 54;
        QTest::addRow("recording this station, start unknown") << true << u"this"_qs << false << true << QString() << 38;
    }
    void buttonView()
    {
        QFETCH(bool, recording);
        QFETCH(QString, recordedStation);
        QFETCH(bool, withStart);
        QFETCH(bool, highlighted);
        QFETCH(QString, label);
        QFETCH(int, height);
        const QDateTime now(QDate(2026, 1, 1), QTime(12, 0, 0));
        ActiveRecordingState state;
        if (recording) {
            state.status = RecordingStatus::recording;
            state.stationUuid = recordedStation;
            if (withStart)
                state.startedAt = now.addSecs(-123);
        }
        // "this" is the station on screen, so only a recording whose uuid matches it is
        // highlighted.
        const auto view = RecordButtonRules::view(state, u"this"_qs, now);
        QCOMPARE(view.recordingThisStation, highlighted);
        QCOMPARE(view.elapsedText, label);
        QCOMPARE(view.boxHeight, height);
        QCOMPARE(view.tooltip, highlighted ? u"Stop recording"_qs : u"Record"_qs);
    }

    void buttonPress_data()
    {
        QTest::addColumn<bool>("recordingThis");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("tap");
        QTest::addRow("recording this station: stop") << true << true << int(RecordButtonRules::Tap::stopRecording);
        QTest::addRow("signed in: record") << false << true << int(RecordButtonRules::Tap::startRecording);
        QTest::addRow("signed out: ask to sign in") << false << false << int(RecordButtonRules::Tap::askToSignIn);
    }
    void buttonPress()
    {
        QFETCH(bool, recordingThis);
        QFETCH(bool, signedIn);
        QFETCH(int, tap);
        QCOMPARE(int(RecordButtonRules::tap(recordingThis, signedIn)), tap);
    }

    // Fields named in the change set replace the old ones and all others are kept; an empty change
    // set yields an equal state.
    void copyWithChangesOnlyTheProgress()
    {
        const ActiveRecordingState state{.status = RecordingStatus::recording, .stationUuid = u"s"_qs,
                                         .currentTrackTitle = u"stream"_qs, .bytesWritten = 10,
                                         .startedAt = QDateTime(QDate(2026, 1, 1), QTime(1, 0))};
        const auto next = state.copyWith({.bytesWritten = 8202, .currentTrackTitle = u"A"_qs});
        QCOMPARE(next.bytesWritten, qint64(8202));
        QCOMPARE(next.currentTrackTitle, std::optional<QString>(u"A"_qs));
        QCOMPARE(next.stationUuid, state.stationUuid);
        QCOMPARE(next.startedAt, state.startedAt);
        QCOMPARE(state.copyWith({}), state);
    }

    // Starting records at once; "stream" is the title before any in-band title arrives. Nine plain
    // intervals and one carrying title "A" make ten intervals of 1000 bytes, so bytesWritten is
    // 10000 when the title changes. The change completes the first file, and the next 100 bytes of
    // audio go to a second file. That second file is completed by stopping and carries title "A"
    // and size 100.
    void aRecordingFollowsItsStationUntilStopped()
    {
        IcySource source(1000);
        auto recording = registry->read(activeRecordingProvider);
        QSignalSpy files(recording.get(), &RecordingNotifier::recordingComplete);
        awaitTask(recording->startRecording(stationAt(source.url(), u"one"_qs)));
        QVERIFY(recording->isRecording());
        QCOMPARE(recording->state().stationUuid, std::optional<QString>(u"one"_qs));
        // The start time is the virtual scheduler's now in local time, so it is exact.
        QCOMPARE(recording->state().startedAt, std::optional<QDateTime>(time->scheduler.now().toLocalTime()));
        QCOMPARE(recording->state().currentTrackTitle, std::optional<QString>(u"stream"_qs));
        IcyBody body(1000);
        for (int i = 0; i < 9; ++i)
            body.interval();
        body.interval(IcyBody::titleField("A")).audio(100);
        source.stream().write(body.body());
        // QTRY because the recorder reads its connection on the event loop.
        QTRY_COMPARE(recording->state().currentTrackTitle, std::optional<QString>(u"A"_qs));
        QCOMPARE(recording->state().bytesWritten, qint64(10000));
        QCOMPARE(files.size(), 1);
        awaitTask(recording->stopRecording());
        QCOMPARE(recording->state(), ActiveRecordingState::idle());
        QCOMPARE(files.size(), 2);
        const auto last = files.at(1).at(0).value<Recording>();
        QCOMPARE(last.trackTitle, u"A"_qs);
        QCOMPARE(last.fileSize, qint64(100));
        QCOMPARE(last.stationuuid, u"one"_qs);
        QVERIFY(last.filePath->startsWith(platform->directories->dataDir() + u"/recordings/loopback_one_a_"_qs));
    }

    // Signed out, starting is a no-op: the state stays idle and the source never receives a
    // request.
    void signedOutNothingIsRecorded()
    {
        makeRegistry(false);
        IcySource source(1000);
        auto recording = registry->read(activeRecordingProvider);
        awaitTask(recording->startRecording(stationAt(source.url(), u"one"_qs)));
        QCOMPARE(recording->state(), ActiveRecordingState::idle());
        QVERIFY(source.server().requests().isEmpty());
    }

    // The first source sends no titles, so its 600 bytes reach the file at once. Starting the
    // second station completes the first file with those 600 bytes. The new recording starts from
    // zero on a single request to the second source.
    void recordingASecondStationEndsTheFirst()
    {
        IcySource first(0);
        IcySource second(1000);
        auto recording = registry->read(activeRecordingProvider);
        QSignalSpy files(recording.get(), &RecordingNotifier::recordingComplete);
        awaitTask(recording->startRecording(stationAt(first.url(), u"one"_qs)));
        first.stream().write(IcyBody(1000).audio(600).body());
        QTRY_COMPARE(recording->state().bytesWritten, qint64(600));
        awaitTask(recording->startRecording(stationAt(second.url(), u"two"_qs)));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).at(0).value<Recording>().stationuuid, u"one"_qs);
        QCOMPARE(files.at(0).at(0).value<Recording>().fileSize, qint64(600));
        QCOMPARE(recording->state().stationUuid, std::optional<QString>(u"two"_qs));
        QCOMPARE(recording->state().bytesWritten, qint64(0));
        QVERIFY(recording->isRecording());
        QCOMPARE(second.server().requests().size(), 1);
    }

    // The station going away ends the recording: the button stops showing it, and a notice says why.
    void aRecordingThatStopsByItselfGoesBackToIdleWithANotice()
    {
        // Without titles every chunk reaches the file at once, so the count shows what arrived.
        IcySource source(0);
        // Playing gives the button a current station to record.
        play(stationAt(source.url(), u"one"_qs));
        RecordButtonController button;
        button.setRegistry(registry.get());
        button.press();
        auto recording = registry->read(activeRecordingProvider);
        QTRY_VERIFY(recording->isRecording());
        QVERIFY(button.recordingThisStation());
        QVERIFY(button.isTicking());
        QSignalSpy files(recording.get(), &RecordingNotifier::recordingComplete);
        source.stream().write(IcyBody(1000).audio(700).body());
        QTRY_COMPARE(recording->state().bytesWritten, qint64(700));
        // Closing the source's stream ends the recording on its own: one file of 700 bytes is
        // completed, the button stops highlighting and ticking, and the snack bar shows the
        // stream-ended notice.
        source.stream().close();
        QTRY_VERIFY(!recording->isRecording());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).at(0).value<Recording>().fileSize, qint64(700));
        QVERIFY(!button.recordingThisStation());
        QVERIFY(!button.isTicking());
        QCOMPARE(registry->read(noticeControllerProvider)->snackBarText(), StreamRecorderService::streamEndedNotice());
    }

    void theButtonCountsSecondsOnlyWhileItsStationRecords()
    {
        IcySource source(1000);
        play(stationAt(source.url(), u"one"_qs));
        RecordButtonController button;
        button.setRegistry(registry.get());
        QVERIFY(!button.isTicking());
        // 38 is the idle height; 54 is the height while elapsed time is shown.
        QCOMPARE(button.boxHeight(), 38);
        button.press();
        QTRY_VERIFY(button.recordingThisStation());
        QCOMPARE(button.elapsedText(), u"00:00"_qs);
        QCOMPARE(button.boxHeight(), 54);
        // Connected (the station's head is in) before time moves on.
        QTRY_COMPARE(registry->read(activeRecordingProvider)->state().currentTrackTitle, std::optional<QString>(u"stream"_qs));
        // Sixty-five seconds of virtual time read as "01:05", since the label follows the
        // scheduler's clock from the recording's start.
        time->scheduler.advance(65s);
        QCOMPARE(button.elapsedText(), u"01:05"_qs);
        // A second press stops, because the button is recording its own station.
        button.press();
        QTRY_VERIFY(!button.recordingThisStation());
        QVERIFY(!button.isTicking());
        QCOMPARE(button.elapsedText(), QString());
    }

    void signedOutThePressAsksToSignIn()
    {
        makeRegistry(false);
        IcySource source(1000);
        play(stationAt(source.url(), u"one"_qs));
        RecordButtonController button;
        button.setRegistry(registry.get());
        button.press();
        // Signed out, the press only shows a snack bar and starts nothing.
        QCOMPARE(registry->read(noticeControllerProvider)->snackBarText(), u"Please log in to record"_qs);
        QVERIFY(!registry->read(activeRecordingProvider)->isRecording());
        // After the snack bar's duration of virtual time it hides by itself.
        time->scheduler.advance(NoticeController::snackBarDuration);
        QVERIFY(!registry->read(noticeControllerProvider)->snackBarVisible());
    }

    // The player bar's badge follows the app's one active recording.
    void thePlayerBarShowsRecWhileARecordingRuns()
    {
        IcySource source(1000);
        play(stationAt(source.url(), u"one"_qs));
        // The QML PlayerBar finds the registry through the global instance. The scope guard clears
        // it even when a QVERIFY returns early.
        Registry::setInstance(registry.get());
        const auto resetInstance = qScopeGuard([] { Registry::setInstance(nullptr); });
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nimport Halcyra\n"
                          "Window { width: 640; height: 80; visible: true; PlayerBar { objectName: \"bar\"; width: parent.width } }",
                          QUrl());
        // The window is held in a unique_ptr so it is destroyed before this function returns.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *badge = window->findChild<QQuickItem *>(QStringLiteral("recordingBadge"));
        QVERIFY(badge);
        QVERIFY(!badge->isVisible());
        auto recording = registry->read(activeRecordingProvider);
        awaitTask(recording->startRecording(stationAt(source.url(), u"one"_qs)));
        QTRY_VERIFY(badge->isVisible());
        awaitTask(recording->stopRecording());
        QTRY_VERIFY(!badge->isVisible());
        // The window goes first, and the deferred deletes are flushed while the global registry
        // instance is still set, so no QML object outlives it.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The player-bar test creates a window, so this main builds a GUI application object.
QTEST_MAIN(ActiveRecordingTest)
#include "active_recording_test.moc"
