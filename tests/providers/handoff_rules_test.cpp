// The handoff between the listener's devices, as tables: which record is offered, the
// banner's text, and when a heartbeat stops here for another device.
#include "platform/ports.h"
#include "providers/handoff_rules.h"
#include "services/podcast_api.h"
#include "providers/player_state.h"
#include "services/device_identity.h"

#include "fake_platform.h"

#include <QJsonDocument>
#include <QTest>
#include <QUuid>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// A fixed UTC instant that every record's age is measured from, so the rows do not depend on the
// wall clock.
const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(18, 0, 0), Qt::UTC);

// Swaps every single quote for a double quote before parsing, so a value can never contain an
// apostrophe. Unparseable text yields an empty object. A secondsOld of 60 sets updated_at to
// 17:59:00 UTC, and a negative value dates the record in the future. LLONG_MIN leaves the record
// without any updated_at.
QJsonObject record(const char *singleQuoted, qint64 secondsOld)
{
    QJsonObject object = QJsonDocument::fromJson(QByteArray(singleQuoted).replace('\'', '"')).object();
    if (secondsOld != LLONG_MIN)
        object.insert(QStringLiteral("updated_at"), now.addSecs(-secondsOld).toString(Qt::ISODate));
    return object;
}

// Another device ("laptop") playing a named station; 725.9 s shows as 12:05 in the banner, since
// 725 s is 12 min 5 s and the fraction is dropped.
const char *radio = "{'item':{'type':'radio','station':{'name':'Morning Show'}},'device_id':'laptop','device_name':'Laptop',"
                    "'is_playing':true,'position_seconds':725.9}";

} // namespace

class HandoffRulesTest : public QObject {
    Q_OBJECT

    static RadioStation station()
    {
        RadioStation lofi;
        lofi.stationuuid = QStringLiteral("s-1");
        lofi.name = QStringLiteral("Lofi \"Loop\"");
        lofi.url = QStringLiteral("http://127.0.0.1:9/lofi");
        return lofi;
    }
    static PodcastEpisode episode()
    {
        PodcastEpisode episode;
        episode.episodeId = QStringLiteral("e-7");
        episode.showId = QStringLiteral("p-1");
        episode.title = QStringLiteral("Morning \"Show\"");
        episode.audioUrl = QStringLiteral("http://127.0.0.1:9/e-7.mp3");
        episode.durationSeconds = 3600;
        return episode;
    }
    static Podcast show()
    {
        Podcast show;
        show.showId = QStringLiteral("p-1");
        show.title = QStringLiteral("Mornings");
        return show;
    }
private Q_SLOTS:
    // Each row pairs a stored record with the banner expected from it. An empty banner means no
    // candidate. The rows cover age, ownership, missing or mistyped fields, and the fallback words
    // used when a title, device name or position is absent.
    void candidate_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("banner"); // empty: no candidate
        QTest::addRow("radio, position truncated") << record(radio, 60)
                                                   << "Continue \u201CMorning Show\u201D from 12:05 \u2014 last played on Laptop";
        // The age cutoff lies somewhere between this row's 11 hours and the next row's 13 hours.
        QTest::addRow("11 hours old") << record(radio, 11 * 3600) << "Continue \u201CMorning Show\u201D from 12:05 \u2014 last played on Laptop";
        QTest::addRow("13 hours old") << record(radio, 13 * 3600) << "";
        // A record dated ten minutes ahead of now is still offered, so clock skew between devices
        // does not hide it.
        QTest::addRow("in the future") << record(radio, -600) << "Continue \u201CMorning Show\u201D from 12:05 \u2014 last played on Laptop";
        // The record's device_id equals the id passed as this device's own in candidate(), so the
        // listener is never offered their own playback.
        QTest::addRow("this device's own") << record("{'item':{'type':'radio'},'device_id':'this'}", 5) << "";
        QTest::addRow("no device id") << record("{'item':{'type':'radio'}}", 5) << "";
        // A numeric device_id counts as no id at all.
        QTest::addRow("device id not a text") << record("{'item':{'type':'radio'},'device_id':7}", 5) << "";
        QTest::addRow("no item") << record("{'device_id':'laptop'}", 5) << "";
        QTest::addRow("the empty record of an account that never reported") << record("{}", LLONG_MIN) << "";
        QTest::addRow("no date") << record("{'item':{'type':'radio'},'device_id':'laptop'}", LLONG_MIN) << "";
        // A position of 0 drops the "from" part entirely, and a missing station name falls back to
        // the word "station".
        QTest::addRow("station without a name, position 0")
                << record("{'item':{'type':'radio','station':{}},'device_id':'laptop','position_seconds':0}", 5)
                << "Continue \u201Cstation\u201D \u2014 last played on another device";
        // 4503 s is 75 × 60 + 3, giving 75:03; minutes are not folded into hours. An empty device
        // name is treated like a missing one.
        QTest::addRow("75 minutes into an episode, empty device name")
                << record("{'item':{'type':'podcast','episode':{'title':'Ep 1'}},'device_id':'laptop','device_name':'',"
                          "'position_seconds':4503}", 5)
                << "Continue \u201CEp 1\u201D from 75:03 \u2014 last played on another device";
        QTest::addRow("episode without a title, 65 s") << record("{'item':{'type':'podcast','episode':{}},'device_id':'l','position_seconds':65}", 5)
                                                       << "Continue \u201Cepisode\u201D from 1:05 \u2014 last played on another device";
        // An item type the rules do not know still yields a candidate, titled "last played", and a
        // present device name is used as it stands.
        QTest::addRow("another type") << record("{'item':{'type':'recording'},'device_id':'l','device_name':'Desk'}", 5)
                                      << "Continue \u201Clast played\u201D \u2014 last played on Desk";
        // A position given as the string '9' is not read as a number, so the banner omits "from".
        QTest::addRow("position not a number") << record("{'item':{'type':'x'},'device_id':'l','position_seconds':'9'}", 5)
                                               << "Continue \u201Clast played\u201D \u2014 last played on another device";
    }
    void candidate()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, banner);
        // "this" plays the current device's id, matching the device_id of the "this device's own"
        // row.
        const std::optional<HandoffCandidate> candidate = handoff::candidateFrom(record, QStringLiteral("this"), now);
        QCOMPARE(candidate ? handoff::bannerText(*candidate) : QString(), banner);
        // The candidate must carry the whole input record unchanged, including the updated_at that
        // record() added.
        if (candidate)
            QCOMPARE(candidate->nowPlaying, record);
    }

    // A heartbeat hands playback over only when another device's fresh record says it is playing.
    // 10 s old or 10 s ahead qualifies, while 30 s old does not.
    void heartbeat_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("takeOver");
        QTest::addColumn<QString>("notice");
        QTest::addRow("another device playing, 10 s old") << record(radio, 10) << true << "Playback moved to Laptop";
        QTest::addRow("10 s in the future") << record(radio, -10) << true << "Playback moved to Laptop";
        QTest::addRow("30 s old") << record(radio, 30) << false << "";
        QTest::addRow("not playing") << record("{'device_id':'laptop','is_playing':false}", 1) << false << "";
        // is_playing must be a JSON boolean; the string 'true' does not count.
        QTest::addRow("playing as a text") << record("{'device_id':'laptop','is_playing':'true'}", 1) << false << "";
        QTest::addRow("empty device name") << record("{'device_id':'laptop','device_name':'','is_playing':true}", 1) << true
                                           << "Playback moved to another device";
        QTest::addRow("this device") << record("{'device_id':'this','is_playing':true}", 1) << false << "";
        QTest::addRow("the empty record") << record("{}", LLONG_MIN) << false << "";
        // Built by hand because record() can only write a valid ISO date, and this row needs an
        // unreadable one.
        QTest::addRow("unreadable date") << QJsonObject{{QStringLiteral("device_id"), QStringLiteral("laptop")},
                                                        {QStringLiteral("is_playing"), true},
                                                        {QStringLiteral("updated_at"), QStringLiteral("yesterday")}}
                                         << false << "";
    }
    void heartbeat()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, takeOver);
        QFETCH(QString, notice);
        const handoff::HeartbeatOutcome outcome = handoff::heartbeatOutcome(record, QStringLiteral("this"), now);
        QCOMPARE(outcome.takeOver, takeOver);
        // The notice is compared only when a takeover happens; otherwise an empty string is
        // expected.
        QCOMPARE(outcome.takeOver ? handoff::takeoverNotice(outcome.deviceName) : QString(), notice);
    }

    // A stored id is kept only when it is a non-blank string. An absent, whitespace-only or
    // numeric value is replaced.
    void theDeviceIdIsMadeOnceAndKept_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("kept");
        QTest::addRow("first run") << QVariant() << false;
        QTest::addRow("a later run") << QVariant(QStringLiteral("5f0c2e1a-8d7b-4c3e-9f00-000000000001")) << true;
        QTest::addRow("blank") << QVariant(QStringLiteral("  ")) << false;
        QTest::addRow("not a text") << QVariant(42) << false;
    }
    // Seeds preferences with the row's stored value, then loads an identity twice. A replaced id
    // must parse as a random (version 4) UUID. Either way it is written back to preferences, and
    // the second load must return the same identity rather than a fresh one.
    void theDeviceIdIsMadeOnceAndKept()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, kept);
        FakePlatform fake;
        if (stored.isValid())
            fake.platform.preferences().setValue(QStringLiteral("device_id"), stored);
        DeviceIdentityService service(fake.platform.preferences(), QStringLiteral("kitchen-pc"));
        const DeviceIdentity first = service.load();
        // The host name passed to the service is used as the device name unchanged.
        QCOMPARE(first.deviceName, QStringLiteral("kitchen-pc"));
        if (kept)
            QCOMPARE(first.deviceId, stored.toString());
        else
            QCOMPARE(QUuid::fromString(first.deviceId).version(), QUuid::Random);
        QCOMPARE(fake.platform.preferences().value(QStringLiteral("device_id")).toString(), first.deviceId);
        QCOMPARE(service.load(), first);
    }

    // Expected report per player state. The radio item's exact bytes are the literal prefix, then
    // the station's own JSON, then a closing brace. Radio always reports position 0.
    void whatThisDeviceReports_data()
    {
        QTest::addColumn<bool>("withStation");
        QTest::addColumn<bool>("withEpisode");
        QTest::addColumn<QByteArray>("item"); // empty: nothing to report
        QTest::addColumn<qint64>("position");
        const RadioStation lofi = station();
        QTest::addRow("nothing loaded") << false << false << QByteArray() << qint64(0);
        QTest::addRow("live radio, whatever the player's position")
                << true << false << QByteArray(R"({"type":"radio","station":)") + lofi.toJson() + '}' << qint64(0);
        // An episode is reported with its place, fractions of a second dropped.
        QTest::addRow("an episode at 42.9 s")
                << false << true << podcastNowPlayingItem(episode(), show()) << qint64(42);
    }
    // The player is set 42 900 ms in for every row. An episode reports 42, so the seconds are
    // truncated, not rounded, while radio ignores the position. The quotes inside the titles check
    // that the reported JSON is escaped and parses back to equal objects.
    void whatThisDeviceReports()
    {
        QFETCH(bool, withStation);
        QFETCH(bool, withEpisode);
        QFETCH(QByteArray, item);
        QFETCH(qint64, position);
        PlayerState state;
        state.status = PlayStatus::playing;
        state.position = std::chrono::milliseconds(42'900);
        if (withStation)
            state.station = station();
        if (withEpisode) {
            state.episode = episode();
            state.show = show();
        }
        // With neither a station nor an episode loaded there is nothing to report, matching the
        // empty item in the table.
        const std::optional<handoff::ReportedItem> reported = handoff::reportedItem(state);
        QCOMPARE(reported.has_value(), !item.isEmpty());
        if (!reported)
            return;
        QCOMPARE(reported->itemJson, item);
        QCOMPARE(reported->positionSeconds, position);
        const QJsonObject parsed = QJsonDocument::fromJson(reported->itemJson).object();
        QVERIFY(!parsed.isEmpty());
        if (withEpisode) {
            QCOMPARE(parsed.value(u"type").toString(), QStringLiteral("podcast"));
            QCOMPARE(PodcastEpisode::fromJson(parsed.value(u"episode").toObject()), episode());
            QCOMPARE(Podcast::fromJson(parsed.value(u"show").toObject()), show());
        }
    }

    // An empty host name falls back to "Linux", and surrounding spaces are trimmed from a given
    // one.
    void aMachineWithoutHostNameIsLinux()
    {
        QCOMPARE(DeviceIdentityService::deviceNameFor(QString()), QStringLiteral("Linux"));
        QCOMPARE(DeviceIdentityService::deviceNameFor(QStringLiteral(" desk ")), QStringLiteral("desk"));
    }
};

QTEST_GUILESS_MAIN(HandoffRulesTest)
#include "handoff_rules_test.moc"
