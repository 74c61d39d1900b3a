/*
 * Checks, without network traffic, how speaker commands are encoded and answers decoded. Argument
 * lists are wrapped into XML and then into whole command envelopes with their headers. Action
 * calls become JSON cache keys for a timed cache whose expiry the tests drive through a virtual
 * clock. Response envelopes are unwrapped into name-value maps or rejected with a format error,
 * and UPnP fault bodies become typed exceptions. Two text helpers are also checked: one prettifies
 * XML and one strips characters XML cannot carry. Most checks are data-driven: each _data slot
 * fills a table, and QTest then runs the matching slot once per row.
 */
#include "quor/src/cache/timed_cache.h"
#include "quor/src/core/quor.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/services/concrete_services.h"
#include "quor/src/utils/prettify.h"
#include "quor/src/xml/illegal_xml.h"

#include "core/errors.h"
#include "core/virtual_scheduler.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quor;

// Both types are used as QTest column types, so they must be registered as metatypes; without
// this, addColumn and QFETCH for Arguments and Response do not compile.
Q_DECLARE_METATYPE(quor::Arguments)
Q_DECLARE_METATYPE(quor::Response)

namespace {

// Wraps body content in a minimal SOAP envelope for the decoding tests. Unlike the envelope
// buildCommand writes, it has no encodingStyle attribute, and unwrapArguments is expected to
// accept it anyway.
QString envelope(const QString &inner)
{
    return QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<s:Body>")
        + inner + QStringLiteral("</s:Body></s:Envelope>");
}

// Wraps a UPnPError detail in a SOAP Fault with a fixed faultcode and faultstring, so only the
// detail differs between fault cases.
QString fault(const QString &upnpError)
{
    return envelope(QStringLiteral("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                                   "<detail>")
                    + upnpError + QStringLiteral("</detail></s:Fault>"));
}

// A device address that no test ever sends to: these tests build envelopes only.
Quor &offlineSpeaker()
{
    // Every service taken from this device builds its base URL from this address and port 1400, as
    // servicesOfADevice checks.
    return Quor::forAddress(QStringLiteral("192.168.1.20"));
}

} // namespace

// Each private slot is one test; a slot named X_data supplies the table rows that slot X is run
// with.
class SoapCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapArguments_data()
    {
        QTest::addColumn<Arguments>("args");
        QTest::addColumn<QString>("xml");
        // An empty list gives an empty string, not an empty element.
        QTest::addRow("empty list") << Arguments{} << QString();
        // Elements come out in list order with nothing between them, and numbers are written in
        // decimal.
        QTest::addRow("numbers in order") << Arguments{{QStringLiteral("InstanceID"), 0}, {QStringLiteral("Speed"), 1}}
                                          << QStringLiteral("<InstanceID>0</InstanceID><Speed>1</Speed>");
        // The ampersand has to be replaced before the other four characters. Otherwise the
        // ampersands those entities introduce would be escaped again, and "<" would end up as
        // "&amp;lt;".
        QTest::addRow("all five escaped, ampersand first")
            << Arguments{{QStringLiteral("Title"), QStringLiteral("a&b<c>d\"e'f")}}
            << QStringLiteral("<Title>a&amp;b&lt;c&gt;d&quot;e&apos;f</Title>");
        // Existing entities are not recognised: every ampersand is escaped again, so the receiver
        // unescapes back to the original "&lt;item/&gt;".
        QTest::addRow("escaped text is escaped again")
            << Arguments{{QStringLiteral("CurrentURIMetaData"), QStringLiteral("&lt;item/&gt;")}}
            << QStringLiteral("<CurrentURIMetaData>&amp;lt;item/&amp;gt;</CurrentURIMetaData>");
        // An empty value still gives an open and a close tag, never a self-closing element.
        QTest::addRow("empty value") << Arguments{{QStringLiteral("CurrentURIMetaData"), QString()}}
                                     << QStringLiteral("<CurrentURIMetaData></CurrentURIMetaData>");
        QTest::addRow("negative number") << Arguments{{QStringLiteral("Adjustment"), -5}}
                                         << QStringLiteral("<Adjustment>-5</Adjustment>");
    }
    // wrapArguments is static, so no device or service instance is needed.
    void wrapArguments()
    {
        QFETCH(Arguments, args);
        QFETCH(QString, xml);
        QCOMPARE(Service::wrapArguments(args), xml);
    }

    void buildCommandForPause()
    {
        // buildCommand only returns the body and the headers; nothing is sent.
        const auto command = offlineSpeaker().avTransport().buildCommand(
            QStringLiteral("Pause"), {{QStringLiteral("InstanceID"), 0}, {QStringLiteral("Speed"), 1}});
        // The action element takes the "u" prefix bound to the service URN with version 1, and the
        // envelope carries the encodingStyle attribute that the decoding helper envelope lacks.
        QCOMPARE(command.body,
                 QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\""
                                " s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                                "<u:Pause xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                                "<InstanceID>0</InstanceID><Speed>1</Speed></u:Pause></s:Body></s:Envelope>"));
        // SOAPACTION is the service URN and the action joined by '#', wrapped in double quotes;
        // the charset in Content-Type is quoted as well.
        const halcyra::HttpHeaders expected{
            {"Content-Type", "text/xml; charset=\"utf-8\""},
            {"SOAPACTION", "\"urn:schemas-upnp-org:service:AVTransport:1#Pause\""},
        };
        // The whole header collection is compared, so an extra or missing header fails here.
        QCOMPARE(command.headers, expected);
    }

    void buildCommandWithoutArguments()
    {
        const auto command = offlineSpeaker().zoneGroupTopology().buildCommand(QStringLiteral("GetZoneGroupState"), {});
        // With no arguments the action element is an open and close pair with nothing between, not
        // a self-closing tag.
        QVERIFY(command.body.contains(QStringLiteral(
            "<u:GetZoneGroupState xmlns:u=\"urn:schemas-upnp-org:service:ZoneGroupTopology:1\"></u:GetZoneGroupState>")));
    }

    void servicesOfADevice_data()
    {
        QTest::addColumn<QString>("serviceType");
        QTest::addColumn<QString>("controlUrl");
        QTest::addColumn<QByteArray>("userAgent");
        // An empty byte array is the expected header value for every service that sets no
        // USER-AGENT.
        const QByteArray none;
        QTest::newRow("AVTransport") << QStringLiteral("AVTransport") << QStringLiteral("/MediaRenderer/AVTransport/Control") << none;
        QTest::newRow("RenderingControl") << QStringLiteral("RenderingControl") << QStringLiteral("/MediaRenderer/RenderingControl/Control") << none;
        QTest::newRow("GroupRenderingControl") << QStringLiteral("GroupRenderingControl") << QStringLiteral("/MediaRenderer/GroupRenderingControl/Control") << none;
        // ContentDirectory is the only row that expects a user-agent header.
        QTest::newRow("ContentDirectory") << QStringLiteral("ContentDirectory") << QStringLiteral("/MediaServer/ContentDirectory/Control") << QByteArray("Sonos/83.1-61210");
        QTest::newRow("DeviceProperties") << QStringLiteral("DeviceProperties") << QStringLiteral("/DeviceProperties/Control") << none;
        QTest::newRow("ZoneGroupTopology") << QStringLiteral("ZoneGroupTopology") << QStringLiteral("/ZoneGroupTopology/Control") << none;
        QTest::newRow("AlarmClock") << QStringLiteral("AlarmClock") << QStringLiteral("/AlarmClock/Control") << none;
        QTest::newRow("SystemProperties") << QStringLiteral("SystemProperties") << QStringLiteral("/SystemProperties/Control") << none;
        QTest::newRow("MusicServices") << QStringLiteral("MusicServices") << QStringLiteral("/MusicServices/Control") << none;
        QTest::newRow("AudioIn") << QStringLiteral("AudioIn") << QStringLiteral("/AudioIn/Control") << none;
    }
    void servicesOfADevice()
    {
        QFETCH(QString, serviceType);
        QFETCH(QString, controlUrl);
        QFETCH(QByteArray, userAgent);
        Quor &device = offlineSpeaker();
        // All ten service accessors are listed, so a row whose type matches none of them leaves
        // service null and fails at the QVERIFY below.
        const QList<Service *> services{&device.avTransport(), &device.renderingControl(), &device.groupRenderingControl(),
                                        &device.contentDirectory(), &device.deviceProperties(), &device.zoneGroupTopology(),
                                        &device.alarmClock(), &device.systemProperties(), &device.musicServices(),
                                        &device.audioIn()};
        Service *service = nullptr;
        for (Service *candidate : services) {
            if (candidate->serviceType() == serviceType)
                service = candidate;
        }
        QVERIFY(service);
        QCOMPARE(service->controlUrl(), controlUrl);
        // The base URL combines the device address with port 1400 and carries no path; the control
        // URL is kept separately.
        QCOMPARE(service->baseUrl(), QStringLiteral("http://192.168.1.20:1400"));
        QCOMPARE(service->version(), 1);
        const auto command = service->buildCommand(QStringLiteral("Any"), {});
        // For the nine services without the header, headerValue is expected to give an empty
        // value.
        QCOMPARE(halcyra::headerValue(command.headers, "USER-AGENT"), userAgent);
        // Every service sends the two SOAP headers; the user agent adds a third: 2 for nine rows,
        // 3 for ContentDirectory.
        QCOMPARE(command.headers.size(), userAgent.isEmpty() ? 2 : 3);
    }

    void makeKey_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Arguments>("kwargs");
        QTest::addColumn<QString>("key");
        // The key is compact JSON: an "args" array holding the action and a "kwargs" object
        // holding the named arguments, with numbers kept as numbers.
        QTest::addRow("Play") << QStringLiteral("Play") << Arguments{{QStringLiteral("InstanceID"), 0}, {QStringLiteral("Speed"), 1}}
                              << QStringLiteral("{\"args\":[\"Play\"],\"kwargs\":{\"InstanceID\":0,\"Speed\":1}}");
        // Names are sorted in the key whatever order they were given in. The same call with
        // arguments in any order therefore maps to one cache entry: Channel, DesiredVolume,
        // InstanceID.
        QTest::addRow("named arguments sorted")
            << QStringLiteral("SetVolume")
            << Arguments{{QStringLiteral("InstanceID"), 0}, {QStringLiteral("DesiredVolume"), 30}, {QStringLiteral("Channel"), QStringLiteral("Master")}}
            << QStringLiteral("{\"args\":[\"SetVolume\"],\"kwargs\":{\"Channel\":\"Master\",\"DesiredVolume\":30,\"InstanceID\":0}}");
        QTest::addRow("no arguments") << QStringLiteral("GetZoneGroupState") << Arguments{}
                                      << QStringLiteral("{\"args\":[\"GetZoneGroupState\"],\"kwargs\":{}}");
        // Repeated names collapse into one JSON member holding the last value, here 2.
        QTest::addRow("repeated name keeps the last") << QStringLiteral("X")
                                                      << Arguments{{QStringLiteral("A"), 1}, {QStringLiteral("A"), 2}}
                                                      << QStringLiteral("{\"args\":[\"X\"],\"kwargs\":{\"A\":2}}");
        // A double quote in a value becomes a backslash-escaped quote, as JSON requires.
        QTest::addRow("quotes escaped as JSON") << QStringLiteral("Seek") << Arguments{{QStringLiteral("Target"), QStringLiteral("a\"b")}}
                                                << QStringLiteral("{\"args\":[\"Seek\"],\"kwargs\":{\"Target\":\"a\\\"b\"}}");
    }
    void makeKey()
    {
        QFETCH(QString, action);
        QFETCH(Arguments, kwargs);
        QFETCH(QString, key);
        // makeKey takes the positional arguments as a list; here the list holds only the action
        // name.
        QCOMPARE(TimedCache::makeKey({action}, kwargs), key);
    }

    void cacheEntryLivesUntilStrictlyAfterItsLifetime()
    {
        // Cache expiry is measured on the virtual clock advanced through time.scheduler, so the
        // boundary can be hit to the millisecond.
        halcyra::ScopedVirtualTime time;
        TimedCache cache;
        const Response value{{QStringLiteral("CurrentVolume"), QStringLiteral("12")}};
        const Arguments kwargs{{QStringLiteral("InstanceID"), 0}};
        // Without a lifetime argument, put stores the entry with a zero lifetime.
        cache.put(value, {QStringLiteral("GetVolume")}, kwargs);
        QVERIFY2(!cache.get({QStringLiteral("GetVolume")}, kwargs), "a zero lifetime is stale at once");
        // With a 5 s lifetime the entry is still returned at 4999 ms but not at 5000 ms. An entry
        // therefore counts only while now is strictly before put time plus lifetime.
        cache.put(value, {QStringLiteral("GetVolume")}, kwargs, 5s);
        time.scheduler.advance(4999ms);
        QCOMPARE(cache.get({QStringLiteral("GetVolume")}, kwargs), value);
        time.scheduler.advance(1ms);
        QVERIFY(!cache.get({QStringLiteral("GetVolume")}, kwargs));
    }

    void entryFromBeforeAClockStepBackIsStale()
    {
        TimedCache cache;
        const Arguments kwargs{{QStringLiteral("InstanceID"), 0}};
        {
            // This clock is moved an hour forward before the put, so the entry's expiry lies an
            // hour and five seconds from the origin.
            halcyra::ScopedVirtualTime later;
            later.scheduler.advance(1h);
            cache.put({{QStringLiteral("A"), QStringLiteral("1")}}, {QStringLiteral("Get")}, kwargs, 5s);
        }
        halcyra::ScopedVirtualTime earlier;   // the wall clock is an hour behind the entry now
        // An entry stamped later than now is treated as stale; it is not kept for the hour until
        // the clock catches up.
        QVERIFY(!cache.get({QStringLiteral("Get")}, kwargs));
    }

    void staleEntriesDoNotPileUp()
    {
        halcyra::ScopedVirtualTime time;
        TimedCache cache;
        // Fifty distinct keys, each stored with the default zero lifetime, so each entry is stale
        // as soon as it is stored.
        for (int target = 0; target < 50; ++target)
            cache.put({}, {QStringLiteral("Seek")}, {{QStringLiteral("Target"), QString::number(target)}});
        // Only one entry remains, so stale entries are dropped when a new one is put and the
        // newest survives alone.
        QCOMPARE(cache.size(), 1);
    }

    void unwrapArguments_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<Response>("expected");
        // Prefixes are stripped from the result names whatever namespace they belong to, so
        // x:Extra is returned as Extra.
        QTest::addRow("prefixes dropped") << envelope(QStringLiteral(
            "<u:GetVolumeResponse xmlns:u=\"urn:schemas-upnp-org:service:RenderingControl:1\" xmlns:x=\"urn:x\">"
            "<CurrentVolume>12</CurrentVolume><x:Extra>e</x:Extra></u:GetVolumeResponse>"))
                                          << Response{{QStringLiteral("CurrentVolume"), QStringLiteral("12")}, {QStringLiteral("Extra"), QStringLiteral("e")}};
        // Entities are decoded and CDATA is taken as raw text. An element with child elements
        // yields the concatenated text of all its descendants: x, y and z give "xyz".
        QTest::addRow("entities, character data and nested text")
            << envelope(QStringLiteral("<u:R xmlns:u=\"urn:u\"><A>&lt;DIDL&gt;&amp;</A><B><![CDATA[<raw>]]></B><C>x<i>y</i>z</C></u:R>"))
            << Response{{QStringLiteral("A"), QStringLiteral("<DIDL>&")}, {QStringLiteral("B"), QStringLiteral("<raw>")},
                        {QStringLiteral("C"), QStringLiteral("xyz")}};
        // A repeated output name keeps the last value, the same rule makeKey applies to named
        // arguments.
        QTest::addRow("later duplicate wins") << envelope(QStringLiteral("<u:R xmlns:u=\"urn:u\"><A>1</A><A>2</A></u:R>"))
                                              << Response{{QStringLiteral("A"), QStringLiteral("2")}};
        // A response element with no children gives an empty map; only an empty Body is an error.
        QTest::addRow("no output arguments") << envelope(QStringLiteral("<u:PlayResponse xmlns:u=\"urn:u\"></u:PlayResponse>"))
                                             << Response{};
        // U+0001 and U+000B make the first parse fail. The text is parsed again after
        // filterIllegalXmlChars removes them, giving "Blue Moon".
        QTest::addRow("control characters removed on retry")
            << envelope(QStringLiteral("<u:R xmlns:u=\"urn:u\"><Title>Blue\u0001 Moon\u000B</Title></u:R>"))
            << Response{{QStringLiteral("Title"), QStringLiteral("Blue Moon")}};
    }
    void unwrapArguments()
    {
        QFETCH(QString, xml);
        QFETCH(Response, expected);
        QCOMPARE(Service::unwrapArguments(xml), expected);
    }

    void unwrapArgumentsRejects_data()
    {
        QTest::addColumn<QString>("xml");
        // U+0001 is removed on the retry, but the remaining text is still unterminated, so the
        // second parse fails too.
        QTest::addRow("not XML even after filtering") << QStringLiteral("<s:Envelope \u0001");
        QTest::addRow("no Body") << QStringLiteral("<a/>");
        // The Body must lie in the SOAP envelope namespace; the prefix "s" alone is not enough.
        QTest::addRow("Body in another namespace") << QStringLiteral("<e xmlns:s=\"urn:other\"><s:Body><R><A>1</A></R></s:Body></e>");
        // An envelope whose Body holds no response element is rejected, unlike a response element
        // with no children.
        QTest::addRow("empty Body") << envelope(QString());
        QTest::addRow("empty text") << QString();
        // Three hundred nested levels exceed the parser's depth limit and are rejected rather than
        // flattened.
        QTest::addRow("nested too deep") << envelope(QStringLiteral("<u:R xmlns:u=\"urn:u\">") + QStringLiteral("<a>").repeated(300)
                                                     + QStringLiteral("</a>").repeated(300) + QStringLiteral("</u:R>"));
    }
    void unwrapArgumentsRejects()
    {
        QFETCH(QString, xml);
        // Every rejection, whether a parse failure, a wrong structure or excessive depth, surfaces
        // as a FormatError.
        QVERIFY_THROWS_EXCEPTION(halcyra::FormatError, Service::unwrapArguments(xml));
    }

    void upnpFaults_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // When the code is in the table, the table's message is used and the device's
        // errorDescription is ignored.
        QTest::addRow("code in the table") << fault(QStringLiteral("<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>402</errorCode><errorDescription>whatever</errorDescription></UPnPError>"))
                                           << QStringLiteral("Invalid Args");
        // A code missing from the table falls back to the errorDescription text.
        QTest::addRow("code not in the table") << fault(QStringLiteral("<UPnPError><errorCode>714</errorCode><errorDescription>Illegal MIME-type</errorDescription></UPnPError>"))
                                               << QStringLiteral("Illegal MIME-type");
        // The letter O in place of a zero makes the code non-numeric, so the description is used.
        QTest::addRow("code not a number") << fault(QStringLiteral("<UPnPError><errorCode>4O2</errorCode><errorDescription>Typo</errorDescription></UPnPError>"))
                                           << QStringLiteral("Typo");
        // With spaces around the code, the description "x" is expected as the message.
        QTest::addRow("code with spaces") << fault(QStringLiteral("<UPnPError><errorCode> 701 </errorCode><errorDescription>x</errorDescription></UPnPError>"))
                                          << QStringLiteral("x");
        // A known code resolves from the table even though errorDescription is empty.
        QTest::addRow("code 612") << fault(QStringLiteral("<UPnPError><errorCode>612</errorCode><errorDescription/></UPnPError>"))
                                  << QStringLiteral("No Such Session");
    }
    void upnpFaults()
    {
        QFETCH(QString, body);
        QFETCH(QString, message);
        try {
            // handleUpnpError is expected to throw on every input; returning normally fails the
            // test through QFAIL.
            offlineSpeaker().avTransport().handleUpnpError(body);
            QFAIL("no exception");
        } catch (const QuorUPnPException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void undecodableFaults_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addRow("not XML") << QStringLiteral("<html><body>Internal error</body>");
        QTest::addRow("no UPnPError") << fault(QStringLiteral("<other/>"));
        // A fault with a code but no errorDescription counts as undecodable, not as a table
        // lookup.
        QTest::addRow("no errorDescription") << fault(QStringLiteral("<UPnPError><errorCode>701</errorCode></UPnPError>"));
        // A successful-looking response passed to the fault handler still raises the unknown
        // exception.
        QTest::addRow("no Fault") << envelope(QStringLiteral("<u:R xmlns:u=\"urn:u\"/>"));
        QTest::addRow("empty body") << QString();
    }
    void undecodableFaults()
    {
        QFETCH(QString, body);
        try {
            offlineSpeaker().avTransport().handleUpnpError(body);
            QFAIL("no exception");
        } catch (const UnknownQuorException &error) {
            QCOMPARE(error.errorXml(), body);
            QCOMPARE(error.message(), body);
            QCOMPARE(error.toString(), QStringLiteral("UnknownQuorException: ") + body);
        }
    }

    void prettify_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("pretty");
        // Child elements are indented by two spaces per level, and the output ends with a newline.
        QTest::addRow("indented by two") << QStringLiteral("<a><b>1</b></a>") << QStringLiteral("<a>\n  <b>1</b>\n</a>\n");
        // Unparsable input is returned unchanged, not emptied.
        QTest::addRow("not XML stays") << QStringLiteral("<a><b>") << QStringLiteral("<a><b>");
    }
    void prettify()
    {
        QFETCH(QString, xml);
        QFETCH(QString, pretty);
        QCOMPARE(quor::prettify(xml), pretty);
    }

    void filterIllegalXmlChars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filtered");
        // From the C0 range only tab, line feed and carriage return survive, the three control
        // characters XML 1.0 allows.
        QTest::addRow("C0 controls go, tab and line breaks stay") << QStringLiteral("a\u0000\u0008\t\n\r\u000B\u000C\u001Fb") << QStringLiteral("a\t\n\rb");
        // DEL and the C1 range are removed except U+0085, which survives.
        QTest::addRow("DEL and C1 go, NEL stays") << QStringLiteral("a\u007F\u0084\u0085\u0086\u009Fb") << QStringLiteral("a\u0085b");
        // Both ends of the U+FDD0 to U+FDDF block and U+FFFE and U+FFFF are removed, while U+FFFD,
        // the replacement character, is kept.
        QTest::addRow("non-characters go") << QStringLiteral("a\uFDD0\uFDDF\uFFFE\uFFFF\uFFFDb") << QStringLiteral("a\uFFFDb");
        // A character outside the BMP occupies two UTF-16 units in a QString; both are removed, so
        // no lone surrogate remains.
        QTest::addRow("characters beyond the BMP go") << QStringLiteral("a\U0001F3B5b") << QStringLiteral("ab");
        // Non-ASCII text inside the BMP, such as an en dash and umlauts, passes unchanged.
        QTest::addRow("plain text unchanged") << QStringLiteral("Blue Moon – Ünïcode") << QStringLiteral("Blue Moon – Ünïcode");
    }
    void filterIllegalXmlChars()
    {
        QFETCH(QString, text);
        QFETCH(QString, filtered);
        QCOMPARE(quor::filterIllegalXmlChars(text), filtered);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(SoapCodecTest)
#include "soap_codec_test.moc"
