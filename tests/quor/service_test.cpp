// Service against a simulated speaker over real HTTP on loopback.
#include "sim_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/services/concrete_services.h"

#include "core/errors.h"
#include "core/logging.h"
#include "quor/src/core/logging_categories.h"
#include "core/virtual_scheduler.h"

#include "await_task.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;
using namespace quor;
using sim::SimFailure;

// Registering the type lets SimFailure serve as a QFETCH data column.
Q_DECLARE_METATYPE(halcyra::sim::SimFailure)

namespace {
// A loopback address that each test's simulated speaker listens on and that the device under test
// is looked up by.
const QString speakerAddress = QStringLiteral("127.0.61.2");
// The only argument the AVTransport queries here need.
const Arguments instanceZero{{QStringLiteral("InstanceID"), 0}};
} // namespace

class ServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and starts a fresh simulator, so requests() holds only that
    // test's traffic.
    void init()
    {
        speaker = startSpeaker(speakerAddress, QStringLiteral("RINCON_000E58SERV0101400"), QStringLiteral("Office"));
        QVERIFY(speaker);
        device = &Quor::forAddress(speakerAddress);
    }

    // Restores the timeout setting and the logging rules, so one test's changes do not reach the
    // next.
    void cleanup()
    {
        speaker.reset();
        QuorSettings::setRequestTimeout(std::nullopt);
        QLoggingCategory::setFilterRules(QString());
    }

    void pauseSendsTheEnvelopeToTheTransportControl()
    {
        // The speaker is given something playing first, so Pause has a transport to act on.
        speaker->takeOverTransport(QStringLiteral("x-rincon-mp3radio://example.net/stream.mp3"));
        awaitTask(device->pause());
        // Exactly one request means pause sends no query of its own before the command.
        QCOMPARE(speaker->requests().size(), 1);
        const auto &request = speaker->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/MediaRenderer/AVTransport/Control"));
        QCOMPARE(request.header("SOAPACTION"), QByteArray("\"urn:schemas-upnp-org:service:AVTransport:1#Pause\""));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=\"utf-8\""));
        // The expected body comes from the same builder with Speed 1 added. The parsed arguments
        // below check the wire values separately, as the strings "0" and "1".
        QCOMPARE(request.body, device->avTransport().buildCommand(QStringLiteral("Pause"),
                                                                  {{QStringLiteral("InstanceID"), 0}, {QStringLiteral("Speed"), 1}})
                                   .body.toUtf8());
        QVERIFY(request.soap);
        QCOMPARE(request.soap->serviceType, QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1"));
        const sim::SoapArguments expected{{QStringLiteral("InstanceID"), QStringLiteral("0")}, {QStringLiteral("Speed"), QStringLiteral("1")}};
        QCOMPARE(request.soap->arguments, expected);
        QCOMPARE(speaker->transport().state(), sim::SimTransport::State::PausedPlayback);
    }

    void actionWithoutArgumentsHasAnEmptyElement()
    {
        const Response response = awaitTask(device->zoneGroupTopology().sendCommand(QStringLiteral("GetZoneGroupState")));
        // An action without arguments is written as an open and a close tag, not a self-closing
        // element.
        QVERIFY(speaker->requests().first().body.contains(
            "<u:GetZoneGroupState xmlns:u=\"urn:schemas-upnp-org:service:ZoneGroupTopology:1\"></u:GetZoneGroupState>"));
        QVERIFY(response.value(QStringLiteral("ZoneGroupState")).startsWith(QStringLiteral("<ZoneGroupState>")));
    }

    void specialCharactersArriveIntact()
    {
        // The URI holds every XML-special character plus an already escaped &lt;. That &lt; must
        // be escaped again to &amp;lt; for the stored URI to equal the original.
        const QString uri = QStringLiteral("http://h/a?b=1&c=<2>\"'&lt;");
        const Arguments args{{QStringLiteral("InstanceID"), 0}, {QStringLiteral("CurrentURI"), uri}, {QStringLiteral("CurrentURIMetaData"), QString()}};
        awaitTask(device->avTransport().sendCommand(QStringLiteral("SetAVTransportURI"), args));
        QCOMPARE(speaker->transport().uri(), uri);
        QVERIFY(speaker->requests().first().body.contains(
            "<CurrentURI>http://h/a?b=1&amp;c=&lt;2&gt;&quot;&apos;&amp;lt;</CurrentURI>"));
    }

    void onlyContentDirectoryCarriesTheSonosUserAgent()
    {
        // The failed Browse still counts as one of the two recorded requests.
        QVERIFY_THROWS_EXCEPTION(QuorUPnPException, awaitTask(device->contentDirectory().sendCommand(QStringLiteral("Browse"))));
        awaitTask(device->avTransport().sendCommand(QStringLiteral("GetTransportInfo"), instanceZero));
        QCOMPARE(speaker->requests().size(), 2);
        QCOMPARE(speaker->requests()[0].path, QStringLiteral("/MediaServer/ContentDirectory/Control"));
        QCOMPARE(speaker->requests()[0].header("USER-AGENT"), QByteArray("Sonos/83.1-61210"));
        // Only the ContentDirectory request carries that fixed user agent; the AVTransport request
        // carries another.
        QVERIFY(speaker->requests()[1].header("USER-AGENT") != QByteArray("Sonos/83.1-61210"));
    }

    // Each row gives a failure, the exception kind expected and its text. Code 402 is in the
    // table, so it maps to "Invalid Args" over the sent description, while 714 is not, so the
    // speaker's own words come through. A non-numeric code still gives a UPnP error, and a fault
    // without a UPnPError or without a description is unknown. HTTP errors use the status line,
    // and a 200 that isn't XML is a format error.
    void failureAnswers_data()
    {
        QTest::addColumn<SimFailure>("failure");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addRow("fault in the table") << SimFailure::upnpFault(402, QStringLiteral("Bad arguments")) << "upnp" << "Invalid Args";
        QTest::addRow("fault not in the table") << SimFailure::upnpFault(714, QStringLiteral("Illegal MIME-type")) << "upnp" << "Illegal MIME-type";
        QTest::addRow("fault code not a number")
            << SimFailure::rawReply(500, "Internal Server Error", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                                    "<detail><UPnPError><errorCode>n/a</errorCode><errorDescription>Busy</errorDescription></UPnPError></detail>"
                                    "</s:Fault></s:Body></s:Envelope>")
            << "upnp" << "Busy";
        QTest::addRow("500 that is not XML") << SimFailure::rawReply(500, "Internal Server Error", "<html>oops") << "unknown"
                                             << "UnknownQuorException: <html>oops";
        QTest::addRow("fault without UPnPError")
            << SimFailure::rawReply(500, "Internal Server Error", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault/></s:Body></s:Envelope>")
            << "unknown" << "UnknownQuorException: <s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault/></s:Body></s:Envelope>";
        QTest::addRow("fault without description") << SimFailure::upnpFault(701) << "unknown" << "";
        QTest::addRow("404") << SimFailure::rawReply(404, "Not Found", "no") << "http" << "HTTP 404: Not Found";
        QTest::addRow("503") << SimFailure::rawReply(503, "Service Unavailable", "") << "http" << "HTTP 503: Service Unavailable";
        QTest::addRow("200 that is not XML") << SimFailure::rawReply(200, "OK", "not xml at all") << "format" << "";
    }
    void failureAnswers()
    {
        QFETCH(SimFailure, failure);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        speaker->failAction(QStringLiteral("GetTransportInfo"), failure);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error sending command GetTransportInfo: ")));
        // Starting the task and waiting, instead of awaitTask, lets result() rethrow inside the
        // try below.
        auto probe = startTask(device->avTransport().sendCommand(QStringLiteral("GetTransportInfo"), instanceZero));
        QVERIFY(waitFor(probe));
        try {
            probe->result();
            QFAIL("the command did not fail");
        } catch (const QuorUPnPException &error) {
            QCOMPARE(kind, QStringLiteral("upnp"));
            QCOMPARE(error.message(), text);
        } catch (const UnknownQuorException &error) {
            QCOMPARE(kind, QStringLiteral("unknown"));
            // An empty expected text skips the text check, as the fault without a description and
            // the format case carry none.
            if (!text.isEmpty())
                QCOMPARE(error.toString(), text);
        } catch (const QuorHttpError &error) {
            QCOMPARE(kind, QStringLiteral("http"));
            QCOMPARE(error.message(), text);
            // The HTTP error names the full control URL, the base URL followed by the control
            // path.
            QCOMPARE(error.url(), QUrl(device->avTransport().baseUrl() + device->avTransport().controlUrl()));
        } catch (const FormatError &) {
            QCOMPARE(kind, QStringLiteral("format"));
        }
    }

    void controlCharactersInAnAnswerAreDropped()
    {
        speaker->takeOverTransport(QStringLiteral("x-file-cifs://nas/Music/a.flac"));
        // The speaker's answer carries control characters, yet the response still parses to the
        // same Track and TrackURI.
        speaker->failAction(QStringLiteral("GetPositionInfo"), SimFailure::illegalCharacters());
        const Response response = awaitTask(device->avTransport().sendCommand(QStringLiteral("GetPositionInfo"), instanceZero));
        QVERIFY(speaker->requests().first().soap);
        QCOMPARE(response.value(QStringLiteral("Track")), QStringLiteral("1"));
        QCOMPARE(response.value(QStringLiteral("TrackURI")), QStringLiteral("x-file-cifs://nas/Music/a.flac"));
    }

    void identicalCommandsBothReachTheSpeaker()
    {
        ScopedVirtualTime time;   // the clock stands still: a zero-lifetime entry is stale even so
        awaitTask(device->avTransport().sendCommand(QStringLiteral("GetTransportInfo"), instanceZero));
        awaitTask(device->avTransport().sendCommand(QStringLiteral("GetTransportInfo"), instanceZero));
        // Both identical commands reach the speaker even with time frozen.
        QCOMPARE(speaker->requestsFor(QStringLiteral("GetTransportInfo")).size(), 2);
    }

    void silentSpeakerTimesOut_data()
    {
        QTest::addColumn<std::optional<double>>("setting");
        QTest::addColumn<std::chrono::milliseconds>("limit");
        QTest::addRow("default 20 s") << std::optional<double>() << std::chrono::milliseconds(20s);
        // The 2.9 s setting takes effect as 2 s, the fraction dropped.
        QTest::addRow("setting 2.9 s gives 2 s") << std::optional<double>(2.9) << std::chrono::milliseconds(2s);
    }
    void silentSpeakerTimesOut()
    {
        QFETCH(std::optional<double>, setting);
        QFETCH(std::chrono::milliseconds, limit);
        QuorSettings::setRequestTimeout(setting);
        ScopedVirtualTime time;
        speaker->takeOverTransport(QStringLiteral("x-rincon-mp3radio://example.net/a"));
        speaker->failAction(QStringLiteral("Play"), SimFailure::neverAnswer());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error sending command Play: TimeoutException")));
        auto probe = startTask(device->play());
        // Waiting until Play has arrived makes the virtual clock start counting only once the
        // request is out.
        QTRY_COMPARE(speaker->requestsFor(QStringLiteral("Play")).size(), 1);
        // At 1 ms short of the limit the call is still pending; for the 2.9 s row that is 1999 ms,
        // and the last 1 ms turns it into a TimeoutError.
        time.scheduler.advance(limit - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!probe->done);
        time.scheduler.advance(1ms);
        QVERIFY(waitFor(probe));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
    }

    void refusedConnectionIsASocketError()
    {
        // No simulator listens on this address, so the connection is refused and Play fails with a
        // SocketError.
        Quor &nobody = Quor::forAddress(QStringLiteral("127.0.61.9"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error sending command Play: ")));
        QVERIFY_THROWS_EXCEPTION(SocketError, awaitTask(nobody.play()));
    }

    void fineLinesDescribeTheExchange()
    {
        // Fine lines are off by default and cost nothing; switched on here to check them.
        QVERIFY(!halcyra::isFineEnabled(lcQuorServices()));
        QLoggingCategory::setFilterRules(QStringLiteral("quor.services.debug=true"));
        // The arguments appear in a tuple style in the log line. Each ignoreMessage also expects
        // its line, so a line not logged fails the test.
        QTest::ignoreMessage(QtDebugMsg, "Sending command: GetTransportInfo with args: [('InstanceID', 0)]");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Body: <\\?xml version=.1.0.\\?>\n<s:Envelope")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Received: 200 - <\\?xml")));
        awaitTask(device->avTransport().sendCommand(QStringLiteral("GetTransportInfo"), instanceZero));
    }

private:
    // Owned per test and reset in cleanup, which stops the simulator.
    std::unique_ptr<sim::SpeakerSim> speaker;
    Quor *device = nullptr;
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ServiceTest)
#include "service_test.moc"
