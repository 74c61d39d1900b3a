/*
 * Pins down how the json reading helpers treat missing, null, mistyped and out-of-range values,
 * how dates are parsed, and which documents parse at all. Each table row gives the input, the
 * expected result and whether a FormatError is expected instead. The test slot parses the row with
 * json::parseObject and reads key "k" through the helper under test.
 */
#include "core/errors.h"
#include "core/json_read.h"

#include <QTest>

using namespace halcyra;

class JsonReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fails");
        QTest::addRow("text") << QByteArray(R"({"k":"v"})") << QStringLiteral("v") << false;
        // Null and absent both read as an empty QString rather than failing; a present value of
        // any other type is a FormatError.
        QTest::addRow("null reads as empty") << QByteArray(R"({"k":null})") << QString() << false;
        QTest::addRow("absent reads as empty") << QByteArray(R"({})") << QString() << false;
        QTest::addRow("number is a format error") << QByteArray(R"({"k":3})") << QString() << true;
        QTest::addRow("array is a format error") << QByteArray(R"({"k":[]})") << QString() << true;
    }
    void text()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QFETCH(bool, fails);
        const QJsonObject object = json::parseObject(json);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(FormatError, json::text(object, u"k"));
        else
            QCOMPARE(json::text(object, u"k"), expected);
    }

    void integer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("fails");
        QTest::addRow("integer") << QByteArray(R"({"k":128})") << 128 << false;
        // Reals are cut toward zero, not rounded or floored: 2.9 gives 2 and -2.9 gives -2.
        QTest::addRow("real truncated toward zero") << QByteArray(R"({"k":2.9})") << 2 << false;
        QTest::addRow("negative real truncated toward zero") << QByteArray(R"({"k":-2.9})") << -2 << false;
        // 7 is the fallback passed by the test slot, and it is returned for absent and null keys
        // alike.
        QTest::addRow("absent gives fallback") << QByteArray(R"({})") << 7 << false;
        QTest::addRow("null gives fallback") << QByteArray(R"({"k":null})") << 7 << false;
        QTest::addRow("text is a format error") << QByteArray(R"({"k":"12"})") << 0 << true;
        QTest::addRow("out of range is a format error") << QByteArray(R"({"k":1e30})") << 0 << true;
        // 3e9 and -3e9 fit in 64 bits but lie outside int's range of about ±2.147e9, so the int
        // reader rejects them rather than wrapping.
        QTest::addRow("above int, within 64 bits") << QByteArray(R"({"k":3e9})") << 0 << true;
        QTest::addRow("below int, within 64 bits") << QByteArray(R"({"k":-3e9})") << 0 << true;
    }
    void integer()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QFETCH(bool, fails);
        const QJsonObject object = json::parseObject(json);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(FormatError, json::integer(object, u"k", 7));
        else
            QCOMPARE(json::integer(object, u"k", 7), expected);
    }

    void integer64_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("fails");
        QTest::addRow("beyond int") << QByteArray(R"({"k":3000000000})") << qint64(3000000000) << false;
        // -2^63 is exactly representable as a double, so the lowest qint64 reads back unchanged.
        QTest::addRow("lowest") << QByteArray(R"({"k":-9223372036854775808})") << std::numeric_limits<qint64>::min() << false;
        // This is 2^63 − 1024. Doubles near 2^63 are 1024 apart, so this is the largest one below
        // it, and it still fits.
        QTest::addRow("largest double below 2^63") << QByteArray(R"({"k":9223372036854774784})") << qint64(9223372036854774784) << false;
        // Reads as 2^63, one past the largest 64-bit integer.
        QTest::addRow("INT64_MAX as written") << QByteArray(R"({"k":9223372036854775807})") << qint64(0) << true;
        // -1e19 lies below -2^63, which is about -9.22e18.
        QTest::addRow("far below") << QByteArray(R"({"k":-1e19})") << qint64(0) << true;
    }
    void integer64()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QFETCH(bool, fails);
        const QJsonObject object = json::parseObject(json);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(FormatError, json::integer64(object, u"k", 7));
        else
            QCOMPARE(json::integer64(object, u"k", 7), expected);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Every accepted row denotes this same instant: the offset row's 14:00 at +02:00 is 12:00
        // UTC.
        const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        QTest::addRow("zulu") << QStringLiteral("2026-03-01T12:00:00Z") << noon;
        QTest::addRow("fraction") << QStringLiteral("2026-03-01T12:00:00.000Z") << noon;
        QTest::addRow("offset") << QStringLiteral("2026-03-01T14:00:00+02:00") << noon;
        QTest::addRow("unparsable") << QStringLiteral("yesterday") << QDateTime();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = json::parseDate(text);
        // An unparsable string gives an empty optional, which the table marks with an invalid
        // QDateTime. Parsed values are compared after toUTC so that an offset result equals the
        // UTC expectation.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(parsed->toUTC(), expected);
    }

    void malformedDocuments_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("truncated") << QByteArray(R"([{"a":1)");
        QTest::addRow("empty") << QByteArray();
        // A second top-level value after the first is rejected, not ignored.
        QTest::addRow("two values") << QByteArray("1 2");
        QTest::addRow("html") << QByteArray("<html></html>");
    }
    void malformedDocuments()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(body));
    }

    void shapeIsChecked()
    {
        // parseArray and parseObject also check the top-level shape, while plain parse accepts any
        // value, including a bare string.
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parseArray(R"({"a":1})"));
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parseObject("[]"));
        QCOMPARE(json::parseArray("[]").size(), 0);
        QCOMPARE(json::parse("\"x\"").toString(), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(JsonReadTest)
#include "json_read_test.moc"
