// Shows, episodes and progress as the service sends them, their labels, and how they are written back.
#include "core/errors.h"
#include "models/podcast.h"

#include "test_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {
// QJsonDocument gives an empty object for malformed JSON or a non-object document, so every row's
// bytes must form a valid JSON object.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
// Reads the array in the test data file under podcasts/ and returns the element at index; an index
// past the end gives an empty object.
QJsonObject fixtureElement(const QString &file, int index)
{
    return QJsonDocument::fromJson(testData(QStringLiteral("podcasts/") + file)).array().at(index).toObject();
}
// With Qt::ISODate, a trailing Z gives a UTC QDateTime, which matches the instants the records
// read.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
} // namespace

class PodcastRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Element 0 of shows.json fills every field, and its homepage compares as an empty string.
    // Element 1 is sparse: the show's count falls back to 0, and its last date becomes an empty
    // optional.
    void showsReadFromTheServiceShape()
    {
        QCOMPARE(Podcast::fromJson(fixtureElement(QStringLiteral("shows.json"), 0)),
                 (Podcast{.showId = QStringLiteral("s-4f1c2a9e0b7d"),
                          .feedUrl = QStringLiteral("http://127.0.0.1:8787/demo/podcasts/tideline/feed.xml"),
                          .title = QStringLiteral("Tideline"), .author = QStringLiteral("Halcyra Demo"),
                          .description = QStringLiteral("Short stories from the coast."),
                          .imageUrl = QStringLiteral("http://127.0.0.1:8787/demo/podcasts/tideline/cover.svg"),
                          .homepage = QString(), .categories = QStringLiteral("Arts, Fiction"), .episodeCount = 3,
                          .lastPublishedAt = utc("2025-01-31T12:00:05Z")}));
        const Podcast sparse = Podcast::fromJson(fixtureElement(QStringLiteral("shows.json"), 1));
        QCOMPARE(sparse.episodeCount, 0);
        QVERIFY(!sparse.lastPublishedAt);
    }

    // The sparse episode has neither a duration nor a date. Both are optionals here, unlike the
    // show's count, which defaults to 0.
    void episodesReadFromTheServiceShape()
    {
        QCOMPARE(PodcastEpisode::fromJson(fixtureElement(QStringLiteral("episodes.json"), 0)),
                 (PodcastEpisode{.episodeId = QStringLiteral("e-77d2c0a41f9b"), .showId = QStringLiteral("s-4f1c2a9e0b7d"),
                                 .title = QStringLiteral("The Lighthouse Keeper"),
                                 .audioUrl = QStringLiteral("http://127.0.0.1:8787/demo/podcasts/tideline/episodes/0.mp3"),
                                 .description = QStringLiteral("A keeper counts the ships that never come."),
                                 .durationSeconds = 3660,
                                 .imageUrl = QStringLiteral("http://127.0.0.1:8787/demo/podcasts/tideline/cover.svg"),
                                 .publishedAt = utc("2025-01-31T12:00:05Z")}));
        const PodcastEpisode sparse = PodcastEpisode::fromJson(fixtureElement(QStringLiteral("episodes.json"), 1));
        QVERIFY(!sparse.durationSeconds);
        QVERIFY(!sparse.publishedAt);
    }

    // Counts may arrive as reals and are truncated toward zero, so 12.9 gives 12 and −3.7 gives
    // −3; a missing or null count gives 0. Only ISO 8601 text is read as a date: RFC-style text
    // and a Unix number give no date rather than an error. An offset keeps the instant, so
    // 13:00:05.250+01:00 equals 12:00:05.250Z.
    void numbersAndDatesOfAShow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("episodeCount");
        QTest::addColumn<QDateTime>("lastPublishedAt"); // invalid: none
        QTest::addRow("count as a real") << QByteArray(R"({"episode_count": 12.0})") << 12 << QDateTime();
        QTest::addRow("real count truncated") << QByteArray(R"({"episode_count": 12.9})") << 12 << QDateTime();
        QTest::addRow("negative real truncated toward zero") << QByteArray(R"({"episode_count": -3.7})") << -3 << QDateTime();
        QTest::addRow("no count") << QByteArray("{}") << 0 << QDateTime();
        QTest::addRow("null count") << QByteArray(R"({"episode_count": null})") << 0 << QDateTime();
        QTest::addRow("date that is not ISO 8601")
            << QByteArray(R"({"last_published_at": "Fri, 31 Jan 2025 12:00:05 GMT"})") << 0 << QDateTime();
        QTest::addRow("date that is a number") << QByteArray(R"({"last_published_at": 1738324805})") << 0 << QDateTime();
        QTest::addRow("date with offset and fraction")
            << QByteArray(R"({"last_published_at": "2025-01-31T13:00:05.250+01:00"})") << 0
            << QDateTime::fromString(QStringLiteral("2025-01-31T12:00:05.250Z"), Qt::ISODateWithMs);
    }
    void numbersAndDatesOfAShow()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, episodeCount);
        QFETCH(QDateTime, lastPublishedAt);
        const Podcast show = Podcast::fromJson(object(json));
        QCOMPARE(show.episodeCount, episodeCount);
        // QDateTime equality compares instants, so the offset row matches its UTC expectation.
        QCOMPARE(show.lastPublishedAt.has_value(), lastPublishedAt.isValid());
        if (lastPublishedAt.isValid())
            QCOMPARE(*show.lastPublishedAt, lastPublishedAt);
    }

    // Unlike a missing or null field, a present field of the wrong JSON type throws FormatError
    // instead of taking a default. The text "12" fails for episode_count even though reals are
    // accepted. The record column chooses which of the three readers gets the object.
    void aFieldOfTheWrongTypeFailsTheRead_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("show id as a number") << QStringLiteral("show") << QByteArray(R"({"show_id": 42})");
        QTest::addRow("categories as a list") << QStringLiteral("show") << QByteArray(R"({"categories": ["Arts"]})");
        QTest::addRow("episode count as text") << QStringLiteral("show") << QByteArray(R"({"episode_count": "12"})");
        QTest::addRow("audio address as an object") << QStringLiteral("episode") << QByteArray(R"({"audio_url": {}})");
        QTest::addRow("duration as text") << QStringLiteral("episode") << QByteArray(R"({"duration_seconds": "3600"})");
        QTest::addRow("episode id as a number") << QStringLiteral("progress") << QByteArray(R"({"episode_id": 7})");
        QTest::addRow("position as text") << QStringLiteral("progress") << QByteArray(R"({"position_seconds": "30"})");
    }
    void aFieldOfTheWrongTypeFailsTheRead()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        if (record == u"show")
            QVERIFY_THROWS_EXCEPTION(FormatError, Podcast::fromJson(object(json)));
        else if (record == u"episode")
            QVERIFY_THROWS_EXCEPTION(FormatError, PodcastEpisode::fromJson(object(json)));
        else
            QVERIFY_THROWS_EXCEPTION(FormatError, EpisodeProgress::fromJson(object(json)));
    }

    // Only the JSON boolean true marks an episode complete. The string "true", the number 1, null
    // and a missing key all read as false, and none of them throws.
    void onlyTrueCompletes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("completed");
        QTest::addRow("true") << QByteArray(R"({"completed": true})") << true;
        QTest::addRow("false") << QByteArray(R"({"completed": false})") << false;
        QTest::addRow("text \"true\"") << QByteArray(R"({"completed": "true"})") << false;
        QTest::addRow("number 1") << QByteArray(R"({"completed": 1})") << false;
        QTest::addRow("null") << QByteArray(R"({"completed": null})") << false;
        QTest::addRow("absent") << QByteArray("{}") << false;
    }
    void onlyTrueCompletes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, completed);
        QCOMPARE(EpisodeProgress::fromJson(object(json)).completed, completed);
    }

    // Whole hours are shown with minutes padded to two digits, and seconds are dropped: 3959 s is
    // 1 h plus 359 s, and 359 s is 5 min, so the label is "1h 05m". Under an hour only minutes
    // appear, so 59 s gives "0m". The real 3600.9 truncates to 3600, giving "1h 00m". Zero,
    // negative or missing durations give no label.
    void durationLabel_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label"); // null: none
        QTest::addRow("an hour and a minute") << QByteArray(R"({"duration_seconds": 3660})") << QStringLiteral("1h 01m");
        QTest::addRow("an hour and five minutes, seconds dropped")
            << QByteArray(R"({"duration_seconds": 3959})") << QStringLiteral("1h 05m");
        QTest::addRow("twelve and a half hours") << QByteArray(R"({"duration_seconds": 45000})") << QStringLiteral("12h 30m");
        QTest::addRow("just under an hour") << QByteArray(R"({"duration_seconds": 3599})") << QStringLiteral("59m");
        QTest::addRow("under a minute") << QByteArray(R"({"duration_seconds": 59})") << QStringLiteral("0m");
        QTest::addRow("a real duration") << QByteArray(R"({"duration_seconds": 3600.9})") << QStringLiteral("1h 00m");
        QTest::addRow("zero") << QByteArray(R"({"duration_seconds": 0})") << QString();
        QTest::addRow("negative") << QByteArray(R"({"duration_seconds": -60})") << QString();
        QTest::addRow("no duration") << QByteArray("{}") << QString();
    }
    void durationLabel()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        const std::optional<QString> actual = PodcastEpisode::fromJson(object(json)).durationLabel();
        QCOMPARE(actual.has_value(), !label.isNull());
        if (actual)
            QCOMPARE(*actual, label);
    }

    // The fraction is position over duration, clamped to the range 0 to 1: 300/600 gives 0.5,
    // 1200/600 is held at 1, and −5/600 at 0. A missing or zero duration gives no fraction, so
    // there is never a division by zero.
    void progressFraction_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("fraction"); // negative: none
        QTest::addRow("half way") << QByteArray(R"({"position_seconds": 300, "duration_seconds": 600})") << 0.5;
        QTest::addRow("past the end is 1") << QByteArray(R"({"position_seconds": 1200, "duration_seconds": 600})") << 1.0;
        QTest::addRow("before the start is 0") << QByteArray(R"({"position_seconds": -5, "duration_seconds": 600})") << 0.0;
        QTest::addRow("no duration") << QByteArray(R"({"position_seconds": 300})") << -1.0;
        QTest::addRow("zero duration") << QByteArray(R"({"position_seconds": 300, "duration_seconds": 0})") << -1.0;
    }
    void progressFraction()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, fraction);
        const std::optional<double> actual = EpisodeProgress::fromJson(object(json)).fraction();
        QCOMPARE(actual.has_value(), fraction >= 0);
        if (actual)
            QCOMPARE(*actual, fraction);
    }

    // toJson writes every key in a fixed order. Unset text becomes an empty string, quotes are
    // escaped, a missing date becomes null, and a date becomes ISO text ending in Z.
    void writtenWithEveryKeyInOrder()
    {
        const Podcast show{.showId = QStringLiteral("s1"), .title = QStringLiteral("Say \"hi\""), .episodeCount = 2};
        QCOMPARE(show.toJson(), QByteArray("{\"show_id\":\"s1\",\"feed_url\":\"\",\"title\":\"Say \\\"hi\\\"\",\"author\":\"\","
                                           R"("description":"","image_url":"","homepage":"","categories":"",)"
                                           R"("episode_count":2,"last_published_at":null})"));
        const PodcastEpisode episode{.episodeId = QStringLiteral("e1"), .durationSeconds = 59,
                                     .publishedAt = utc("2025-01-31T12:00:05Z")};
        QCOMPARE(episode.toJson(), QByteArray(R"({"episode_id":"e1","show_id":"","title":"","audio_url":"",)"
                                              R"("description":"","duration_seconds":59,"image_url":"",)"
                                              R"("published_at":"2025-01-31T12:00:05Z"})"));
        // A default episode has no duration, so the object holds the key with an explicit null
        // rather than leaving it out.
        QCOMPARE(PodcastEpisode{}.toJsonObject().value(u"duration_seconds"), QJsonValue(QJsonValue::Null));
    }

    // Row 0 is the full fixture element and row 1 the sparse one; both go through text and through
    // QJsonObject, and must read back equal, absent optionals included.
    void writtenRecordsReadBackEqual_data()
    {
        QTest::addColumn<int>("index");
        QTest::addRow("every field") << 0;
        QTest::addRow("no dates, no duration") << 1;
    }
    void writtenRecordsReadBackEqual()
    {
        QFETCH(int, index);
        const Podcast show = Podcast::fromJson(fixtureElement(QStringLiteral("shows.json"), index));
        QCOMPARE(Podcast::fromJson(object(show.toJson())), show);
        QCOMPARE(Podcast::fromJson(show.toJsonObject()), show);
        const PodcastEpisode episode = PodcastEpisode::fromJson(fixtureElement(QStringLiteral("episodes.json"), index));
        QCOMPARE(PodcastEpisode::fromJson(object(episode.toJson())), episode);
        QCOMPARE(PodcastEpisode::fromJson(episode.toJsonObject()), episode);
    }
};

QTEST_GUILESS_MAIN(PodcastRecordsTest)
#include "podcast_records_test.moc"
