// Reading renderer device descriptions: real ones from gmediarender and Rygel, and hostile
// ones that must be refused with a reason, never followed.
#include "quor/src/renderers/renderer_description.h"
#include "quor/src/renderers/renderer_discovery.h"

#include "core/errors.h"
#include "core/virtual_scheduler.h"

#include "await_task.h"
#include "test_data.h"
#include "test_http_server.h"

#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;
using namespace quor;

namespace {

const QUrl gmediarenderLocation(QStringLiteral("http://10.78.0.11:49494/description.xml"));
const QUrl loopbackLocation(QStringLiteral("http://127.0.0.1:49494/description.xml"));

QByteArray gmediarender()
{
    return testData(QStringLiteral("upnp/gmediarender-description.xml"));
}

QByteArray replaced(QByteArray xml, const QByteArray &from, const QByteArray &to)
{
    Q_ASSERT(xml.contains(from));
    return xml.replace(from, to);
}

QString refusal(const QByteArray &xml, const QUrl &location, const QList<QHostAddress> &thisComputer = {})
{
    try {
        parseRendererDescription(xml, location, thisComputer);
    } catch (const FormatError &error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

} // namespace

class RendererDescriptionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsRealDescriptions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QUrl>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("udn");
        QTest::addColumn<QUrl>("icon");
        QTest::addColumn<QUrl>("avTransport");
        QTest::addColumn<int>("version");
        QTest::addColumn<QUrl>("renderingControl");
        QTest::addColumn<QUrl>("connectionManager");
        QTest::addColumn<QUrl>("connectionManagerEvents");

        QTest::newRow("gmediarender: the largest png icon, relative addresses")
            << QStringLiteral("gmediarender-description.xml") << gmediarenderLocation << QStringLiteral("gmediarender")
            << QStringLiteral("uuid:GMediaRender-1_0-000-000-002")
            << QUrl(QStringLiteral("http://10.78.0.11:49494/upnp/grender-128x128.png"))
            << QUrl(QStringLiteral("http://10.78.0.11:49494/upnp/control/rendertransport1")) << 1
            << QUrl(QStringLiteral("http://10.78.0.11:49494/upnp/control/rendercontrol1"))
            << QUrl(QStringLiteral("http://10.78.0.11:49494/upnp/control/renderconnmgr1"))
            << QUrl(QStringLiteral("http://10.78.0.11:49494/upnp/event/renderconnmgr1"));
        const QUrl rygel(QStringLiteral("http://10.78.0.12:39737/77fd86c6.xml"));
        QTest::newRow("Rygel playbin: version 2 services, png before jpeg")
            << QStringLiteral("rygel-playbin-description.xml") << rygel << QStringLiteral("Audio/Video playback on living-room")
            << QStringLiteral("uuid:77fd86c6-1d83-42ba-b7b8-a9b45cc08483")
            << QUrl(QStringLiteral("http://10.78.0.12:39737/Playbin-120x120x24.png"))
            << QUrl(QStringLiteral("http://10.78.0.12:39737/Control/Playbin/RygelAVTransport")) << 2
            << QUrl(QStringLiteral("http://10.78.0.12:39737/Control/Playbin/RygelRenderingControl"))
            << QUrl(QStringLiteral("http://10.78.0.12:39737/Control/Playbin/RygelSinkConnectionManager"))
            << QUrl(QStringLiteral("http://10.78.0.12:39737/Event/Playbin/RygelSinkConnectionManager"));
        QTest::newRow("embedded renderer: URLBase, another port of the host, the root's icon, no event address")
            << QStringLiteral("embedded-renderer-description.xml") << QUrl(QStringLiteral("http://10.78.0.21:8200/desc.xml"))
            << QStringLiteral("Living Room Receiver") << QStringLiteral("uuid:renderer-0002")
            << QUrl(QStringLiteral("http://10.78.0.21:8200/dmr/icons/root-48.jpg"))
            << QUrl(QStringLiteral("http://10.78.0.21:8201/avt/control")) << 1
            << QUrl(QStringLiteral("http://10.78.0.21:8200/dmr/rc/control?instance=1"))
            << QUrl(QStringLiteral("http://10.78.0.21:8200/cm/control")) << QUrl();
    }

    void readsRealDescriptions()
    {
        QFETCH(QString, file);
        QFETCH(QUrl, location);
        const RendererDescription description = parseRendererDescription(testData(QStringLiteral("upnp/") + file), location);
        QTEST(description.friendlyName, "name");
        QTEST(description.udn, "udn");
        QTEST(description.iconUrl, "icon");
        QTEST(description.avTransport.controlUrl, "avTransport");
        QTEST(description.avTransport.version, "version");
        QTEST(description.renderingControl.controlUrl, "renderingControl");
        QTEST(description.connectionManager.controlUrl, "connectionManager");
        QTEST(description.connectionManager.eventUrl, "connectionManagerEvents");
        QCOMPARE(description.location, location);
        QVERIFY(!description.isSonos);
    }

    void aDeviceOnLoopbackKeepsToItsOwnPort()
    {
        const RendererDescription description = parseRendererDescription(gmediarender(), loopbackLocation);
        QCOMPARE(description.avTransport.controlUrl, QUrl(QStringLiteral("http://127.0.0.1:49494/upnp/control/rendertransport1")));
    }

    void anIconElsewhereIsDroppedNotRefused()
    {
        QByteArray xml = gmediarender();
        xml.replace("/upnp/grender-64x64.png", "http://10.9.9.9/tracker.png");
        xml.replace("/upnp/grender-128x128.png", "http://10.9.9.9/tracker2.png");
        const RendererDescription description = parseRendererDescription(xml, gmediarenderLocation);
        QCOMPARE(description.iconUrl, QUrl());
        QCOMPARE(description.friendlyName, QStringLiteral("gmediarender"));
    }

    void sonosIsMarkedForItsOwnPath()
    {
        QByteArray xml = gmediarender();
        xml.replace("<manufacturer>Ivo Clarysse, Henner Zeller</manufacturer>", "<manufacturer>Sonos, Inc.</manufacturer>");
        xml.replace("urn:schemas-upnp-org:device:MediaRenderer:1", "urn:schemas-upnp-org:device:ZonePlayer:1");
        const RendererDescription description = parseRendererDescription(xml, gmediarenderLocation);
        QVERIFY(description.isSonos);
    }

    void refusesHostileDescriptions_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QUrl>("location");
        QTest::addColumn<QString>("reason");
        const QByteArray base = gmediarender();
        const QByteArray avt = "<controlURL>/upnp/control/rendertransport1</controlURL>";
        const auto withControl = [&](const QByteArray &url) {
            return replaced(base, avt, "<controlURL>" + url + "</controlURL>");
        };
        QTest::newRow("control address on another host")
            << withControl("http://10.78.0.99:49494/upnp/control/rendertransport1") << gmediarenderLocation
            << QStringLiteral("the AVTransport control address points at another host: http://10.78.0.99:49494/upnp/control/rendertransport1");
        QTest::newRow("control address by host name")
            << withControl("http://printer.local/upnp") << gmediarenderLocation
            << QStringLiteral("the AVTransport control address points at another host: http://printer.local/upnp");
        QTest::newRow("control address on this computer's loopback")
            << withControl("http://127.0.0.1:631/admin") << gmediarenderLocation
            << QStringLiteral("the AVTransport control address points at another host: http://127.0.0.1:631/admin");
        QTest::newRow("loopback device, control on another loopback port")
            << withControl("http://127.0.0.1:631/admin") << loopbackLocation
            << QStringLiteral("the AVTransport control address points at a loopback port outside the device: http://127.0.0.1:631/admin");
        QTest::newRow("loopback device, control on the default port")
            << withControl("http://127.0.0.1/admin") << loopbackLocation
            << QStringLiteral("the AVTransport control address points at a loopback port outside the device: http://127.0.0.1/admin");
        QTest::newRow("control address not http")
            << withControl("file:///etc/passwd") << gmediarenderLocation
            << QStringLiteral("the AVTransport control address is not an http address: file:///etc/passwd");
        QTest::newRow("control address with user information")
            << withControl("http://admin:secret@10.78.0.11:49494/x") << gmediarenderLocation
            << QStringLiteral("the AVTransport control address carries user information: http://admin:secret@10.78.0.11:49494/x");
        QTest::newRow("event address on another host")
            << replaced(base, "<eventSubURL>/upnp/event/rendercontrol1</eventSubURL>",
                        "<eventSubURL>http://10.78.0.98/e</eventSubURL>")
            << gmediarenderLocation
            << QStringLiteral("the RenderingControl event address points at another host: http://10.78.0.98/e");
        QTest::newRow("base address on another host")
            << replaced(base, "<device>", "<URLBase>http://10.1.2.3:80/</URLBase><device>") << gmediarenderLocation
            << QStringLiteral("the base address points at another host: http://10.1.2.3:80/");
        QTest::newRow("entities declared in a DOCTYPE")
            << replaced(base, "<root ",
                        "<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><root ")
                   .replace("<friendlyName>gmediarender", "<friendlyName>&c;")
            << gmediarenderLocation << QStringLiteral("a DOCTYPE is not allowed in a device description");
        QTest::newRow("external entity")
            << replaced(base, "<root ", "<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><root ")
                   .replace("<friendlyName>gmediarender", "<friendlyName>&x;")
            << gmediarenderLocation << QStringLiteral("a DOCTYPE is not allowed in a device description");
        QTest::newRow("undeclared entity")
            << replaced(base, "<friendlyName>gmediarender", "<friendlyName>&x;") << gmediarenderLocation
            << QStringLiteral("XML error at line 10, column 17: Entity 'x' not declared.");
        QTest::newRow("no AVTransport service")
            << replaced(base, "urn:schemas-upnp-org:service:AVTransport:1", "urn:example-com:service:Other:1")
            << gmediarenderLocation << QStringLiteral("the renderer has no AVTransport service");
        QTest::newRow("no ConnectionManager service")
            << replaced(base, "urn:schemas-upnp-org:service:ConnectionManager:1", "urn:example-com:service:Other:1")
            << gmediarenderLocation << QStringLiteral("the renderer has no ConnectionManager service");
        QTest::newRow("no RenderingControl control address")
            << replaced(base, "<controlURL>/upnp/control/rendercontrol1</controlURL>", "<controlURL></controlURL>")
            << gmediarenderLocation << QStringLiteral("the RenderingControl service has no control address");
        QTest::newRow("a media server, not a renderer")
            << replaced(base, "device:MediaRenderer:1", "device:MediaServer:1") << gmediarenderLocation
            << QStringLiteral("no MediaRenderer device in the description");
        QTest::newRow("an HTML page")
            << QByteArray("<html><body>Router login</body></html>") << gmediarenderLocation
            << QStringLiteral("the root element is not a UPnP device description");
        QTest::newRow("cut short")
            << base.left(base.indexOf("<serviceList>")) << gmediarenderLocation
            << QStringLiteral("XML error at line 34, column 0: Premature end of document.");
        QTest::newRow("nested without end")
            << replaced(base, "<modelName>", QByteArray("<a>").repeated(40) + "<modelName>") << gmediarenderLocation
            << QStringLiteral("elements nested deeper than 32");
        QTest::newRow("a name longer than any display")
            << replaced(base, "<friendlyName>gmediarender", "<friendlyName>" + QByteArray(5000, 'n'))
            << gmediarenderLocation << QStringLiteral("an element's text is longer than 4096 characters");
        QTest::newRow("no UDN") << replaced(base, "<UDN>uuid:GMediaRender-1_0-000-000-002</UDN>", "")
                                << gmediarenderLocation << QStringLiteral("the renderer has no UDN");
    }

    void refusesHostileDescriptions()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QUrl, location);
        QFETCH(QString, reason);
        QCOMPARE(refusal(xml, location), reason);
    }

    // A renderer on this computer, answering from one of its network addresses, may not lead
    // to the computer's other services; another device on the network may use several ports.
    void aDeviceOnThisComputerKeepsToItsOwnPort()
    {
        const QByteArray xml = replaced(gmediarender(), "<controlURL>/upnp/control/rendertransport1</controlURL>",
                                        "<controlURL>http://10.78.0.11:631/admin</controlURL>");
        const QList<QHostAddress> thisComputer{QHostAddress(QStringLiteral("10.78.0.11"))};
        QCOMPARE(refusal(xml, gmediarenderLocation, thisComputer),
                 QStringLiteral("the AVTransport control address points at a port of this computer outside the device: "
                                "http://10.78.0.11:631/admin"));
        QCOMPARE(parseRendererDescription(xml, gmediarenderLocation).avTransport.controlUrl,
                 QUrl(QStringLiteral("http://10.78.0.11:631/admin")));
    }

    // A description that never ends is cut at the size cap; one that trickles, at the time limit.
    void fetchIsBoundedInSizeAndTime()
    {
        TestHttpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.71.5"))));
        auto endless = std::make_shared<ResponseStream>();
        ScriptedReply endlessReply;
        endlessReply.stream = endless;
        server.route("GET", QStringLiteral("/endless.xml"), endlessReply);
        // A peer that keeps sending: Qt reports download progress at most every 150 ms, so
        // the body must keep coming for the cap to be seen, as a real endless body does.
        QTimer feeder;
        connect(&feeder, &QTimer::timeout, endless.get(), [endless] { endless->write(QByteArray(32 * 1024, ' ')); });
        connect(&server, &TestHttpServer::requestReceived, endless.get(), [endless, &feeder](const RecordedRequest &request) {
            if (request.path != u"/endless.xml")
                return;
            endless->write("<root xmlns=\"urn:schemas-upnp-org:device-1-0\">");
            feeder.start(20);
        });
        auto trickle = std::make_shared<ResponseStream>();
        ScriptedReply trickleReply;
        trickleReply.stream = trickle;
        server.route("GET", QStringLiteral("/trickle.xml"), trickleReply);

        auto endlessProbe = startTask(fetchRendererDescription(server.url(QStringLiteral("/endless.xml"))));
        QVERIFY(waitFor(endlessProbe, 10s));
        QVERIFY_THROWS_EXCEPTION(FormatError, endlessProbe->result());
        try {
            endlessProbe->result();
        } catch (const FormatError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Reply larger than 262144 bytes")), qPrintable(error.message()));
        }

        ScopedVirtualTime time;
        auto trickleProbe = startTask(fetchRendererDescription(server.url(QStringLiteral("/trickle.xml"))));
        QTRY_VERIFY(trickle->isConnected());
        trickle->write("<root xmlns=\"urn:schemas-upnp-org:device-1-0\">");
        QVERIFY(!trickleProbe->done);
        time.scheduler.advance(descriptionTimeLimit);
        QVERIFY(waitFor(trickleProbe, 10s));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, trickleProbe->result());
    }

    void fetchFollowsNoRedirect()
    {
        TestHttpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.71.5"))));
        ScriptedReply redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", server.url(QStringLiteral("/real.xml")).toString().toLatin1()}};
        server.route("GET", QStringLiteral("/description.xml"), redirect);
        server.route("GET", QStringLiteral("/real.xml"), ScriptedReply::text(gmediarender()));
        QVERIFY_THROWS_EXCEPTION(HttpStatusError, awaitTask(fetchRendererDescription(server.url(QStringLiteral("/description.xml")))));
        QCOMPARE(server.requestsTo(QStringLiteral("/real.xml")).size(), 0);

        const RendererDescription description = awaitTask(fetchRendererDescription(server.url(QStringLiteral("/real.xml"))));
        QCOMPARE(description.avTransport.controlUrl, server.url(QStringLiteral("/upnp/control/rendertransport1")));
    }
};

QTEST_GUILESS_MAIN(RendererDescriptionTest)
#include "renderer_description_test.moc"
