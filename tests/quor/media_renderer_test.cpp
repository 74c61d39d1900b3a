// The renderer control client against a loopback stand-in that answers like a renderer:
// requests go to the described addresses with the described service versions, and faults
// arrive as the library's exceptions.
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/renderers/media_renderer.h"

#include "core/errors.h"

#include "await_task.h"
#include "test_data.h"
#include "test_http_server.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace quor;

namespace {

// The loopback address the HTTP server listens on and that the renderer description is loaded
// from.
const QHostAddress rendererAddress(QStringLiteral("127.0.71.7"));

// Builds a SOAP fault envelope that carries a UPnPError with the given code and description, in
// the shape a renderer sends with an error status.
QByteArray fault(int code, const QByteArray &description)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
           "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>"
        + QByteArray::number(code) + "</errorCode><errorDescription>" + description
        + "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>";
}

// Builds a successful SOAP reply: an element named after the action with "Response" appended, in
// the service type's namespace, wrapping the given argument elements.
QByteArray answer(const QByteArray &action, const QByteArray &serviceType, const QByteArray &arguments = {})
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" + action
        + "Response xmlns:u=\"" + serviceType + "\">" + arguments + "</u:" + action + "Response></s:Body></s:Envelope>";
}

} // namespace

class MediaRendererTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a fresh server. The description is parsed against the server's own URL, so
    // its control paths point back at this server.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen(rendererAddress));
        description = parseRendererDescription(testData(QStringLiteral("upnp/rygel-playbin-description.xml")),
                                               server->url(QStringLiteral("/77fd86c6.xml")));
    }

    void cleanup() { server.reset(); }

    // The protocol list is fetched once and then reused: two calls return the same list, yet the
    // server sees only one GetProtocolInfo request, sent with the ConnectionManager:2 action
    // header.
    void asksForTheProtocolListOnce()
    {
        server->route("POST", QStringLiteral("/Control/Playbin/RygelSinkConnectionManager"),
                      ScriptedReply::text(testData(QStringLiteral("upnp/rygel-playbin-protocol-info.xml"))));
        MediaRenderer renderer(description);
        const auto first = awaitTask(renderer.sinkProtocols());
        const auto second = awaitTask(renderer.sinkProtocols());
        QCOMPARE(second, first);
        QVERIFY(first.size() > 50);
        const auto requests = server->requestsTo(QStringLiteral("/Control/Playbin/RygelSinkConnectionManager"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].header("SOAPACTION"), QByteArray("\"urn:schemas-upnp-org:service:ConnectionManager:2#GetProtocolInfo\""));
    }

    void sendsTransportAndVolumeCommandsToTheDescribedAddresses()
    {
        const QString avt = QStringLiteral("/Control/Playbin/RygelAVTransport");
        const QString rc = QStringLiteral("/Control/Playbin/RygelRenderingControl");
        const QByteArray avtType = "urn:schemas-upnp-org:service:AVTransport:2";
        server->route("POST", avt, [avtType](const RecordedRequest &request) {
            // SOAPACTION has the form "\"urn:...#Action\""; the last part after '#' minus its
            // closing quote is the bare action name.
            const QByteArray action = request.header("SOAPACTION").split('#').last().chopped(1);
            if (action == "GetPositionInfo")
                return ScriptedReply::text(answer(action, avtType,
                                                  "<Track>1</Track><TrackDuration>0:45:00</TrackDuration><RelTime>0:01:00</RelTime>"
                                                  "<TrackURI>http://10.78.0.1/ep.mp3?a=1&amp;b=2</TrackURI>"));
            if (action == "GetTransportInfo")
                return ScriptedReply::text(answer(action, avtType,
                                                  "<CurrentTransportState>PLAYING</CurrentTransportState>"
                                                  "<CurrentTransportStatus>OK</CurrentTransportStatus>"));
            return ScriptedReply::text(answer(action, avtType));
        });
        server->route("POST", rc, [](const RecordedRequest &request) {
            const QByteArray action = request.header("SOAPACTION").split('#').last().chopped(1);
            return ScriptedReply::text(answer(action, "urn:schemas-upnp-org:service:RenderingControl:2",
                                              action == "GetVolume" ? "<CurrentVolume>35</CurrentVolume>" : ""));
        });
        MediaRenderer renderer(description);
        awaitTask(renderer.setTransportUri(QStringLiteral("http://10.78.0.1/ep.mp3"), QStringLiteral("<DIDL-Lite/>")));
        awaitTask(renderer.play());
        awaitTask(renderer.seek(QStringLiteral("0:01:00")));
        awaitTask(renderer.pause());
        awaitTask(renderer.stop());
        const RendererPosition position = awaitTask(renderer.positionInfo());
        QCOMPARE(position.relTime, QStringLiteral("0:01:00"));
        QCOMPARE(position.trackUri, QStringLiteral("http://10.78.0.1/ep.mp3?a=1&b=2"));
        QCOMPARE(awaitTask(renderer.transportInfo()).state, QStringLiteral("PLAYING"));
        // 150 is sent as DesiredVolume 100, as the body check below shows, so volumes above 100
        // are capped before sending.
        awaitTask(renderer.setVolume(150));
        QCOMPARE(awaitTask(renderer.volume()), 35);

        QStringList actions;
        for (const auto &request : server->requests())
            actions.append(QString::fromLatin1(request.header("SOAPACTION")));
        const QString prefix = QStringLiteral("\"urn:schemas-upnp-org:service:");
        // One request per call, in call order, each with the versioned service type taken from the
        // description: AVTransport:2 and RenderingControl:2.
        QCOMPARE(actions, (QStringList{prefix + QStringLiteral("AVTransport:2#SetAVTransportURI\""),
                                       prefix + QStringLiteral("AVTransport:2#Play\""), prefix + QStringLiteral("AVTransport:2#Seek\""),
                                       prefix + QStringLiteral("AVTransport:2#Pause\""), prefix + QStringLiteral("AVTransport:2#Stop\""),
                                       prefix + QStringLiteral("AVTransport:2#GetPositionInfo\""),
                                       prefix + QStringLiteral("AVTransport:2#GetTransportInfo\""),
                                       prefix + QStringLiteral("RenderingControl:2#SetVolume\""),
                                       prefix + QStringLiteral("RenderingControl:2#GetVolume\"")}));
        const auto &requests = server->requests();
        // The metadata passed as text reaches the body XML-escaped rather than as a nested
        // element.
        QVERIFY(requests[0].body.contains("<CurrentURIMetaData>&lt;DIDL-Lite/&gt;</CurrentURIMetaData>"));
        QVERIFY(requests[1].body.contains("<InstanceID>0</InstanceID><Speed>1</Speed>"));
        // The seek target is sent with unit REL_TIME.
        QVERIFY(requests[2].body.contains("<Unit>REL_TIME</Unit><Target>0:01:00</Target>"));
        QVERIFY(requests[7].body.contains("<Channel>Master</Channel><DesiredVolume>100</DesiredVolume>"));
    }

    // "60" is not in the h:mm:ss form that the earlier "0:01:00" seek used; it is refused with
    // ArgumentError before any request goes out.
    void aMalformedSeekTargetIsNotSent()
    {
        MediaRenderer renderer(description);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(renderer.seek(QStringLiteral("60"))));
        QCOMPARE(server->requests().size(), 0);
    }

    // Each case maps a reply to its expected message. Fault code 701 keeps the renderer's own
    // description. Code 402 is replaced by the standard text "Invalid Args", so "bad" is dropped.
    // A 500 without a fault becomes UnknownQuorException with the body, and a 404 becomes a plain
    // HTTP error.
    void faultsBecomeLibraryExceptions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("renderer-specific code: its own description")
            << 500 << fault(701, "Transition not available") << QStringLiteral("Transition not available");
        QTest::newRow("standard code: the standard text") << 500 << fault(402, "bad") << QStringLiteral("Invalid Args");
        QTest::newRow("a 500 that is no fault")
            << 500 << QByteArray("<html>Internal error</html>") << QStringLiteral("UnknownQuorException: <html>Internal error</html>");
        QTest::newRow("another status") << 404 << QByteArray() << QStringLiteral("Exception: HTTP 404: Not Found");
    }

    void faultsBecomeLibraryExceptions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        server->route("POST", QStringLiteral("/Control/Playbin/RygelAVTransport"), ScriptedReply::text(body, status));
        MediaRenderer renderer(description);
        QString caught;
        // UPnP errors are compared by their message and any other library error by toString, so
        // each row's text shows which kind of exception the status produced.
        try {
            awaitTask(renderer.play());
        } catch (const QuorUPnPException &error) {
            caught = error.message();
        } catch (const AppError &error) {
            caught = error.toString();
        }
        QCOMPARE(caught, text);
    }

private:
    std::unique_ptr<TestHttpServer> server;
    RendererDescription description;
};

QTEST_GUILESS_MAIN(MediaRendererTest)
#include "media_renderer_test.moc"
