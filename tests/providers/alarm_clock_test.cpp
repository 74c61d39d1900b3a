/*
 * Tests the alarm's pure rules (next ring time, rising volume, the tone's WAV data) and the alarm
 * clock itself over the real engine with fake audio players on virtual time. All times are in
 * January 2026 in UTC, and the process time zone is forced to UTC so local time matches. The
 * platform's first fake player is the engine's radio; a second appears only when the station fails
 * and the tone takes over. setAlarm stores settings that schedule the next ring. Advancing virtual
 * time to 7:00 opens the station at volume zero and raises it over thirty seconds; a failed open
 * switches to the tone with a stop action on a banner.
 */
#include "app/notice_controller.h"
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "providers/alarm_clock.h"
#include "providers/alarm_rules.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QDataStream>
#include <QFile>
#include <QTest>

#include <ctime>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Lets QTest data columns hold milliseconds.
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {
RadioStation wakeStation()
{
    RadioStation s;
    s.stationuuid = QStringLiteral("uuid-morning");
    s.name = QStringLiteral("Morning FM");
    // The tests never let this open run on its own; they settle it by hand with finishOpen or
    // failOpen.
    s.url = s.urlResolved = QStringLiteral("http://127.0.0.1:9/morning.mp3");
    return s;
}
// 1 January 2026 is a Thursday.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    // Day is the day of January 2026: 2 is a Friday, 3 a Saturday, 5 a Monday.
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute, second), Qt::UTC);
}
} // namespace

class AlarmClockTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<AudioNotifier> engine;
    std::shared_ptr<AlarmClock> alarm;
    std::shared_ptr<NoticeController> notices;

    void advance(milliseconds by) { time->scheduler.advance(by); }
    FakeAudioPlayer *radio() const { return platform->audioPlayers.first(); }
    // Null until the alarm creates a second player for the tone.
    FakeAudioPlayer *tone() const { return platform->audioPlayers.size() > 1 ? platform->audioPlayers.at(1).data() : nullptr; }
    void setAlarm(int weekdays = AlarmSettings::everyDay)
    {
        // The rise ends at this volume of 0.8.
        alarm->setSettings({.enabled = true, .time = QTime(7, 0), .weekdays = weekdays, .station = wakeStation(), .volume = 0.8});
    }
    // To the alarm's time; the station's open is then under way.
    void ringAtSeven()
    {
        // Virtual time starts at midnight on 1 January. One second short of 7:00 nothing has
        // opened; the last second rings, with the engine held at volume zero while the station
        // opens.
        advance(7h - 1s);
        QVERIFY(radio()->openedUrls.isEmpty());
        advance(1s);
        QVERIFY(alarm->isRinging());
        QVERIFY(radio()->isOpenPending());
        QCOMPARE(engine->state().volume, 0.0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The alarm keeps local time; the tests' times are UTC.
        qputenv("TZ", "UTC");
        tzset();
    }

    void nextRing_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("weekdays");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        const int friday = AlarmSettings::weekdayBit(Qt::Friday);
        const int sunday = AlarmSettings::weekdayBit(Qt::Sunday);
        // The ring time itself counts as passed: at 7:00 on Monday the next ring is Tuesday.
        // Friday at 20:00 with workdays skips to Monday the 5th. Only Friday, asked on Friday
        // after 7:00, waits until the 9th.
        QTest::addRow("later today") << at(5, 6) << AlarmSettings::workdays << at(5, 7);
        QTest::addRow("at the time itself: the next day") << at(5, 7) << AlarmSettings::workdays << at(6, 7);
        QTest::addRow("a second past: the next day") << at(5, 7, 0, 1) << AlarmSettings::workdays << at(6, 7);
        QTest::addRow("friday evening: monday") << at(2, 20) << AlarmSettings::workdays << at(5, 7);
        QTest::addRow("only friday, on a friday after it: a week on") << at(2, 8) << friday << at(9, 7);
        QTest::addRow("only sunday, from a thursday") << at(1, 12) << sunday << at(4, 7);
        QTest::addRow("every day, late at night") << at(3, 23, 59) << AlarmSettings::everyDay << at(4, 7);
        QTest::addRow("no weekday: never") << at(5, 6) << 0 << QDateTime();
    }
    void nextRing()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, weekdays);
        QFETCH(QDateTime, expected);
        const auto next = AlarmRules::nextRing(now, QTime(7, 0), weekdays);
        QCOMPARE(next.has_value(), expected.isValid());
        if (next)
            QCOMPARE(*next, expected);
    }

    void risingVolume_data()
    {
        QTest::addColumn<milliseconds>("since");
        QTest::addColumn<double>("expected");
        // The rise is linear over thirty seconds: with a target of 0.6, ten seconds give 0.2 and
        // fifteen give 0.3. From thirty seconds on it stays at 0.6.
        QTest::addRow("start: silent") << 0ms << 0.0;
        QTest::addRow("a third of the way") << milliseconds(10s) << 0.2;
        QTest::addRow("half way") << milliseconds(15s) << 0.3;
        QTest::addRow("the end: the alarm's volume") << milliseconds(30s) << 0.6;
        QTest::addRow("after the end: no louder") << milliseconds(1min) << 0.6;
    }
    void risingVolume()
    {
        QFETCH(milliseconds, since);
        QFETCH(double, expected);
        QVERIFY(qAbs(AlarmRules::risingVolume(0.6, since) - expected) < 1e-9);
    }

    // Reads the canonical 44-byte header: the RIFF size plus 8 equals the file size; the format is
    // PCM (1), mono and 16-bit. The data is sampleRate × seconds × 2 bytes. The first second peaks
    // loudly without reaching full scale, and the sample at half a second is silent.
    void theToneIsAPlayableWaveFile()
    {
        const QByteArray wav = AlarmRules::toneWav();
        QDataStream in(wav);
        in.setByteOrder(QDataStream::LittleEndian);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // Skips "RIFF" to reach the size field.
        in.skipRawData(4);
        quint32 riffSize = 0;
        in >> riffSize;
        QCOMPARE(qsizetype(riffSize) + 8, wav.size());
        // Skips "WAVEfmt " to reach the format chunk's size.
        in.skipRawData(8);
        quint32 formatSize = 0, rate = 0, byteRate = 0;
        quint16 format = 0, channels = 0, align = 0, bits = 0;
        in >> formatSize >> format >> channels >> rate >> byteRate >> align >> bits;
        QCOMPARE(format, quint16(1));
        QCOMPARE(channels, quint16(1));
        QCOMPARE(rate, quint32(AlarmRules::toneSampleRate));
        QCOMPARE(bits, quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(wav.size(), 44 + AlarmRules::toneSampleRate * AlarmRules::toneSeconds * 2);
        // Loud in its beeps, silent between them, with no clipping.
        const auto *samples = reinterpret_cast<const qint16 *>(wav.constData() + 44);
        int loudest = 0;
        for (int i = 0; i < AlarmRules::toneSampleRate; ++i)
            loudest = std::max(loudest, std::abs(int(samples[i])));
        QVERIFY(loudest > 15000 && loudest < 32767);
        QCOMPARE(samples[AlarmRules::toneSampleRate / 2], qint16(0));
    }

    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        engine = registry->read(audioPlayerProvider);
        alarm = registry->read(alarmClockProvider);
        notices = registry->read(noticeControllerProvider);
    }
    // The shared pointers are released before the registry that made them.
    void cleanup()
    {
        QVERIFY(platform->http->waitUntilIdle());
        alarm.reset();
        notices.reset();
        engine.reset();
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    // Off by default: no next ring and no timer. Setting it schedules 7:00 on the first day, and
    // saving to preferences lets a later start load equal settings. Clearing the settings removes
    // the pending timer again.
    void offUntilSetAndKeptInThePreferences()
    {
        QVERIFY(!alarm->nextRing());
        QCOMPARE(time->scheduler.pendingTimers(), 0);
        setAlarm();
        QCOMPARE(alarm->nextRing().value_or(QDateTime()), at(1, 7));
        // A later start reads the same alarm.
        const AlarmSettings kept = AlarmSettings::load(*platform->preferences);
        QCOMPARE(kept, alarm->settings());
        alarm->setSettings({});
        QVERIFY(!alarm->nextRing());
        QCOMPARE(time->scheduler.pendingTimers(), 0);
    }

    // Fifteen seconds into the rise the volume is 0.4, half of 0.8. At thirty it reaches 0.8,
    // ringing ends, no tone player was ever made, and the next ring moves to the 2nd.
    void wakesToTheStationWithTheVolumeRisingOverHalfAMinute()
    {
        setAlarm();
        ringAtSeven();
        radio()->finishOpen();
        QTRY_COMPARE(engine->state().status, PlayStatus::playing);
        QCOMPARE(engine->state().station->stationuuid, QStringLiteral("uuid-morning"));
        advance(15s);
        QVERIFY(qAbs(engine->state().volume - 0.4) < 1e-9);
        QVERIFY(alarm->isRinging());
        advance(15s);
        QCOMPARE(engine->state().volume, 0.8);
        QVERIFY(!alarm->isRinging());
        QVERIFY(tone() == nullptr);
        // Set again for the next day.
        QCOMPARE(alarm->nextRing().value_or(QDateTime()), at(2, 7));
    }

    // Only Saturday the 3rd: two whole days pass without an open, then seven more hours ring once.
    void ringsOnlyOnTheChosenWeekdays()
    {
        setAlarm(AlarmSettings::weekdayBit(Qt::Saturday));
        advance(24h);
        QVERIFY(radio()->openedUrls.isEmpty());
        advance(24h);
        QVERIFY(radio()->openedUrls.isEmpty());
        QCOMPARE(alarm->nextRing().value_or(QDateTime()), at(3, 7));
        advance(7h);
        QVERIFY(alarm->isRinging());
        QCOMPARE(radio()->openedUrls.size(), 1);
    }

    void aStationThatCannotBeReachedGivesWayToTheTone_data()
    {
        QTest::addColumn<bool>("timesOut");
        QTest::addRow("refused") << false;
        QTest::addRow("no answer in time") << true;
    }
    // Refusal and timeout both switch to the tone. It plays a local WAV file from volume zero and
    // rises like the station, while the engine is put back to 0.8. The banner names the station
    // and offers only the stop action. Stopping ends the tone and the ringing, hides the banner,
    // sends nothing more to the tone's player, and sets the next ring for the 2nd.
    void aStationThatCannotBeReachedGivesWayToTheTone()
    {
        QFETCH(bool, timesOut);
        setAlarm();
        ringAtSeven();
        if (timesOut)
            radio()->failOpen(TimeoutError(QStringLiteral("No audio within 15 s")));
        else
            radio()->failOpen(SocketError(QStringLiteral("Connection refused")));
        QTRY_VERIFY(tone() != nullptr);
        QVERIFY(alarm->isToneSounding());
        QCOMPARE(tone()->openedUrls.size(), 1);
        const QUrl toneUrl = tone()->openedUrls.first();
        QVERIFY(toneUrl.isLocalFile());
        QFile file(toneUrl.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("RIFF"));
        QVERIFY(tone()->calls.contains(QStringLiteral("play")));
        QCOMPARE(tone()->volume, 0.0);
        // The engine is not left silent for the listener's next play.
        QCOMPARE(engine->state().volume, 0.8);
        QVERIFY(notices->bannerText().contains(QStringLiteral("Morning FM could not be reached")));
        QCOMPARE(notices->bannerActions(), QStringList{AlarmClock::stopAction});

        advance(15s);
        QVERIFY(qAbs(tone()->volume - 0.4) < 1e-9);
        advance(15s);
        QCOMPARE(tone()->volume, 0.8);
        QVERIFY(alarm->isToneSounding());

        notices->triggerBannerAction(AlarmClock::stopAction);
        QVERIFY(!alarm->isToneSounding());
        QVERIFY(!alarm->isRinging());
        QCOMPARE(tone()->calls.last(), QStringLiteral("stop"));
        QVERIFY(!notices->bannerVisible());
        // Nothing more reaches the tone's player.
        const qsizetype callsAtStop = tone()->calls.size();
        advance(1min);
        QCOMPARE(tone()->calls.size(), callsAtStop);
        QCOMPARE(alarm->nextRing().value_or(QDateTime()), at(2, 7));
    }

    // A tone that completes inside its limit is opened again, giving two opens. A completion after
    // toneLongest has passed ends the tone without a third open.
    void theToneStartsOverUntilItsLimit()
    {
        setAlarm();
        ringAtSeven();
        radio()->failOpen(SocketError(QStringLiteral("Connection refused")));
        QTRY_VERIFY(tone() != nullptr);
        tone()->finishOpen();
        QTRY_COMPARE(tone()->processingState(), AudioPlayer::ProcessingState::Ready);
        advance(milliseconds(std::chrono::seconds(AlarmRules::toneSeconds)));
        tone()->complete();
        QCOMPARE(tone()->openedUrls.size(), 2);
        advance(AlarmRules::toneLongest);
        tone()->finishOpen();
        tone()->complete();
        QVERIFY(!alarm->isToneSounding());
        QCOMPARE(tone()->openedUrls.size(), 2);
    }

    // Five seconds in, the listener sets 0.1; the alarm stops ringing, and thirty more seconds
    // leave the volume at 0.1.
    void aListenerWhoTakesOverEndsTheRise()
    {
        setAlarm();
        ringAtSeven();
        radio()->finishOpen();
        QTRY_COMPARE(engine->state().status, PlayStatus::playing);
        advance(5s);
        auto turnedDown = startTask(engine->setVolume(0.1));
        QVERIFY(waitFor(turnedDown));
        advance(1s);
        QVERIFY(!alarm->isRinging());
        advance(30s);
        QCOMPARE(engine->state().volume, 0.1);
    }

    // Without a station the alarm is enabled but never scheduled, and no timer is pending.
    void anAlarmWithoutAStationIsNotSet()
    {
        alarm->setSettings({.enabled = true, .time = QTime(7, 0), .weekdays = AlarmSettings::everyDay});
        QVERIFY(!alarm->nextRing());
        QCOMPARE(time->scheduler.pendingTimers(), 0);
    }

    // Each unreadable value falls back to its default; only the readable enabled flag survives.
    void unreadablePreferencesFallBackToTheDefaults()
    {
        platform->preferences->values.insert(QStringLiteral("alarm/time"), QStringLiteral("25:99"));
        platform->preferences->values.insert(QStringLiteral("alarm/weekdays"), QStringLiteral("every"));
        platform->preferences->values.insert(QStringLiteral("alarm/station"), QByteArray("{not json"));
        platform->preferences->values.insert(QStringLiteral("alarm/volume"), QStringLiteral("loud"));
        platform->preferences->values.insert(QStringLiteral("alarm/enabled"), true);
        const AlarmSettings loaded = AlarmSettings::load(*platform->preferences);
        QCOMPARE(loaded, (AlarmSettings{.enabled = true}));
    }
};

// No window is created here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(AlarmClockTest)
#include "alarm_clock_test.moc"
