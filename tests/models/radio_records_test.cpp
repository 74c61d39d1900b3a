/*
 * Checks how the radio records RadioStation, RadioTag and RadioCountry are read from JSON objects,
 * written back as ordered JSON text, and read through Qt's meta-object system. In a station,
 * missing or null fields take defaults and wrong types throw FormatError, while the station count
 * of tags and countries accepts numbers or numeric text and otherwise falls to 0. The jsonString
 * helper is checked for escaping control characters while keeping non-ASCII text and lone
 * surrogates. Each slot builds its input inline, except the round-trip test, which reads a data
 * file.
 */
#include "core/errors.h"
#include "models/country.h"
#include "models/ordered_json.h"
#include "models/station.h"
#include "models/tag.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace halcyra;

namespace {
// Malformed JSON or a non-object document gives an empty QJsonObject, so each input here must be a
// valid object.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class RadioRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Thirteen fields are compared. The input's votes key has no counterpart in the expected
    // record, so it is not kept. Version arrives as text and bitrate as a number.
    void stationDecodesEveryField()
    {
        const auto station = RadioStation::fromJson(object("{"
            "\"stationuuid\": \"9617a958-0601-11e8-ae97-52543be04c81\", \"name\": \"Jazz FM\", \"url\": \"http://a/live.pls\","
            "\"url_resolved\": \"http://a/live.mp3\", \"favicon\": \"http://a/icon.png\", \"homepage\": \"http://a/\","
            "\"country\": \"Austria\", \"countrycode\": \"AT\", \"tags\": \"jazz,blues\", \"codec\": \"MP3\", \"bitrate\": 128,"
            "\"description\": \"Smooth\", \"version\": \"3\", \"votes\": 12}"));
        QCOMPARE(station, (RadioStation{.stationuuid = QStringLiteral("9617a958-0601-11e8-ae97-52543be04c81"),
                                        .name = QStringLiteral("Jazz FM"), .url = QStringLiteral("http://a/live.pls"),
                                        .urlResolved = QStringLiteral("http://a/live.mp3"),
                                        .favicon = QStringLiteral("http://a/icon.png"),
                                        .homepage = QStringLiteral("http://a/"), .country = QStringLiteral("Austria"),
                                        .countrycode = QStringLiteral("AT"), .tags = QStringLiteral("jazz,blues"),
                                        .codec = QStringLiteral("MP3"), .bitrate = 128,
                                        .description = QStringLiteral("Smooth"), .version = QStringLiteral("3")}));
    }

    // Both rows must give the default station: missing and null read alike, bitrate is 0, and
    // version is an empty optional rather than an empty string.
    void stationFieldsDefaultWhenMissingOrNull_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("empty object") << QByteArray("{}");
        QTest::addRow("all null") << QByteArray("{\"stationuuid\":null,\"name\":null,\"url\":null,\"url_resolved\":null," "\"favicon\":null,\"homepage\":null,\"country\":null,\"countrycode\":null,\"tags\":null,\"codec\":null," "\"bitrate\":null,\"description\":null,\"version\":null}");
    }
    void stationFieldsDefaultWhenMissingOrNull()
    {
        QFETCH(QByteArray, json);
        const auto station = RadioStation::fromJson(object(json));
        QCOMPARE(station, RadioStation{});
        QCOMPARE(station.bitrate, 0);
        QVERIFY(!station.version);
    }

    // Any present, non-null field of the wrong type throws. Bitrate must be a number that fits an
    // int, so 1e300 fails instead of being clamped. Version must be text, so the number 2 fails.
    void stationRejectsWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("bitrate as text") << QByteArray("{\"bitrate\":\"128\"}");
        QTest::addRow("bitrate as boolean") << QByteArray("{\"bitrate\":true}");
        QTest::addRow("bitrate as object") << QByteArray("{\"bitrate\":{}}");
        QTest::addRow("bitrate out of range") << QByteArray("{\"bitrate\":1e300}");
        QTest::addRow("name as number") << QByteArray("{\"name\":5}");
        QTest::addRow("url as array") << QByteArray("{\"url\":[]}");
        QTest::addRow("version as number") << QByteArray("{\"version\":2}");
    }
    void stationRejectsWrongTypes()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(FormatError, RadioStation::fromJson(object(json)));
    }

    // playUrl returns url_resolved when it is non-empty and url otherwise; when both are empty the
    // result is empty.
    void playUrlPrefersResolvedAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("urlResolved");
        QTest::addColumn<QString>("expected");
        QTest::addRow("resolved empty: url") << QStringLiteral("http://a/x.pls") << QString() << QStringLiteral("http://a/x.pls");
        QTest::addRow("resolved set: resolved") << QStringLiteral("http://a/x.pls") << QStringLiteral("http://b/x.mp3")
                                                << QStringLiteral("http://b/x.mp3");
        QTest::addRow("both empty") << QString() << QString() << QString();
    }
    void playUrlPrefersResolvedAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, urlResolved);
        QFETCH(QString, expected);
        QCOMPARE((RadioStation{.url = url, .urlResolved = urlResolved}).playUrl(), expected);
    }

    // The tags are split on commas, each piece is trimmed, and empty pieces are dropped, while
    // order and inner spaces are kept.
    void tagListTrimsAndDropsEmptyPieces_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("spaces and empty pieces") << QStringLiteral(" jazz , ,blues,, ")
                                                 << QStringList{QStringLiteral("jazz"), QStringLiteral("blues")};
        QTest::addRow("empty text") << QString() << QStringList{};
        QTest::addRow("only commas") << QStringLiteral(",,,") << QStringList{};
        QTest::addRow("order kept, inner space kept") << QStringLiteral("rock,classic rock,pop")
            << QStringList{QStringLiteral("rock"), QStringLiteral("classic rock"), QStringLiteral("pop")};
    }
    void tagListTrimsAndDropsEmptyPieces()
    {
        QFETCH(QString, tags);
        QFETCH(QStringList, expected);
        QCOMPARE((RadioStation{.tags = tags}).tagList(), expected);
    }

    // Keys are written in a fixed order, with version last and only when it is set. Non-ASCII text
    // such as the name is written as raw UTF-8, not escaped. Reading the text back gives an equal
    // station, so an absent version stays absent.
    void toJsonWritesKeysInOrderWithVersionLast_data()
    {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray keys = "{\"stationuuid\":\"u-1\",\"name\":\"Nü\",\"url\":\"\",\"url_resolved\":\"\",\"favicon\":\"\","
                                "\"homepage\":\"\",\"country\":\"\",\"countrycode\":\"\",\"tags\":\"a,b\",\"codec\":\"\",\"bitrate\":96,"
                                "\"description\":\"two words\"";
        QTest::addRow("without version: no key") << std::optional<QString>() << keys + '}';
        QTest::addRow("with version: last key") << std::optional<QString>(QStringLiteral("7"))
                                                << keys + ",\"version\":\"7\"}";
    }
    void toJsonWritesKeysInOrderWithVersionLast()
    {
        QFETCH(std::optional<QString>, version);
        QFETCH(QByteArray, expected);
        const RadioStation station{.stationuuid = QStringLiteral("u-1"), .name = QStringLiteral("Nü"),
                                   .tags = QStringLiteral("a,b"), .bitrate = 96,
                                   .description = QStringLiteral("two words"), .version = version};
        QCOMPARE(station.toJson(), expected);
        QCOMPARE(RadioStation::fromJson(object(station.toJson())), station);
    }

    void stationRoundTripKeepsEveryField()
    {
        // Every field of the fixture holds a distinct value, so a field written from the
        // wrong member shows up.
        QFile file(QStringLiteral(HALCYRA_TEST_DATA "/station_every_field.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // trimmed removes the file's trailing newline, so the byte comparison also shows that the
        // fixture's key order and spacing match toJson exactly.
        const QByteArray json = file.readAll().trimmed();
        const auto station = RadioStation::fromJson(object(json));
        // Guards the fixture itself: the two addresses must differ, or writing one in place of the
        // other would go unnoticed.
        QVERIFY(station.url != station.urlResolved);
        QCOMPARE(station.toJson(), json);
    }

    void jsonStringEscapesControlCharactersAndKeepsUnicode()
    {
        const QString text = QStringLiteral("a\u0001\t\\\"é€🎵");
        const QByteArray encoded = jsonString(text);
        QCOMPARE(encoded.left(10), QByteArray("\"a\\u0001\\t"));
        QCOMPARE(QJsonDocument::fromJson("[" + encoded + "]").array().first().toString(), text);
    }

    void jsonStringKeepsLoneSurrogates()
    {
        const QString text = QStringLiteral("a") + QChar(0xdfb5) + QStringLiteral("b") + QChar(0xd83c);
        QCOMPARE(jsonString(text), QByteArray("\"a\\udfb5b\\ud83c\""));
        QCOMPARE(QJsonDocument::fromJson("[" + jsonString(text) + "]").array().first().toString(), text);
    }

    // copyWith replaces only the fields it is given; the uuid, url, version and every other field
    // keep their values, and an empty argument gives an equal copy.
    void copyWithReplacesGivenFieldsAndKeepsIdentity()
    {
        const RadioStation original{.stationuuid = QStringLiteral("u-1"), .name = QStringLiteral("Old"),
                                    .url = QStringLiteral("http://a"), .bitrate = 64, .version = QStringLiteral("2")};
        const RadioStation changed = original.copyWith({.name = QStringLiteral("New"), .bitrate = 320});
        QCOMPARE(changed, (RadioStation{.stationuuid = QStringLiteral("u-1"), .name = QStringLiteral("New"),
                                        .url = QStringLiteral("http://a"), .bitrate = 320,
                                        .version = QStringLiteral("2")}));
        QCOMPARE(original.copyWith({}), original);
    }

    // stationcount accepts an integer number or decimal digits as text. Null, a missing key,
    // words, a fraction, a boolean, hex text and a number beyond int range all give 0 instead of
    // throwing, unlike the station's bitrate. Tags and countries read it the same way.
    void stationCountFromNumberOrText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::addRow("number") << QByteArray("{\"name\":\"jazz\",\"stationcount\":17}") << 17;
        QTest::addRow("numeric text") << QByteArray("{\"name\":\"jazz\",\"stationcount\":\"17\"}") << 17;
        QTest::addRow("null") << QByteArray("{\"name\":\"jazz\",\"stationcount\":null}") << 0;
        QTest::addRow("missing") << QByteArray("{\"name\":\"jazz\"}") << 0;
        QTest::addRow("words") << QByteArray("{\"name\":\"jazz\",\"stationcount\":\"many\"}") << 0;
        QTest::addRow("fraction") << QByteArray("{\"name\":\"jazz\",\"stationcount\":17.5}") << 0;
        QTest::addRow("boolean") << QByteArray("{\"name\":\"jazz\",\"stationcount\":true}") << 0;
        QTest::addRow("hex text") << QByteArray("{\"name\":\"jazz\",\"stationcount\":\"0x11\"}") << 0;
        QTest::addRow("huge") << QByteArray("{\"name\":\"jazz\",\"stationcount\":1e30}") << 0;
    }
    void stationCountFromNumberOrText()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QCOMPARE(RadioTag::fromJson(object(json)), (RadioTag{.name = QStringLiteral("jazz"), .stationCount = expected}));
        QCOMPARE(RadioCountry::fromJson(object(json)).stationCount, expected);
    }

    void tagAndCountryNames_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::addRow("text") << QByteArray("{\"name\":\"Austria\"}") << QStringLiteral("Austria");
        QTest::addRow("null") << QByteArray("{\"name\":null}") << QString();
        QTest::addRow("missing") << QByteArray("{}") << QString();
    }
    void tagAndCountryNames()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(RadioTag::fromJson(object(json)).name, expected);
        QCOMPARE(RadioCountry::fromJson(object(json)).name, expected);
    }

    // Properties are read by name through staticMetaObject, the way QML sees them. tagList and
    // hasVersion are computed, and tagList trims "a, b" into two tags. An unknown name makes
    // indexOfProperty return −1 and the read return an invalid QVariant, so the comparison fails.
    void recordsReachQmlAsGadgets()
    {
        const RadioStation station{.name = QStringLiteral("N"), .tags = QStringLiteral("a, b"), .bitrate = 5};
        const QMetaObject &meta = RadioStation::staticMetaObject;
        const auto read = [&](const char *name) { return meta.property(meta.indexOfProperty(name)).readOnGadget(&station); };
        QCOMPARE(read("name").toString(), QStringLiteral("N"));
        QCOMPARE(read("bitrate").toInt(), 5);
        QCOMPARE(read("tagList").toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(read("hasVersion").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(RadioRecordsTest)
#include "radio_records_test.moc"
