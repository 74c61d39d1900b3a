/*
 * Checks the pure MPRIS mapping from a MediaSessionState. One test checks which Player properties
 * changedPlayerProperties reports between a fixed playing state and a varied one; the other checks
 * the keys and D-Bus types that metadata builds. Each data row starts from a fresh playing() and
 * alters a few fields, so its expected list names exactly the properties tied to those fields. The
 * expected lists are written in alphabetical order and compared with keys() as a whole, so their
 * order counts as well.
 */
#include "plugins/mpris/mpris_properties.h"

#include <QDBusObjectPath>
#include <QTest>

using namespace halcyra;
using namespace halcyra::host;
using namespace std::chrono_literals;

namespace {
// The baseline every row is compared with. Skip and seek flags are left unset, so setting them to
// true in a row counts as a change.
MediaSessionState playing()
{
    return {.status = MediaSessionState::Status::playing, .trackId = u"/org/halcyra/Radio/station/s1"_qs,
            .title = u"Artist - Song"_qs, .artist = u"Halcyra Lofi Loop"_qs, .album = u"Halcyra Lofi Loop"_qs,
            .artUrl = QUrl::fromLocalFile(u"/tmp/favicons/a.svg"_qs), .position = 5s, .volume = 0.33,
            .canPlay = true, .canPause = true};
}
} // namespace

// Which Player properties a change announces: exactly those that differ, never Position.
class MprisPropertiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<MediaSessionState>("after");
        QTest::addColumn<QStringList>("announced");
        MediaSessionState s = playing();
        // playing() compared with itself: no property may be announced.
        QTest::addRow("nothing") << s << QStringList{};
        s = playing();
        // Only the position moves, by one second, and that alone yields an empty list.
        s.position = 6s;
        QTest::addRow("position only: not announced") << s << QStringList{};
        s = playing();
        s.status = MediaSessionState::Status::paused;
        // Two fields change here, so two names are expected, with CanPause sorted before
        // PlaybackStatus.
        s.canPause = false;
        QTest::addRow("paused") << s << QStringList{u"CanPause"_qs, u"PlaybackStatus"_qs};
        s = playing();
        // A new title and, in the next row, a cleared art URL both surface only as Metadata,
        // because those fields live inside the metadata map.
        s.title = u"Another"_qs;
        QTest::addRow("a new title") << s << QStringList{u"Metadata"_qs};
        s = playing();
        s.artUrl = QUrl();
        QTest::addRow("icon gone") << s << QStringList{u"Metadata"_qs};
        s = playing();
        s.volume = 0.5;
        QTest::addRow("volume") << s << QStringList{u"Volume"_qs};
        s = playing();
        // The chained assignment sets all three flags at once, and each one maps to its own Can
        // property.
        s.canGoNext = s.canGoPrevious = s.canSeek = true;
        QTest::addRow("skip and seek") << s << QStringList{u"CanGoNext"_qs, u"CanGoPrevious"_qs, u"CanSeek"_qs};
    }
    void changes()
    {
        QFETCH(MediaSessionState, after);
        QFETCH(QStringList, announced);
        QCOMPARE(mpris::changedPlayerProperties(playing(), after).keys(), announced);
    }

    void metadataHasMprisTypes()
    {
        MediaSessionState s = playing();
        // 90 s must come out as 90 × 1,000,000 = 90,000,000 microseconds.
        s.length = 90s;
        const QVariantMap map = mpris::metadata(s);
        // The track id is carried as a QDBusObjectPath, not a plain string, so it goes out with
        // the D-Bus object-path type.
        QCOMPARE(map.value(u"mpris:trackid"_qs).value<QDBusObjectPath>().path(), s.trackId);
        QCOMPARE(map.value(u"xesam:title"_qs).toString(), u"Artist - Song"_qs);
        // The artist is a one-element string list, while the album stays a plain string.
        QCOMPARE(map.value(u"xesam:artist"_qs).toStringList(), QStringList{u"Halcyra Lofi Loop"_qs});
        QCOMPARE(map.value(u"xesam:album"_qs).toString(), u"Halcyra Lofi Loop"_qs);
        QCOMPARE(map.value(u"mpris:artUrl"_qs).toString(), u"file:///tmp/favicons/a.svg"_qs);
        QCOMPARE(map.value(u"mpris:length"_qs).toLongLong(), 90'000'000);
        // Pins the variant's type to qlonglong, not only its value.
        QCOMPARE(map.value(u"mpris:length"_qs).metaType(), QMetaType::fromType<qlonglong>());
        // Nothing playing: the "no track" path only.
        const QVariantMap none = mpris::metadata({.trackId = u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_qs});
        // With only the no-track path set, the map holds mpris:trackid alone: empty fields add no
        // keys.
        QCOMPARE(none.keys(), QStringList{u"mpris:trackid"_qs});
    }
};

QTEST_GUILESS_MAIN(MprisPropertiesTest)
#include "mpris_properties_test.moc"
