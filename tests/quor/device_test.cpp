// The speaker device: registry, transport and volume commands, DIDL-Lite metadata.
#include "sim_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/data_structures/didl.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/music_library/music_library.h"
#include "quor/src/services/concrete_services.h"
#include "quor/src/xml/namespaces.h"

#include "core/errors.h"
#include "core/virtual_scheduler.h"

#include "await_task.h"

#include <QDomDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;
using namespace quor;

namespace {
// A loopback address, so the simulated speaker runs on this host; init starts the simulator on it
// and looks up the device registered for it, so every test talks to the same address.
const QString speakerAddress = QStringLiteral("127.0.63.2");

// Builds the exact DIDL-Lite text expected for one audio broadcast item. The title is inserted
// verbatim, so callers pass it already XML-escaped. Both toDidlString output and the playUri
// metadata argument are compared against this text, so the two must match byte for byte.
QString didlFor(const QString &escapedTitle)
{
    return QStringLiteral(
               "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
               "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" xmlns:r=\"urn:schemas-rinconnetworks-com:metadata-1-0/\">"
               "<item id=\"R:0/0/0\" parentID=\"R:0/0\" restricted=\"true\"><dc:title>")
        + escapedTitle
        + QStringLiteral("</dc:title><upnp:class>object.item.audioItem.audioBroadcast</upnp:class><desc id=\"cdudn\" "
                         "nameSpace=\"urn:schemas-rinconnetworks-com:metadata-1-0/\">SA_RINCON65031_</desc></item></DIDL-Lite>");
}
} // namespace

class DeviceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Turns off info-level output for every quor category, which keeps test logs short;
        // warnings still show, and failedUriIsNotPlayed depends on seeing one.
        QLoggingCategory::setFilterRules(QStringLiteral("quor.*.info=false"));
    }

    void init()
    {
        // A QVERIFY failure here fails the current test function before its body runs, so no test
        // body ever uses a null speaker.
        speaker = startSpeaker(speakerAddress, QStringLiteral("RINCON_000E58DEV00101400"), QStringLiteral("Bedroom"));
        QVERIFY(speaker);
        // A non-owning pointer into the registry, fetched again in each init; oneDevicePerAddress
        // shows that repeated lookups of this address return this same object.
        device = &Quor::forAddress(speakerAddress);
    }

    // Resetting the unique_ptr stops the simulator after every test, so the request log that
    // requestsFor and requests read always starts empty in the next test.
    void cleanup() { speaker.reset(); }

    void oneDevicePerAddress()
    {
        // The check compares object addresses, not values, so it proves the lookup returns the
        // same instance rather than an equal new one.
        QCOMPARE(&Quor::forAddress(speakerAddress), device);
        QCOMPARE(device->toString(), QStringLiteral("<Quor object at ip 127.0.63.2>"));
        // The music library points back to its device and uses the device's own content directory
        // object rather than a separate one.
        QCOMPARE(device->musicLibrary().device(), device);
        QCOMPARE(device->musicLibrary().contentDirectory(), &device->contentDirectory());
        // With no household given, the device uses the zone group state registered under
        // "default".
        QCOMPARE(device->zoneGroupState(), Quor::zoneGroupStateFor(QStringLiteral("default")));
    }

    void invalidAddresses_data()
    {
        // Every row must be rejected. The leading-zero and leading-space rows show that only
        // strict dotted-quad text is accepted, not a lenient parse.
        QTest::addColumn<QString>("address");
        QTest::addRow("octet over 255") << "192.168.1.300";
        QTest::addRow("host name") << "speaker.local";
        QTest::addRow("three octets") << "10.0.1";
        QTest::addRow("leading zero") << "10.0.01.1";
        QTest::addRow("spaces") << " 10.0.0.1";
        QTest::addRow("empty") << "";
        QTest::addRow("IPv6") << "::1";
    }
    void invalidAddresses()
    {
        QFETCH(QString, address);
        try {
            Quor::forAddress(address);
            QFAIL("accepted");
        } catch (const ArgumentError &error) {
            // The message ends with the rejected text exactly as given, so for the empty row it
            // ends right after the colon and space.
            QCOMPARE(error.message(), QStringLiteral("Not a valid IPv4 address string: ") + address);
        }
    }

    void transportCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addRow("play") << "Play";
        QTest::addRow("pause") << "Pause";
        QTest::addRow("stop") << "Stop";
    }
    void transportCommands()
    {
        QFETCH(QString, action);
        // Loads a current URI into the simulated transport first, so that each command acts on a
        // transport that has content.
        speaker->takeOverTransport(QStringLiteral("x-rincon-mp3radio://example.net/a"));
        // The action column does two jobs: it picks the method to call, and it is the SOAP action
        // name that requestsFor filters on.
        if (action == u"Play")
            awaitTask(device->play());
        else if (action == u"Pause")
            awaitTask(device->pause());
        else
            awaitTask(device->stop());
        const auto sent = speaker->requestsFor(action);
        QCOMPARE(sent.size(), 1);
        // All three rows expect this same argument list, so Pause and Stop are checked to carry
        // Speed 1 as well as Play.
        const sim::SoapArguments expected{{QStringLiteral("InstanceID"), QStringLiteral("0")}, {QStringLiteral("Speed"), QStringLiteral("1")}};
        QCOMPARE(sent.first().soap->arguments, expected);
    }

    void volumeIsClamped_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("sent");
        // Traces the clamp: 150 is sent as 100, -5 as 0, and 37 passes through unchanged.
        QTest::addRow("above 100") << 150 << 100;
        QTest::addRow("below 0") << -5 << 0;
        QTest::addRow("in range") << 37 << 37;
    }
    void volumeIsClamped()
    {
        QFETCH(int, volume);
        QFETCH(int, sent);
        awaitTask(device->setVolume(volume));
        // value(0) yields a default request if nothing was sent, so a missing call fails the path
        // comparison first, before soap is dereferenced.
        const auto request = speaker->requestsFor(QStringLiteral("SetVolume")).value(0);
        QCOMPARE(request.path, QStringLiteral("/MediaRenderer/RenderingControl/Control"));
        const sim::SoapArguments expected{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                          {QStringLiteral("Channel"), QStringLiteral("Master")},
                                          {QStringLiteral("DesiredVolume"), QString::number(sent)}};
        QCOMPARE(request.soap->arguments, expected);
        // Also checks the simulator's own volume, so the clamped value was applied by the renderer
        // and not only written on the wire.
        QCOMPARE(speaker->volume(), sent);
    }

    void seekTimestamps_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<bool>("valid");
        // The rows give the accepted form: one or two hour digits, then exactly two digits each
        // for minutes and seconds, matched against the whole string. For example, "1:2:3" fails on
        // its single-digit minutes, and "1:02:03\n" fails on the trailing line feed.
        QTest::addRow("one-digit hours") << "1:02:03" << true;
        QTest::addRow("two-digit hours") << "12:00:00" << true;
        QTest::addRow("three-digit hours") << "123:00:00" << false;
        QTest::addRow("single digits") << "1:2:3" << false;
        QTest::addRow("minutes and seconds only") << "01:02" << false;
        QTest::addRow("trailing line feed") << "1:02:03\n" << false;
        QTest::addRow("empty") << "" << false;
    }
    void seekTimestamps()
    {
        QFETCH(QString, timestamp);
        QFETCH(bool, valid);
        speaker->takeOverTransport(QStringLiteral("https://example.net/episode.mp3"));
        if (!valid) {
            try {
                awaitTask(device->seek(timestamp));
                QFAIL("accepted");
            } catch (const ArgumentError &error) {
                QCOMPARE(error.message(), QStringLiteral("invalid timestamp, use HH:MM:SS format"));
            }
            // Rejection happens before anything is sent. takeOverTransport only changes the
            // simulator and adds nothing to the request log.
            QVERIFY(speaker->requests().isEmpty());
            return;
        }
        awaitTask(device->seek(timestamp));
        const auto request = speaker->requestsFor(QStringLiteral("Seek")).value(0);
        const sim::SoapArguments expected{{QStringLiteral("InstanceID"), QStringLiteral("0")},
                                          {QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
                                          {QStringLiteral("Target"), timestamp}};
        // Target carries the timestamp exactly as given, so "1:02:03" is sent without padding the
        // hour to two digits.
        QCOMPARE(request.soap->arguments, expected);
    }

    void playUriAddresses_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("forceRadio");
        QTest::addColumn<QString>("sent");
        QTest::addRow("web stream forced to radio") << "http://example.net/stream.mp3" << true << "x-rincon-mp3radio://example.net/stream.mp3";
        QTest::addRow("without force radio") << "http://example.net/stream.mp3" << false << "http://example.net/stream.mp3";
        QTest::addRow("colon first") << ":example" << true << ":example";
        QTest::addRow("no scheme") << "example.net/stream" << true << "example.net/stream";
        QTest::addRow("only the first scheme replaced") << "hls-radio://http://h/p.m3u8" << true << "x-rincon-mp3radio://http://h/p.m3u8";
    }
    void playUriAddresses()
    {
        QFETCH(QString, uri);
        QFETCH(bool, forceRadio);
        QFETCH(QString, sent);
        QVERIFY(awaitTask(device->playUri(uri, forceRadio)));
        // Exactly two requests, in order: SetAVTransportURI and then Play. With no title given,
        // the metadata argument is empty.
        QCOMPARE(speaker->requests().size(), 2);
        QCOMPARE(speaker->requests()[0].action(), QStringLiteral("SetAVTransportURI"));
        QCOMPARE(speaker->requests()[0].argument(QStringLiteral("CurrentURI")), sent);
        QCOMPARE(speaker->requests()[0].argument(QStringLiteral("CurrentURIMetaData")), QString());
        QCOMPARE(speaker->requests()[1].action(), QStringLiteral("Play"));
        QCOMPARE(speaker->transport().state(), sim::SimTransport::State::Playing);
    }

    void titleTravelsAsDidlEscapedTwice()
    {
        // The title is escaped once when the DIDL text is built, which is what didlFor expects. It
        // is escaped again when that DIDL text is placed as text inside the SOAP body, so "&"
        // reaches the wire as "&amp;amp;".
        awaitTask(device->playUri(QStringLiteral("https://example.net/a.mp3"), false, QStringLiteral("Rock & Roll <Live>")));
        const auto request = speaker->requestsFor(QStringLiteral("SetAVTransportURI")).value(0);
        QCOMPARE(request.argument(QStringLiteral("CurrentURIMetaData")), didlFor(QStringLiteral("Rock &amp; Roll &lt;Live&gt;")));
        QVERIFY(request.body.contains("&lt;dc:title&gt;Rock &amp;amp; Roll &amp;lt;Live&amp;gt;&lt;/dc:title&gt;"));
    }

    void failedUriIsNotPlayed()
    {
        // Makes the simulator answer only SetAVTransportURI with a UPnP fault. The client turns
        // that fault into a QuorUPnPException.
        speaker->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure::upnpFault(714, QStringLiteral("Illegal MIME-type")));
        // ignoreMessage both hides and requires the warning: QTest fails the test if no matching
        // message is emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error sending command SetAVTransportURI")));
        QVERIFY_THROWS_EXCEPTION(QuorUPnPException, awaitTask(device->playUri(QStringLiteral("https://example.net/a.mp3"))));
        // The failed SetAVTransportURI must stop playUri before it sends Play.
        QVERIFY(speaker->requestsFor(QStringLiteral("Play")).isEmpty());
    }

    void currentTrackFromTheSpeaker()
    {
        // Virtual time for this test: advance(65s) below moves the clock forward without real
        // waiting, so the position reads exactly 65 seconds.
        ScopedVirtualTime time;
        const QString uri = QStringLiteral("x-file-cifs://nas/Music/Blue%20Moon.flac");
        speaker->transport().setDuration(3min);
        speaker->takeOverTransport(uri, QStringLiteral(
            "<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
            "xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"><item id=\"S://nas/Music/a.flac\" parentID=\"A:TRACKS\" restricted=\"true\">"
            "<dc:title>Blue Moon</dc:title><dc:creator>Some Band</dc:creator><upnp:album>Hits</upnp:album>"
            "<upnp:albumArtURI>/getaa?s=1&amp;u=x-file-cifs%3a%2f%2fnas%2fMusic%2fa.flac</upnp:albumArtURI></item></DIDL-Lite>"));
        time.scheduler.advance(65s);
        // 65 s is formatted with an unpadded hour as "0:01:05", and the 3-minute duration as
        // "0:03:00".
        const TrackInfo track = awaitTask(device->getCurrentTrackInfo());
        QCOMPARE(track.position, QStringLiteral("0:01:05"));
        QCOMPARE(track.duration, QStringLiteral("0:03:00"));
        QCOMPARE(track.playlistPosition, QStringLiteral("1"));
        QCOMPARE(track.uri, uri);
        QCOMPARE(track.title, QStringLiteral("Blue Moon"));
        QCOMPARE(track.artist, QStringLiteral("Some Band"));
        QCOMPARE(track.album, QStringLiteral("Hits"));
        // The relative albumArtURI becomes absolute using http, the device address and the
        // configured port. Its "&amp;" entity comes out decoded as "&".
        QCOMPARE(track.albumArt, QStringLiteral("http://127.0.63.2:") + QString::number(QuorSettings::port())
                                     + QStringLiteral("/getaa?s=1&u=x-file-cifs%3a%2f%2fnas%2fMusic%2fa.flac"));
        // GetPositionInfo carries only InstanceID 0.
        QCOMPARE(speaker->requestsFor(QStringLiteral("GetPositionInfo")).first().soap->arguments,
                 (sim::SoapArguments{{QStringLiteral("InstanceID"), QStringLiteral("0")}}));
    }

    void radioTrackFromTheSpeaker()
    {
        speaker->takeOverTransport(QStringLiteral("x-rincon-mp3radio://example.net/live"));
        // Radio metadata has no dc:title or dc:creator. Going by the expected values,
        // streamContent "Some Band - Blue Moon" is split at " - " into artist and title, and
        // albumArt stays empty because there is no albumArtURI.
        speaker->setTrackMetadata(QStringLiteral(
            "<DIDL-Lite xmlns:r=\"urn:schemas-rinconnetworks-com:metadata-1-0/\" xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">"
            "<item id=\"-1\" parentID=\"-1\"><r:streamContent>Some Band - Blue Moon</r:streamContent></item></DIDL-Lite>"));
        const TrackInfo track = awaitTask(device->getCurrentTrackInfo());
        QCOMPARE(track.artist, QStringLiteral("Some Band"));
        QCOMPARE(track.title, QStringLiteral("Blue Moon"));
        QCOMPARE(track.albumArt, QString());
    }

    void didlDocument_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("escaped");
        QTest::addRow("plain") << "Radio X" << "Radio X";
        // In element text, &, < and > are escaped, but the double quote is kept as is.
        QTest::addRow("markup characters") << "A & B <C> \"D\"" << "A &amp; B &lt;C&gt; \"D\"";
        // A control character is removed, while the non-BMP emoji below survives whole.
        QTest::addRow("control character dropped") << QStringLiteral("A\u0001B") << "AB";
        QTest::addRow("emoji kept") << QStringLiteral("Hits \U0001F3B5") << QStringLiteral("Hits \U0001F3B5");
    }
    void didlDocument()
    {
        QFETCH(QString, title);
        QFETCH(QString, escaped);
        // An item built from a title alone gets the ids that didlFor hard-codes: item R:0/0/0 and
        // parent R:0/0.
        const DidlAudioBroadcast item(title);
        QCOMPARE(toDidlString({&item}), didlFor(escaped));
    }

    void didlIdsWithMarkupCharactersRoundTrip_data()
    {
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<QString>("parentId");
        QTest::addRow("quote") << QStringLiteral("R:0/0/\"1\"") << QStringLiteral("R:\"0\"");
        // The "c&amp;d" row checks that text which already looks like an entity is escaped again
        // rather than passed through, so it reads back as the literal string.
        QTest::addRow("ampersand") << QStringLiteral("a&b") << QStringLiteral("c&amp;d");
        QTest::addRow("angle brackets") << QStringLiteral("<item>") << QStringLiteral("x>y<z");
    }
    void didlIdsWithMarkupCharactersRoundTrip()
    {
        QFETCH(QString, itemId);
        QFETCH(QString, parentId);
        // The constructor takes the title, then the parentId, then the itemId.
        const DidlAudioBroadcast item(QStringLiteral("T"), parentId, itemId);
        QDomDocument document;
        // Parsing the output and reading the attributes back proves that escaping in attributes
        // decodes to the original ids. On failure, the generated XML is printed.
        QVERIFY2(document.setContent(toDidlString({&item})), qPrintable(toDidlString({&item})));
        const QDomElement element = document.documentElement().firstChildElement(QStringLiteral("item"));
        QCOMPARE(element.attribute(QStringLiteral("id")), itemId);
        QCOMPARE(element.attribute(QStringLiteral("parentID")), parentId);
    }

    void didlMetadataEntries()
    {
        DidlAudioBroadcast item(QStringLiteral("T"));
        item[QStringLiteral("creator")] = QStringLiteral("Band");
        item[QStringLiteral("write_status")] = QStringLiteral("5");
        item[QStringLiteral("other")] = QStringLiteral("ignored");
        const QString xml = toDidlString({&item});
        // creator and write_status are written after desc, as dc:creator and upnp:writeStatus in
        // that order. The unknown key "other" is dropped entirely.
        QVERIFY(xml.contains(QStringLiteral("</desc><dc:creator>Band</dc:creator><upnp:writeStatus>5</upnp:writeStatus></item>")));
        QVERIFY(!xml.contains(QStringLiteral("ignored")));
        // toString shows the class name, the quoted title and the object's hex address.
        QVERIFY(QRegularExpression(QStringLiteral("^<DidlAudioBroadcast 'T' at 0x[0-9a-f]+>$")).match(item.toString()).hasMatch());
    }

    void namespaceTags_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expanded");
        QTest::addRow("dc") << "dc" << "{http://purl.org/dc/elements/1.1/}title";
        QTest::addRow("upnp") << "upnp" << "{urn:schemas-upnp-org:metadata-1-0/upnp/}title";
        // An empty id maps to the default DIDL-Lite namespace. nsTag returns the "{uri}local"
        // form.
        QTest::addRow("default") << "" << "{urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/}title";
        QTest::addRow("r") << "r" << "{urn:schemas-rinconnetworks-com:metadata-1-0/}title";
    }
    void namespaceTags()
    {
        QFETCH(QString, id);
        QFETCH(QString, expanded);
        QCOMPARE(nsTag(id, QStringLiteral("title")), expanded);
    }

    void unknownNamespaceId()
    {
        try {
            nsTag(QStringLiteral("xx"), QStringLiteral("title"));
            QFAIL("accepted");
        } catch (const ArgumentError &error) {
            // An unknown id throws ArgumentError, and the message names the id.
            QCOMPARE(error.message(), QStringLiteral("Unknown namespace ID: xx"));
        }
    }

private:
    // The test owns the simulator through this pointer and replaces it in each init; device does
    // not own the registry object.
    std::unique_ptr<sim::SpeakerSim> speaker;
    Quor *device = nullptr;
};

QTEST_GUILESS_MAIN(DeviceTest)
#include "device_test.moc"
