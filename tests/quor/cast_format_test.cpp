// What is sent to a renderer: the format chosen from its sink list, the DIDL-Lite that goes
// with it, and the SSDP answers that lead to it.
#include "quor/src/renderers/cast_format.h"
#include "quor/src/renderers/renderer_didl.h"
#include "quor/src/renderers/ssdp_answer.h"
#include "quor/src/services/service.h"

#include "test_data.h"

#include <QDomDocument>
#include <QTest>

using namespace halcyra::test;
using namespace quor;

// Registers these types with Qt's meta-type system so the data tables below can hold them as
// columns.
Q_DECLARE_METATYPE(quor::LiveCastKind)
Q_DECLARE_METATYPE(quor::ProtocolInfo)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<quor::SsdpAnswer>)

namespace {

// The mirror's HLS playlist and the relay address; a live choice must hand back exactly one of the
// two. The & in the relay's query is what the DIDL test expects to see escaped.
const QUrl mirror(QStringLiteral("http://10.78.0.1:8080/api/radio/hls/abc/playlist.m3u8"));
const QUrl relay(QStringLiteral("http://10.78.0.1:8080/api/radio/relay?url=http%3A%2F%2Fstation%2Fs&session=t"));

// Reads a saved SOAP reply from the upnp test data, unwraps its arguments and parses the Sink
// argument into the renderer's list of formats.
QList<ProtocolInfo> sinkOf(const QString &fixture)
{
    const QString reply = QString::fromUtf8(testData(QStringLiteral("upnp/") + fixture));
    return parseProtocolInfoList(Service::unwrapArguments(reply).value(QStringLiteral("Sink")));
}

QList<ProtocolInfo> sink(const QString &list)
{
    return parseProtocolInfoList(list);
}

} // namespace

class CastFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsProtocolLists()
    {
        // Five comma-separated items. The bare word and the empty item are dropped and surrounding
        // spaces are trimmed. x:y:z:a:b keeps everything after its third colon, a:b, as the last
        // field, so three entries remain.
        const auto entries = parseProtocolInfoList(QStringLiteral(
            " http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01 ,broken,rtsp-rtp-udp:*:audio/L16:*,,x:y:z:a:b"));
        QCOMPARE(entries.size(), 3);
        // The four fields in order: protocol, network, content type and extra info.
        QCOMPARE(entries[0], (ProtocolInfo{QStringLiteral("http-get"), QStringLiteral("*"), QStringLiteral("audio/mpeg"),
                                           QStringLiteral("DLNA.ORG_PN=MP3;DLNA.ORG_OP=01")}));
        QCOMPARE(entries[2].additionalInfo, QStringLiteral("a:b"));
        // The saved gmediarender list is long, and more than 50 entries shows that the whole Sink
        // argument is read.
        QVERIFY(sinkOf(QStringLiteral("gmediarender-protocol-info.xml")).size() > 50);
    }

    void choosesWhatTheRendererPlays_data()
    {
        // Each row gives a renderer's formats, whether a mirror runs, the station's codec, and the
        // kind and protocol info expected back.
        QTest::addColumn<QList<ProtocolInfo>>("sink");
        QTest::addColumn<bool>("mirrorOffered");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<LiveCastKind>("kind");
        QTest::addColumn<QString>("protocolInfo");

        // Rygel lists audio/x-mpegurl, which counts as HLS, so the mirror wins while one is
        // offered.
        QTest::newRow("Rygel lists audio/x-mpegurl: the mirror")
            << sinkOf(QStringLiteral("rygel-playbin-protocol-info.xml")) << true << QStringLiteral("MP3")
            << LiveCastKind::mirror << QStringLiteral("http-get:*:audio/x-mpegurl:*");
        // With no playlist type the MP3 stream goes through the relay, and the entry's wildcard
        // extra field is kept.
        QTest::newRow("gmediarender lists no playlist type: the relay as MP3")
            << sinkOf(QStringLiteral("gmediarender-protocol-info.xml")) << true << QStringLiteral("MP3")
            << LiveCastKind::relay << QStringLiteral("http-get:*:audio/mpeg:*");
        QTest::newRow("Apple's HLS type, relay not needed")
            << sink(QStringLiteral("http-get:*:audio/mpeg:*,http-get:*:application/vnd.apple.mpegurl:*")) << true
            << QStringLiteral("MP3") << LiveCastKind::mirror << QStringLiteral("http-get:*:application/vnd.apple.mpegurl:*");
        // With no mirror offered the relay is used, and the protocol info is Rygel's own
        // audio/mpeg entry with its DLNA profile.
        QTest::newRow("no mirror running: the relay even where HLS plays")
            << sinkOf(QStringLiteral("rygel-playbin-protocol-info.xml")) << false << QStringLiteral("MP3")
            << LiveCastKind::relay << QStringLiteral("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3X");
        // An AAC+ station is sent as audio/mp4.
        QTest::newRow("AAC+ station: the relay as AAC")
            << sinkOf(QStringLiteral("gmediarender-protocol-info.xml")) << true << QStringLiteral("AAC+") << LiveCastKind::relay
            << QStringLiteral("http-get:*:audio/mp4:*");
        // The codec name matches whatever its case, and the entry's DLNA profile is copied into
        // the choice.
        QTest::newRow("DLNA profile kept from the matching entry")
            << sink(QStringLiteral("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3")) << true << QStringLiteral("mp3")
            << LiveCastKind::relay << QStringLiteral("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
        QTest::newRow("a wildcard sink takes the relay, not an HLS playlist")
            << sink(QStringLiteral("http-get:*:*:*")) << true << QStringLiteral("MP3") << LiveCastKind::relay
            << QStringLiteral("http-get:*:audio/mpeg:*");
        // An empty codec is treated as MP3.
        QTest::newRow("unknown codec counts as MP3")
            << sink(QStringLiteral("http-get:*:audio/mpeg:*")) << false << QString() << LiveCastKind::relay
            << QStringLiteral("http-get:*:audio/mpeg:*");
        // audio/mpegurl, plain M3U, does not count as an HLS type, so the relay is chosen.
        QTest::newRow("plain M3U is not HLS")
            << sink(QStringLiteral("http-get:*:audio/mpegurl:*,http-get:*:audio/mpeg:*")) << true << QStringLiteral("MP3")
            << LiveCastKind::relay << QStringLiteral("http-get:*:audio/mpeg:*");
    }

    void choosesWhatTheRendererPlays()
    {
        QFETCH(QList<ProtocolInfo>, sink);
        QFETCH(bool, mirrorOffered);
        QFETCH(QString, codec);
        QFETCH(LiveCastKind, kind);
        QFETCH(QString, protocolInfo);
        // The mirror is offered only when the row says so; the relay always is.
        const LiveSources sources{.mirrorPlaylist = mirrorOffered ? std::optional(mirror) : std::nullopt,
                                  .relay = relay,
                                  .codec = codec};
        const auto choice = chooseLiveCast(sink, sources);
        QVERIFY(choice);
        QCOMPARE(choice->kind, kind);
        // The address follows the kind chosen, and only the mirror allows rewinding.
        QCOMPARE(choice->url, kind == LiveCastKind::mirror ? mirror : relay);
        QCOMPARE(choice->rewindAvailable, kind == LiveCastKind::mirror);
        QCOMPARE(choice->protocolInfo, protocolInfo);
    }

    void nothingFitsGivesNoChoice_data()
    {
        QTest::addColumn<QList<ProtocolInfo>>("sink");
        QTest::addColumn<QString>("codec");
        QTest::newRow("empty sink list") << QList<ProtocolInfo>() << QStringLiteral("MP3");
        QTest::newRow("an Ogg station on an MP3-only renderer") << sink(QStringLiteral("http-get:*:audio/mpeg:*")) << QStringLiteral("OGG");
        QTest::newRow("MP3 only over RTP") << sink(QStringLiteral("rtsp-rtp-udp:*:audio/mpeg:*")) << QStringLiteral("MP3");
    }

    void nothingFitsGivesNoChoice()
    {
        QFETCH(QList<ProtocolInfo>, sink);
        QFETCH(QString, codec);
        // A mirror is offered in every row, so only the lack of a fitting format leaves no choice:
        // Ogg on an MP3-only sink, or MP3 only over RTP rather than http-get.
        QVERIFY(!chooseLiveCast(sink, {.mirrorPlaylist = mirror, .relay = relay, .codec = codec}));
    }

    void filesGetAMatchingResource_data()
    {
        QTest::addColumn<QList<ProtocolInfo>>("sink");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<std::optional<QString>>("protocolInfo");
        // A file's content type picks the matching sink entry as it stands; on Rygel that is the
        // audio/mpeg entry with its MP3X profile.
        QTest::newRow("episode as MP3 on Rygel: its MP3 profile")
            << sinkOf(QStringLiteral("rygel-playbin-protocol-info.xml")) << QStringLiteral("audio/mpeg")
            << std::optional(QStringLiteral("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3X"));
        // Parameters after the semicolon are ignored when matching audio/mp4.
        QTest::newRow("recording as AAC with parameters")
            << sinkOf(QStringLiteral("gmediarender-protocol-info.xml")) << QStringLiteral("audio/mp4; codecs=mp4a.40.2")
            << std::optional(QStringLiteral("http-get:*:audio/mp4:*"));
        QTest::newRow("a type the renderer lacks") << sink(QStringLiteral("http-get:*:audio/mpeg:*")) << QStringLiteral("audio/ogg")
                                                  << std::optional<QString>();
        // Without a content type nothing matches, even on a wildcard sink.
        QTest::newRow("no content type") << sink(QStringLiteral("http-get:*:*:*")) << QString() << std::optional<QString>();
    }

    void filesGetAMatchingResource()
    {
        QFETCH(QList<ProtocolInfo>, sink);
        QFETCH(QString, contentType);
        QFETCH(std::optional<QString>, protocolInfo);
        QCOMPARE(fileProtocolInfo(sink, contentType), protocolInfo);
    }

    void didlCarriesTitleStationArtworkAndResource()
    {
        // The title carries XML's special characters, and the station carries a control character
        // and an emoji beyond the basic plane. The artwork address has a space and an &.
        const RendererItem item{.title = QStringLiteral("Jazz & <Blues> \"Live\""),
                                .station = QStringLiteral("Radio 'Ö1' \u0001\U0001F3B7"),
                                .artworkUrl = QUrl(QStringLiteral("https://img.example/a b.png?x=1&y=2")),
                                .url = relay,
                                .protocolInfo = QStringLiteral("http-get:*:audio/mpeg:*"),
                                .isBroadcast = true};
        const QString didl = rendererDidl(item);
        // Checked on the raw text: the special characters appear as entities.
        QVERIFY2(didl.contains(QStringLiteral("<dc:title>Jazz &amp; &lt;Blues&gt; ")), qPrintable(didl));
        // The & in the relay's query is escaped inside the res element.
        QVERIFY2(didl.contains(QStringLiteral("&amp;session=t</res>")), qPrintable(didl));

        QDomDocument document;
        // Parsed with namespace processing on, so the elements below are found by namespace URI
        // rather than by prefix.
        QVERIFY2(document.setContent(didl, true), qPrintable(didl));
        const QDomElement itemElement = document.documentElement().firstChildElement(QStringLiteral("item"));
        // Text of the first element with this namespace and name under the item, or an empty
        // string when there is none.
        const auto text = [&](const QString &ns, const QString &name) {
            return itemElement.elementsByTagNameNS(ns, name).item(0).toElement().text();
        };
        const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
        const QString upnp = QStringLiteral("urn:schemas-upnp-org:metadata-1-0/upnp/");
        const QString didlNs = QStringLiteral("urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/");
        QCOMPARE(document.documentElement().namespaceURI(), didlNs);
        QCOMPARE(text(dc, QStringLiteral("title")), item.title);
        // The control character cannot be carried in XML; the emoji can.
        QCOMPARE(text(upnp, QStringLiteral("channelName")), QStringLiteral("Radio 'Ö1' \U0001F3B7"));
        // isBroadcast makes the item an audioBroadcast.
        QCOMPARE(text(upnp, QStringLiteral("class")), QStringLiteral("object.item.audioItem.audioBroadcast"));
        // Compared as URLs, so how the space and & are encoded does not matter.
        QCOMPARE(QUrl(text(upnp, QStringLiteral("albumArtURI"))), item.artworkUrl);
        const QDomElement res = itemElement.elementsByTagNameNS(didlNs, QStringLiteral("res")).item(0).toElement();
        QCOMPARE(res.attribute(QStringLiteral("protocolInfo")), item.protocolInfo);
        QCOMPARE(QUrl(res.text()), relay);

        // Sent as an argument, the document is escaped once more by the SOAP layer.
        const QString argument = Service::wrapArguments({{QStringLiteral("CurrentURIMetaData"), didl}});
        // The & already written as &amp; in the document becomes &amp;amp; in the argument.
        QVERIFY(argument.contains(QStringLiteral("Jazz &amp;amp; &amp;lt;Blues&amp;gt;")));
    }

    void didlOfAnEpisodeIsATrackWithoutForeignArtwork()
    {
        // Not a broadcast, so the item is a musicTrack and the station name goes into upnp:album.
        // The file: artwork address leaves no albumArtURI in the document.
        const QString didl = rendererDidl({.title = QStringLiteral("Episode 12"),
                                           .station = QStringLiteral("The Show"),
                                           .artworkUrl = QUrl(QStringLiteral("file:///home/me/.ssh/id_rsa")),
                                           .url = QUrl(QStringLiteral("https://cdn.example/ep12.mp3")),
                                           .protocolInfo = QStringLiteral("http-get:*:audio/mpeg:*"),
                                           .isBroadcast = false});
        QVERIFY(didl.contains(QStringLiteral("object.item.audioItem.musicTrack")));
        QVERIFY(didl.contains(QStringLiteral("<upnp:album>The Show</upnp:album>")));
        QVERIFY(!didl.contains(QStringLiteral("albumArtURI")));
    }

    void readsSsdpAnswers_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<std::optional<SsdpAnswer>>("answer");
        // The answer is read from ST, USN, SERVER and LOCATION, in the order SsdpAnswer takes
        // them.
        QTest::newRow("libupnp (gmediarender)")
            << QByteArray("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\n"
                          "LOCATION: http://10.78.0.11:49494/description.xml\r\n"
                          "SERVER: Linux/6.1, UPnP/1.0, Portable SDK for UPnP devices/1.8.4\r\n"
                          "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
                          "USN: uuid:1234-abcd::urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n")
            << std::optional(SsdpAnswer{QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"),
                                        QStringLiteral("uuid:1234-abcd::urn:schemas-upnp-org:device:MediaRenderer:1"),
                                        QStringLiteral("Linux/6.1, UPnP/1.0, Portable SDK for UPnP devices/1.8.4"),
                                        QUrl(QStringLiteral("http://10.78.0.11:49494/description.xml"))});
        // Header names match whatever their case, and lines may end in a bare line feed.
        QTest::newRow("GUPnP (Rygel), mixed-case names, bare line feeds")
            << QByteArray("HTTP/1.1 200 OK\nLocation: http://10.78.0.12:39737/77fd.xml\nUSN: uuid:77fd::urn:x\n"
                          "Server: Linux UPnP/1.0 GUPnP/1.6.3\nST: urn:schemas-upnp-org:device:MediaRenderer:1\n\n")
            << std::optional(SsdpAnswer{QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"), QStringLiteral("uuid:77fd::urn:x"),
                                        QStringLiteral("Linux UPnP/1.0 GUPnP/1.6.3"),
                                        QUrl(QStringLiteral("http://10.78.0.12:39737/77fd.xml"))});
        // A search request is not an answer, so nothing is read from it.
        QTest::newRow("a search from another controller") << QByteArray(rendererSearchMessage()) << std::optional<SsdpAnswer>();
        // Only a 200 status counts, and an answer without LOCATION gives nothing either.
        QTest::newRow("an error status")
            << QByteArray("HTTP/1.1 500 Oops\r\nLOCATION: http://10.78.0.11/d.xml\r\n\r\n") << std::optional<SsdpAnswer>();
        QTest::newRow("no location") << QByteArray("HTTP/1.1 200 OK\r\nST: x\r\n\r\n") << std::optional<SsdpAnswer>();
        // Over 9000 bytes, so it is refused even though its status and LOCATION would pass.
        QTest::newRow("oversized") << QByteArray("HTTP/1.1 200 OK\r\nLOCATION: http://10.78.0.11/d.xml\r\nX: " + QByteArray(9000, 'x'))
                                   << std::optional<SsdpAnswer>();
    }

    void readsSsdpAnswers()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(std::optional<SsdpAnswer>, answer);
        QCOMPARE(parseSsdpAnswer(datagram), answer);
    }

    void fetchesDescriptionsOnlyFromTheAnsweringHost_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("problem");
        // An empty string means the description may be fetched.
        QTest::newRow("on the sender") << QStringLiteral("http://10.78.0.11:49494/description.xml") << QString();
        QTest::newRow("on another host") << QStringLiteral("http://10.78.0.12:49494/description.xml")
                                         << QStringLiteral("its description address is not on the answering host");
        // Only the sender's own address passes: loopback, another host on the same network and a
        // host name are all refused.
        QTest::newRow("on this computer") << QStringLiteral("http://127.0.0.1:631/")
                                          << QStringLiteral("its description address is not on the answering host");
        QTest::newRow("by host name") << QStringLiteral("http://renderer.local/d.xml")
                                      << QStringLiteral("its description address is not on the answering host");
        // http is the only scheme accepted.
        QTest::newRow("not http") << QStringLiteral("ftp://10.78.0.11/d.xml")
                                  << QStringLiteral("its description address is not an http address");
    }

    void fetchesDescriptionsOnlyFromTheAnsweringHost()
    {
        QFETCH(QString, location);
        QFETCH(QString, problem);
        // Every row's answer comes from 10.78.0.11.
        QCOMPARE(locationProblem(QUrl(location), QHostAddress(QStringLiteral("10.78.0.11"))), problem);
    }
};

QTEST_GUILESS_MAIN(CastFormatTest)
#include "cast_format_test.moc"
