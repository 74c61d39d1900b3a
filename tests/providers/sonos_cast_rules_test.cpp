// The rules of casting to a speaker that need no speaker: volume, times, the mirror's window
// and the addresses a speaker is given.
#include "providers/sonos_cast.h"

#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;

// Registers std::optional<std::chrono::seconds> with Qt's meta-type system, which QTest::addColumn
// and QFETCH need to carry it as a data column in the parseHms rows.
Q_DECLARE_METATYPE(std::optional<std::chrono::seconds>)

class SonosCastRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row maps a volume fraction to the whole percentage sent: 0.125 is 12.5, which rounds up
    // to 13, while 0.1249 is 12.49 and gives 12; values outside 0 to 1 are held at 0 or 100.
    void speakerVolumeRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<int>("sent");
        QTest::addRow("default") << 0.33 << 33;
        QTest::addRow("a half rounds up") << 0.125 << 13;
        QTest::addRow("just below a half") << 0.1249 << 12;
        QTest::addRow("silent") << 0.0 << 0;
        QTest::addRow("full") << 1.0 << 100;
        QTest::addRow("above full") << 1.7 << 100;
        QTest::addRow("below silent") << -0.2 << 0;
    }
    void speakerVolumeRoundsHalvesAwayFromZero()
    {
        QFETCH(double, volume);
        QFETCH(int, sent);
        QCOMPARE(speakerVolume(volume), sent);
    }

    void parseHmsReadsThreeParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<std::chrono::seconds>>("expected");
        // The three parts add up: 1:02:03 is 3600 + 120 + 3 = 3723 s, and 10:00:05 is 36000 + 5 =
        // 36005 s. Any count of parts other than three gives no value.
        QTest::addRow("one hour two minutes three seconds") << "1:02:03" << std::optional(3723s);
        QTest::addRow("two-digit hours") << "10:00:05" << std::optional(36005s);
        QTest::addRow("zero") << "0:00:00" << std::optional(0s);
        QTest::addRow("empty") << "" << std::optional<std::chrono::seconds>();
        QTest::addRow("two parts") << "02:03" << std::optional<std::chrono::seconds>();
        QTest::addRow("four parts") << "0:01:02:03" << std::optional<std::chrono::seconds>();
        QTest::addRow("not implemented (a stream)") << "NOT_IMPLEMENTED" << std::optional<std::chrono::seconds>();
        // An unreadable part adds nothing instead of failing the whole text: x:01:05 is 0 + 60 + 5
        // = 65 s, a fractional 05.5 counts 0 and leaves 60 s, and hours too large to read leave
        // just the 1 s.
        QTest::addRow("unreadable part counts 0") << "x:01:05" << std::optional(65s);
        QTest::addRow("fraction is not a whole number") << "0:01:05.5" << std::optional(60s);
        QTest::addRow("huge hours do not overflow") << "99999999999999999999:00:01" << std::optional(1s);
    }
    void parseHmsReadsThreeParts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::chrono::seconds>, expected);
        QCOMPARE(parseHms(text), expected);
    }

    void formatHmsWritesTheSeekForm_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<QString>("text");
        // 3725000 ms is 3725 s, or 1 h 2 min 5 s; 9999 ms floors to 9 s rather than rounding to
        // 10.
        QTest::addRow("saved episode position") << qint64(3725000) << "1:02:05";
        QTest::addRow("under a minute") << qint64(9999) << "0:00:09";
        QTest::addRow("ten hours") << qint64(36000000) << "10:00:00";
        QTest::addRow("negative counts 0") << qint64(-5000) << "0:00:00";
    }
    void formatHmsWritesTheSeekForm()
    {
        QFETCH(qint64, positionMs);
        QFETCH(QString, text);
        QCOMPARE(formatHms(std::chrono::milliseconds(positionMs)), text);
        // Round trip: reading back the written text gives the position floored to whole seconds,
        // after a negative position is clamped to 0, so 9999 ms comes back as 9 s.
        QCOMPARE(parseHms(text), std::optional(std::chrono::floor<std::chrono::seconds>(std::chrono::milliseconds(std::max<qint64>(0, positionMs)))));
    }

    void theMirrorAddressCarriesBothSchemes_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("back");
        QTest::addColumn<QString>("address");
        QTest::addRow("live edge") << "https://svc.example" << 0 << "hls-radio://https://svc.example/api/radio/hls/k1/at?back=0";
        QTest::addRow("base with a slash") << "http://127.0.0.1:8080/" << 48 << "hls-radio://http://127.0.0.1:8080/api/radio/hls/k1/at?back=48";
    }
    void theMirrorAddressCarriesBothSchemes()
    {
        QFETCH(QString, base);
        QFETCH(int, back);
        QFETCH(QString, address);
        QCOMPARE(sonosDvrAddress(base, QStringLiteral("k1"), back), address);
        // Whatever address is built for a key must contain that key's marker.
        QVERIFY(address.contains(sonosDvrMarker(QStringLiteral("k1"))));
    }
};

QTEST_GUILESS_MAIN(SonosCastRulesTest)
#include "sonos_cast_rules_test.moc"
