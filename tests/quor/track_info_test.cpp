// Reading the current track from GetPositionInfo and its DIDL-Lite metadata.
#include "quor/src/core/music_source.h"
#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/core/track_info.h"
#include "quor/src/music_library/music_library.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace quor;

// Registering Response as a metatype is what lets it be a QTest data column and be read back with
// QFETCH in trackFields.
Q_DECLARE_METATYPE(quor::Response)

namespace {

// Builds DIDL-Lite that declares the dc, upnp, r and default namespaces and wraps the given
// children in one element named by `element`, which is item unless a row passes container, with
// fixed id, parentID and restricted attributes; rows that need the namespaces missing pass raw XML
// instead.
QString didl(const QString &itemChildren, const QString &element = QStringLiteral("item"))
{
    return QStringLiteral("<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                          "xmlns:r=\"urn:schemas-rinconnetworks-com:metadata-1-0/\" xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">"
                          "<")
        + element + QStringLiteral(" id=\"-1\" parentID=\"-1\" restricted=\"true\">") + itemChildren + QStringLiteral("</") + element
        + QStringLiteral("></DIDL-Lite>");
}

// Builds a GetPositionInfo result with Track fixed at "1" and RelTime fixed at "0:00:42", so
// outputArgumentsAndDefaults can see those two values come back as playlistPosition and position.
Response positionInfo(const QString &uri, const QString &duration, const QString &metadata)
{
    return {{QStringLiteral("Track"), QStringLiteral("1")},
            {QStringLiteral("TrackDuration"), duration},
            {QStringLiteral("TrackMetaData"), metadata},
            {QStringLiteral("TrackURI"), uri},
            {QStringLiteral("RelTime"), QStringLiteral("0:00:42")}};
}

// The library comes from the same host that speakerOrigin() spells out, which is why relative
// album art is expected to start with speakerOrigin().
const MusicLibrary &library()
{
    // Only used to make album art absolute; nothing is sent to this address.
    return Quor::forAddress(QStringLiteral("192.168.1.20")).musicLibrary();
}

// The expected prefix for relative album art is http, that host and QuorSettings::port(), with no
// trailing slash, so a path starting with "/" is appended as it is.
QString speakerOrigin()
{
    return QStringLiteral("http://192.168.1.20:") + QString::number(QuorSettings::port());
}

} // namespace

class TrackInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trackFields_data()
    {
        QTest::addColumn<Response>("info");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("albumArt");
        // The art path is entity-escaped in the XML, and the expected URL has a plain "&", so the
        // escape must be undone when the metadata is read; in the first two radio rows this
        // element is present but albumArt is expected empty.
        const QString art = QStringLiteral("<upnp:albumArtURI>/getaa?s=1&amp;u=x</upnp:albumArtURI>");
        const QString radio = QStringLiteral("x-rincon-mp3radio://example.net/live.mp3");

        // The TYPE=SNG content is split on "|" into TITLE, ARTIST and ALBUM parts, and these
        // replace the dc:title "live.mp3": title "Blue Moon", artist "Some Band", album "Hits".
        QTest::addRow("radio with TYPE=SNG fields")
            << positionInfo(radio, QStringLiteral("0:00:00"),
                            didl(QStringLiteral("<dc:title>live.mp3</dc:title><r:streamContent>TYPE=SNG|TITLE Blue Moon|ARTIST Some Band|ALBUM Hits</r:streamContent>") + art))
            << "Blue Moon" << "Some Band" << "Hits" << "";
        // Without TYPE=SNG, the content is trimmed and split at " - ", artist first: " Some Band -
        // Blue Moon " gives artist "Some Band" and title "Blue Moon", with no album.
        QTest::addRow("radio with Artist - Title")
            << positionInfo(radio, QStringLiteral("0:00:00"),
                            didl(QStringLiteral("<r:streamContent> Some Band - Blue Moon </r:streamContent>") + art))
            << "Blue Moon" << "Some Band" << "" << "";
        // The dc:title equals TrackURI, so it is dropped and the stream content "Jingle" becomes
        // the title.
        QTest::addRow("radio whose title is its address takes the content")
            << positionInfo(radio, QStringLiteral("0:00:00"),
                            didl(QStringLiteral("<dc:title>x-rincon-mp3radio://example.net/live.mp3</dc:title><r:streamContent>Jingle</r:streamContent>")))
            << "Jingle" << "" << "" << "";
        // An empty streamContent leaves the station's dc:title as the title, and the rest is still
        // read: album "Live" and the relative art made absolute.
        QTest::addRow("radio with a station title keeps reading")
            << positionInfo(radio, QStringLiteral("0:00:00"),
                            didl(QStringLiteral("<dc:title>Radio X</dc:title><r:streamContent></r:streamContent><upnp:album>Live</upnp:album>") + art))
            << "Radio X" << "" << "Live" << speakerOrigin() + QStringLiteral("/getaa?s=1&u=x");
        // The title equals the URI here too, but titleInUri is false for x-file-cifs addresses
        // (see titleInUri_data), so the title is kept.
        QTest::addRow("library track whose title holds its own URI keeps it")
            << positionInfo(QStringLiteral("x-file-cifs://nas/Music/a.flac"), QStringLiteral("0:03:00"),
                            didl(QStringLiteral("<dc:title>x-file-cifs://nas/Music/a.flac</dc:title><dc:creator>Band</dc:creator><upnp:album>LP</upnp:album>") + art))
            << "x-file-cifs://nas/Music/a.flac" << "Band" << "LP" << speakerOrigin() + QStringLiteral("/getaa?s=1&u=x");
        // TrackURI has the space encoded as %20 while the title has it decoded; they match once
        // decoded, so the title is emptied while dc:creator is still read.
        QTest::addRow("web file whose title is its decoded address loses it")
            << positionInfo(QStringLiteral("https://h/My%20Song.mp3"), QStringLiteral("0:03:00"),
                            didl(QStringLiteral("<dc:title>https://h/My Song.mp3</dc:title><dc:creator>Band</dc:creator>")))
            << "" << "Band" << "" << "";
        // An art URL that already starts with https passes through buildAlbumArtFullUri unchanged.
        QTest::addRow("absolute album art unchanged")
            << positionInfo(QStringLiteral("https://h/a.mp3"), QStringLiteral("0:03:00"),
                            didl(QStringLiteral("<dc:title>A</dc:title><upnp:albumArtURI>https://img/a.jpg</upnp:albumArtURI>")))
            << "A" << "" << "" << "https://img/a.jpg";
        // A container root is read the same way as an item: its dc:title comes through.
        QTest::addRow("container instead of item")
            << positionInfo(QStringLiteral("https://h/a.mp3"), QStringLiteral("0:03:00"),
                            didl(QStringLiteral("<dc:title>Box</dc:title>"), QStringLiteral("container")))
            << "Box" << "" << "" << "";
        // With no TrackMetaData key, every text field is empty while uri still comes from
        // TrackURI.
        QTest::addRow("no metadata") << Response{{QStringLiteral("TrackURI"), QStringLiteral("https://h/a.mp3")}} << "" << "" << "" << "";
        // The literal NOT_IMPLEMENTED in TrackMetaData gives the same empty fields as missing
        // metadata.
        QTest::addRow("NOT_IMPLEMENTED") << positionInfo(QStringLiteral("https://h/a.mp3"), QStringLiteral("0:03:00"), QStringLiteral("NOT_IMPLEMENTED"))
                                         << "" << "" << "" << "";
        // The XML is well-formed, but item and title lack the DIDL-Lite and dc namespaces, so
        // nothing matches and every field stays empty.
        QTest::addRow("elements outside their namespaces are not read")
            << positionInfo(QStringLiteral("https://h/a.mp3"), QStringLiteral("0:03:00"), QStringLiteral("<DIDL-Lite><item><title>T</title></item></DIDL-Lite>"))
            << "" << "" << "" << "";
    }
    // Apart from the four expected fields, every row also checks that uri is TrackURI copied
    // exactly as given.
    void trackFields()
    {
        QFETCH(Response, info);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(QString, albumArt);
        const TrackInfo track = trackInfoFromPositionInfo(info, library());
        QCOMPARE(track.title, title);
        QCOMPARE(track.artist, artist);
        QCOMPARE(track.album, album);
        QCOMPARE(track.albumArt, albumArt);
        QCOMPARE(track.uri, info.value(QStringLiteral("TrackURI")));
    }

    // An empty response falls back to "0:00:00" for position and duration and to "0" for
    // playlistPosition, with metadata unset; a full response maps RelTime, Track and TrackDuration
    // to those fields and keeps the raw DIDL string as metadata.
    void outputArgumentsAndDefaults()
    {
        const TrackInfo empty = trackInfoFromPositionInfo({}, library());
        QCOMPARE(empty.position, QStringLiteral("0:00:00"));
        QCOMPARE(empty.playlistPosition, QStringLiteral("0"));
        QCOMPARE(empty.duration, QStringLiteral("0:00:00"));
        QVERIFY(!empty.metadata);
        const QString metadata = didl(QStringLiteral("<dc:title>A</dc:title>"));
        const TrackInfo full = trackInfoFromPositionInfo(positionInfo(QStringLiteral("https://h/a.mp3"), QStringLiteral("0:03:10"), metadata), library());
        QCOMPARE(full.position, QStringLiteral("0:00:42"));
        QCOMPARE(full.playlistPosition, QStringLiteral("1"));
        QCOMPARE(full.duration, QStringLiteral("0:03:10"));
        QCOMPARE(full.metadata, metadata);
    }

    void unparsableMetadataIsLoggedAndIgnored()
    {
        // The warning has to be expected before the call; QTest::ignoreMessage also fails the test
        // if no matching warning is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse track metadata XML: ")));
        // "<DIDL-Lite><item>" is never closed, so parsing fails: the metadata fields stay empty,
        // but position and uri, which come from the other arguments, are still filled.
        const TrackInfo track = trackInfoFromPositionInfo(
            positionInfo(QStringLiteral("https://h/a.mp3"), QStringLiteral("0:03:00"), QStringLiteral("<DIDL-Lite><item>")), library());
        QCOMPARE(track.title, QString());
        QCOMPARE(track.position, QStringLiteral("0:00:42"));
        QCOMPARE(track.uri, QStringLiteral("https://h/a.mp3"));
    }

    void titleInUri_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("inUri");
        QTest::addRow("empty title") << "" << "https://h/a" << false;
        QTest::addRow("title holds the address") << "Now: https://h/a" << "https://h/a" << true;
        QTest::addRow("title holds the decoded address") << "https://h/a b" << "https://h/a%20b" << true;
        // x-file-cifs addresses give false even when they equal the title, which is why the
        // library row in trackFields keeps its title.
        QTest::addRow("library tracks never") << "x-file-cifs://nas/a" << "x-file-cifs://nas/a" << false;
        QTest::addRow("other title") << "Blue Moon" << "https://h/a" << false;
        // An empty uri gives false for a non-empty title.
        QTest::addRow("empty address says nothing") << "Blue Moon" << "" << false;
    }
    void titleInUri()
    {
        QFETCH(QString, title);
        QFETCH(QString, uri);
        QFETCH(bool, inUri);
        QCOMPARE(quor::titleInUri(title, uri), inUri);
    }

    // musicSourceFromUri maps the scheme at the very start of the URI to a source name, with NONE
    // for an empty string and UNKNOWN when no scheme matches.
    void musicSourceFromUri_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("source");
        QTest::addRow("empty") << "" << "NONE";
        QTest::addRow("library") << "x-file-cifs://nas/a.flac" << "LIBRARY";
        QTest::addRow("mp3 radio") << "x-rincon-mp3radio://h/s" << "RADIO";
        QTest::addRow("sonosapi stream") << "x-sonosapi-stream:s123?sid=254" << "RADIO";
        QTest::addRow("sonosapi radio") << "x-sonosapi-radio:x" << "RADIO";
        QTest::addRow("sonosapi hls") << "x-sonosapi-hls:x" << "RADIO";
        QTest::addRow("sonos http") << "x-sonos-http:sonos%3a1" << "RADIO";
        QTest::addRow("aac") << "aac://h/s" << "RADIO";
        QTest::addRow("hls radio before web") << "hls-radio://http://h/p.m3u8" << "RADIO";
        QTest::addRow("http") << "http://h/a.mp3" << "WEB_FILE";
        QTest::addRow("https") << "https://h/a.mp3" << "WEB_FILE";
        QTest::addRow("line in") << "x-rincon-stream:RINCON_1" << "LINE_IN";
        QTest::addRow("tv") << "x-sonos-htastream:RINCON_1:spdif" << "TV";
        // This and the next row share the x-sonos-vli prefix; the part after the comma, airplay or
        // spotify, tells them apart.
        QTest::addRow("airplay") << "x-sonos-vli:RINCON_1:1,airplay:abc" << "AIRPLAY";
        QTest::addRow("spotify connect") << "x-sonos-vli:RINCON_1:2,spotify:abc" << "SPOTIFY_CONNECT";
        // An x-rincon-queue address is not empty, so it gives UNKNOWN and not NONE.
        QTest::addRow("queue") << "x-rincon-queue:RINCON_1#0" << "UNKNOWN";
        // One leading space stops "http" from matching, so schemes count only at position 0.
        QTest::addRow("not at the start") << " http://h" << "UNKNOWN";
    }
    void musicSourceFromUri()
    {
        QFETCH(QString, uri);
        QFETCH(QString, source);
        QCOMPARE(quor::musicSourceFromUri(uri), source);
    }

    void albumArtAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("full");
        QTest::addRow("path on the speaker") << "/getaa?s=1&u=x" << speakerOrigin() + QStringLiteral("/getaa?s=1&u=x");
        QTest::addRow("http unchanged") << "http://img/a.jpg" << "http://img/a.jpg";
        QTest::addRow("https unchanged") << "https://img/a.jpg" << "https://img/a.jpg";
        // A path with no leading slash still gets a "/" between the origin and the path.
        QTest::addRow("path without slash") << "getaa?x" << speakerOrigin() + QStringLiteral("/getaa?x");
    }
    void albumArtAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, full);
        QCOMPARE(library().buildAlbumArtFullUri(url), full);
    }
};

QTEST_GUILESS_MAIN(TrackInfoTest)
#include "track_info_test.moc"
