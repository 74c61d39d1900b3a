// Recordings as the recorder writes them and as the service sends them back.
#include "core/errors.h"
#include "models/recording.h"
#include "services/api_base.h"

#include "test_data.h"

#include <QJsonDocument>
#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;

namespace {
// Parses the text and returns its top-level object; QJsonDocument gives an empty object when the
// text is not valid JSON or its top level is not an object, so a typo in a test literal shows up
// as missing fields rather than as a parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// Checks Recording::fromJson, toJson, copyWith and the duration helpers against JSON literals and
// against a list file from the test data.
class RecordingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyIdAndStartReadAsAnEmptyRecording()
    {
        // Only the two keys that the failure rows below show to be required are given: every other
        // field must come back as its empty value, with filePath as an empty optional and the
        // numbers as zero.
        const Recording r = Recording::fromJson(object(R"({"id":"a","startedAt":"2026-12-14T09:05:00"})"));
        QCOMPARE(r.id, QStringLiteral("a"));
        QVERIFY(!r.filePath);
        QVERIFY(r.stationName.isEmpty() && r.trackTitle.isEmpty() && r.description.isEmpty() && r.codec.isEmpty());
        QVERIFY(r.tags.isEmpty());
        QCOMPARE(r.bitrate, 0);
        QCOMPARE(r.fileSize, qint64(0));
        // With no endedAt there is no duration: duration() is empty, and durationMs() gives -1
        // rather than 0, which keeps an unknown length apart from a zero one.
        QVERIFY(!r.duration());
        QCOMPARE(r.durationMs(), qint64(-1));
    }

    // An explicit JSON null on an optional key reads the same as the key being left out. Compare
    // unreadableRecordingsFail, where null on id or startedAt throws.
    void nullsReadAsAbsent()
    {
        const Recording r = Recording::fromJson(object(
                R"({"id":"a","startedAt":"2026-12-14T09:05:00","filePath":null,"tags":null,"trackTitle":null,"endedAt":null,"bitrate":null})"));
        QVERIFY(!r.filePath);
        QVERIFY(r.tags.isEmpty());
        QVERIFY(r.trackTitle.isEmpty());
        QVERIFY(!r.endedAt);
        QCOMPARE(r.bitrate, 0);
    }

    void theServiceListReadsWithItsDurations()
    {
        // decodeList reads the 200 reply's body as an array and applies fromJson to each element;
        // the expected values below come from the list file.
        const QList<Recording> list = ApiBase::decodeList<Recording>(
                HttpResponse{.statusCode = 200, .body = test::testData(QStringLiteral("recordings/list.json"))},
                &Recording::fromJson);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].tags, (QStringList{QStringLiteral("jazz"), QStringLiteral("favourite")}));
        QCOMPARE(list[0].streamContentType, QStringLiteral("audio/mpeg"));
        QCOMPARE(list[0].fileSize, qint64(1572864));
        // The duration is derived from the element's startedAt and endedAt in the file, not from a
        // stored length.
        QCOMPARE(list[0].duration(), std::optional<std::chrono::milliseconds>(562500ms));
        // Shown as the service wrote it: no conversion to the local zone.
        QCOMPARE(list[0].startedAt.time(), QTime(9, 5, 7, 123));
        // The second element's start is written in UTC, so its timeSpec is UTC, while time() still
        // reads 07:00 as written.
        QCOMPARE(list[1].startedAt.timeSpec(), Qt::UTC);
        QCOMPARE(list[1].startedAt.time(), QTime(7, 0));
        QCOMPARE(list[1].displayTitle(), QStringLiteral("Talk Radio"));
        // The second element has no end, so it has no duration.
        QVERIFY(!list[1].duration());
    }

    void unreadableRecordingsFail_data()
    {
        // Each row breaks one rule. id and startedAt must be present, non-null text; dates must
        // parse; optional keys, when present and not null, must have the right JSON type.
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("no id") << QByteArray(R"({"startedAt":"2026-12-14T09:05:00"})");
        QTest::addRow("id null") << QByteArray(R"({"id":null,"startedAt":"2026-12-14T09:05:00"})");
        QTest::addRow("no start") << QByteArray(R"({"id":"a"})");
        QTest::addRow("start null") << QByteArray(R"({"id":"a","startedAt":null})");
        QTest::addRow("start not a date") << QByteArray(R"({"id":"a","startedAt":"yesterday"})");
        // An epoch number is refused as a start: only date text is read.
        QTest::addRow("start a number") << QByteArray(R"({"id":"a","startedAt":1700000000})");
        QTest::addRow("end not a date") << QByteArray(R"({"id":"a","startedAt":"2026-12-14T09:05:00","endedAt":"later"})");
        // One wrong element inside tags rejects the whole recording; it is not skipped.
        QTest::addRow("a tag that is a number") << QByteArray(R"({"id":"a","startedAt":"2026-12-14T09:05:00","tags":["x",3]})");
        QTest::addRow("tags not a list") << QByteArray(R"({"id":"a","startedAt":"2026-12-14T09:05:00","tags":"x"})");
        QTest::addRow("title a number") << QByteArray(R"({"id":"a","startedAt":"2026-12-14T09:05:00","trackTitle":5})");
        // Numeric text is not converted: a bitrate given as "128" fails like any other wrong type.
        QTest::addRow("bitrate text") << QByteArray(R"({"id":"a","startedAt":"2026-12-14T09:05:00","bitrate":"128"})");
    }
    void unreadableRecordingsFail()
    {
        QFETCH(QByteArray, json);
        // fromJson must throw FormatError for each row rather than return a partly filled
        // recording.
        QVERIFY_THROWS_EXCEPTION(FormatError, Recording::fromJson(object(json)));
    }

    void oneUnreadableElementFailsTheWholeList()
    {
        // The second element has no startedAt.
        const HttpResponse reply{.statusCode = 200,
                                 .body = R"([{"id":"a","startedAt":"2026-12-14T09:05:00"},{"id":"b"}])"};
        // The element's FormatError passes out of decodeList, so the caller gets no list, not the
        // first element alone.
        QVERIFY_THROWS_EXCEPTION(FormatError, ApiBase::decodeList<Recording>(reply, &Recording::fromJson));
    }

    void writtenWithTheServiceKeysInOrder_data()
    {
        // Each row pairs a value with its exact serialised bytes. The comparison is byte for byte,
        // so key order, escaping and which keys are left out all count.
        QTest::addColumn<Recording>("recording");
        QTest::addColumn<QByteArray>("json");
        // A LocalTime start is written with no zone suffix, while the UTC row below ends in Z;
        // milliseconds are written in both (.123 here, .000 there).
        const QDateTime localStart(QDate(2026, 12, 14), QTime(9, 5, 7, 123), Qt::LocalTime);
        // filePath and endedAt are present, so they are written; streamContentType is empty, so
        // its key is left out; empty description and tags are still written, as "" and []. The end
        // is 09:05:07.123 plus 61000 ms, which is 09:06:08.123.
        QTest::addRow("the recorder's file: path, no content type, local times without zone")
                << Recording{.id = QStringLiteral("r1"),
                             .filePath = QStringLiteral("/data/recordings/jazz_fm.mp3"),
                             .stationName = QStringLiteral("Jazz \"FM\""),
                             .stationuuid = QStringLiteral("s1"),
                             .trackTitle = QStringLiteral("stream"),
                             .codec = QStringLiteral("MP3"),
                             .bitrate = 128,
                             .startedAt = localStart,
                             .endedAt = localStart.addMSecs(61000),
                             .fileSize = 977}
                << QByteArray(R"({"id":"r1","filePath":"/data/recordings/jazz_fm.mp3","stationName":"Jazz \"FM\"",)"
                              R"("stationuuid":"s1","trackTitle":"stream","description":"","tags":[],"codec":"MP3",)"
                              R"("bitrate":128,"startedAt":"2026-12-14T09:05:07.123","endedAt":"2026-12-14T09:06:08.123",)"
                              R"("fileSize":977})");
        // Here filePath and endedAt are left out because they are unset, yet empty strings and a
        // zero bitrate and fileSize are still written; streamContentType sits between codec and
        // bitrate.
        QTest::addRow("from the service: content type and tags, no path, UTC, no end")
                << Recording{.id = QStringLiteral("r2"),
                             .tags = {QStringLiteral("a"), QStringLiteral("b c")},
                             .streamContentType = QStringLiteral("audio/aac"),
                             .startedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)}
                << QByteArray(R"({"id":"r2","stationName":"","stationuuid":"","trackTitle":"","description":"",)"
                              R"("tags":["a","b c"],"codec":"","streamContentType":"audio/aac","bitrate":0,)"
                              R"("startedAt":"2026-01-02T03:04:05.000Z","fileSize":0})");
    }
    void writtenWithTheServiceKeysInOrder()
    {
        QFETCH(Recording, recording);
        QFETCH(QByteArray, json);
        // Checks both directions: writing the value must give exactly these bytes, and reading the
        // bytes back must compare equal to the value.
        QCOMPARE(recording.toJson(), json);
        QCOMPARE(Recording::fromJson(object(json)), recording);
    }

    void copyWithChangesOnlyWhatItIsGiven()
    {
        const Recording original{.id = QStringLiteral("r"), .filePath = QStringLiteral("/f"),
                                 .stationName = QStringLiteral("S"), .trackTitle = QStringLiteral("T"),
                                 .startedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        // Fields not named in the changes keep the original's values; filePath is emptied through
        // the separate clearFilePath flag.
        const Recording changed = original.copyWith({.trackTitle = QStringLiteral("U"), .clearFilePath = true});
        QCOMPARE(changed.trackTitle, QStringLiteral("U"));
        QCOMPARE(changed.stationName, QStringLiteral("S"));
        QVERIFY(!changed.filePath);
        // copyWith returns a new value and leaves the original as it was.
        QCOMPARE(original.trackTitle, QStringLiteral("T"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(RecordingTest)
#include "recording_test.moc"
