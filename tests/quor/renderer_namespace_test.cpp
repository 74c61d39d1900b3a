// Casting to real renderers over a real network: gmediarender (libupnp) and Rygel's playbin
// renderer (GUPnP) run in one network namespace, the renderer probe in another, joined by a
// veth pair that exists nowhere else. The renderers play into GStreamer's fakesink at real time.
#include "netns_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra::test;

namespace {

const QString clientAddress = QStringLiteral("10.78.0.1");
const QString rendererAddress = QStringLiteral("10.78.0.11");
const QString gmediarenderName = QStringLiteral("Halcyra Test GMR");
// Rygel names its playbin renderer after the host and takes no other name for it.
const QString rygelNamePrefix = QStringLiteral("Audio/Video playback on ");
const QString doomedName = QStringLiteral("Halcyra Test Doomed");
const QString station = QStringLiteral(HALCYRA_TEST_DATA "/audio/live_12s.mp3");
const QString sinkPipeline = QStringLiteral("fakesink sync=true");

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

class RendererNamespaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString error = namespaces.setUp(clientAddress, {rendererAddress}, 24);
        // Without the privilege or iproute2 there is nowhere safe to search: skip rather than
        // touch the machine's own network.
        if (error.contains(QStringLiteral("needs root")) || error.contains(QStringLiteral("not installed"))
            || error.contains(QStringLiteral("Operation not permitted")) || error.contains(QStringLiteral("Permission denied")))
            QSKIP(qPrintable(QStringLiteral("Renderers are searched only in network namespaces of the test's own, and ") + error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(!findProgram(QStringLiteral("gmediarender")).isEmpty() && !findProgram(QStringLiteral("rygel")).isEmpty(),
                 "gmediarender and rygel are missing: install scripts/deps/renderers.list");
        QVERIFY(folder.isValid());
        QVERIFY(startGmediarender(gmediarenderName, QStringLiteral("halcyra-gmr-0001"), 49494));
        QVERIFY(startRygel());
    }

    void cleanupTestCase()
    {
        for (const auto &renderer : renderers) {
            renderer->kill();
            renderer->waitForFinished(5000);
        }
        renderers.clear();
        namespaces.tearDown();
    }

    void discoversEachRendererOnceByName()
    {
        const QJsonObject result = runProbe({QStringLiteral("discover")});
        QStringList names;
        QSet<QString> udns;
        for (const auto renderer : result.value(QStringLiteral("renderers")).toArray()) {
            const QJsonObject object = renderer.toObject();
            names.append(object.value(QStringLiteral("name")).toString());
            udns.insert(object.value(QStringLiteral("udn")).toString());
            QVERIFY2(object.value(QStringLiteral("icon")).toString().startsWith(u"http://" + rendererAddress + u':'),
                     qPrintable(probeLog));
        }
        QCOMPARE(names.size(), 2);
        QVERIFY2(names.contains(gmediarenderName), qPrintable(names.join(u',')));
        names.removeOne(gmediarenderName);
        QVERIFY2(names.first().startsWith(rygelNamePrefix), qPrintable(names.first()));
        rygelName = names.first();
        QVERIFY(udns.contains(QStringLiteral("uuid:halcyra-gmr-0001")));
        QCOMPARE(udns.size(), 2);
    }

    void castsAStationAndControlsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("gmediarender") << gmediarenderName;
        QTest::newRow("Rygel") << QStringLiteral("rygel");
    }

    void castsAStationAndControlsIt()
    {
        QFETCH(QString, name);
        if (name == u"rygel")
            name = rygelName;
        QVERIFY2(!name.isEmpty(), "Rygel was not discovered");
        const QJsonObject result = runProbe({QStringLiteral("cast"), QStringLiteral("--name"), name, QStringLiteral("--serve"),
                                             clientAddress, QStringLiteral("--media"), station});
        QVERIFY2(!result.contains(QStringLiteral("error")), qPrintable(probeLog));
        QCOMPARE(result.value(QStringLiteral("protocolInfo")).toString().section(u':', 0, 2), QStringLiteral("http-get:*:audio/mpeg"));
        QCOMPARE(result.value(QStringLiteral("playing")).toString(), QStringLiteral("PLAYING"));
        // The renderer's own idea of what it plays: the address it was given, served by the probe.
        QVERIFY(result.value(QStringLiteral("mediaUrl")).toString().startsWith(u"http://" + clientAddress + u':'));
        QCOMPARE(result.value(QStringLiteral("trackUri")).toString(), result.value(QStringLiteral("mediaUrl")).toString());
        QCOMPARE(result.value(QStringLiteral("paused")).toString(), QStringLiteral("PAUSED_PLAYBACK"));
        QCOMPARE(result.value(QStringLiteral("resumed")).toString(), QStringLiteral("PLAYING"));
        QCOMPARE(result.value(QStringLiteral("volume")).toInt(), 30);
        QCOMPARE(result.value(QStringLiteral("stopped")).toString(), QStringLiteral("STOPPED"));
        QVERIFY(result.value(QStringLiteral("mediaRequests")).toInt() >= 1);
        qInfo("%s: %lld ms from choosing the renderer to PLAYING", qPrintable(name),
              result.value(QStringLiteral("msToPlaying")).toInteger());
    }

    void seeksAnEpisodeToOneMinute_data() { castsAStationAndControlsIt_data(); }

    void seeksAnEpisodeToOneMinute()
    {
        QFETCH(QString, name);
        if (name == u"rygel")
            name = rygelName;
        QVERIFY2(!name.isEmpty(), "Rygel was not discovered");
        // Eight copies of the 12-second tone: a 96-second episode.
        const QJsonObject result = runProbe({QStringLiteral("cast"), QStringLiteral("--name"), name, QStringLiteral("--serve"),
                                             clientAddress, QStringLiteral("--media"), station, QStringLiteral("--repeat"),
                                             QStringLiteral("8"), QStringLiteral("--seek"), QStringLiteral("0:01:00")});
        QVERIFY2(!result.contains(QStringLiteral("error")), qPrintable(probeLog));
        const QStringList position = result.value(QStringLiteral("positionAfterSeek")).toString().section(u'.', 0, 0).split(u':');
        QCOMPARE(position.size(), 3);
        const int seconds = position[0].toInt() * 3600 + position[1].toInt() * 60 + position[2].toInt();
        QVERIFY2(seconds >= 60 && seconds < 90, qPrintable(result.value(QStringLiteral("positionAfterSeek")).toString()));
        QCOMPARE(result.value(QStringLiteral("stopped")).toString(), QStringLiteral("STOPPED"));
    }

    void aRendererKilledMidPlayFailsThePoll()
    {
        QProcess *doomed = startGmediarender(doomedName, QStringLiteral("halcyra-gmr-0002"), 49600);
        QVERIFY(doomed);
        auto probe = namespaces.start(namespaces.client(), QStringLiteral(RENDERER_PROBE_PROGRAM),
                                      {QStringLiteral("cast"), QStringLiteral("--name"), doomedName, QStringLiteral("--serve"),
                                       clientAddress, QStringLiteral("--media"), station, QStringLiteral("--await-kill")});
        QDeadlineTimer deadline(60000);
        while (!probe->canReadLine() && probe->state() != QProcess::NotRunning && !deadline.hasExpired())
            probe->waitForReadyRead(1000);
        QCOMPARE(probe->readLine(), QByteArray("playing\n"));
        doomed->kill();
        QVERIFY(doomed->waitForFinished(5000));
        probe->write("go\n");
        QVERIFY(probe->waitForFinished(60000));
        const QJsonObject result = QJsonDocument::fromJson(probe->readAllStandardOutput().trimmed()).object();
        // Nothing listens any more: the connection is refused at once.
        QVERIFY2(result.value(QStringLiteral("afterKill")).toString().startsWith(QStringLiteral("SocketException: ")),
                 qPrintable(QString::fromLocal8Bit(probe->readAllStandardError())));
    }

private:
    QProcess *startGmediarender(const QString &name, const QString &uuid, int port)
    {
        const QString log = folder.filePath(uuid + QStringLiteral(".log"));
        auto process = namespaces.start(namespaces.speakers(), findProgram(QStringLiteral("gmediarender")),
                                        {QStringLiteral("--interface-name"), QStringLiteral("eth0"), QStringLiteral("--friendly-name"),
                                         name, QStringLiteral("--uuid"), uuid, QStringLiteral("--port"), QString::number(port), QStringLiteral("--gstout-audiopipe"), sinkPipeline,
                                         QStringLiteral("--logfile"), log});
        // libupnp retries its bind until the new interface's addresses settle.
        return waitForLine(std::move(process), [log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("Ready for rendering.");
        });
    }

    QProcess *startRygel()
    {
        const QString config = folder.filePath(QStringLiteral("rygel.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(QStringLiteral("[general]\nipv6=false\nenable-transcoding=false\ninterface=eth0\nport=0\nlog-level=*:4\n"
                                  "upnp-enabled=true\nacl-fallback-policy=true\n"
                                  "[Tracker3]\nenabled=false\n[Tracker]\nenabled=false\n[LMS]\nenabled=false\n"
                                  "[MediaExport]\nenabled=false\n[GstLaunch]\nenabled=false\n[MPRIS]\nenabled=false\n"
                                  "[External]\nenabled=false\n[Playbin]\nenabled=true\naudio-sink=%1\n")
                       .arg(sinkPipeline)
                       .toUtf8());
        file.close();
        const QString home = folder.filePath(QStringLiteral("rygel-home"));
        QDir().mkpath(home);
        // A private home, and a session bus address that leads nowhere, so nothing is started on the machine's desktop.
        auto process = namespaces.start(
            namespaces.speakers(), QStringLiteral("/usr/bin/env"),
            {u"HOME=" + home, u"XDG_CONFIG_HOME=" + home, u"XDG_CACHE_HOME=" + home, u"XDG_DATA_HOME=" + home,
             u"DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.filePath(QStringLiteral("no-bus")), findProgram(QStringLiteral("rygel")),
             QStringLiteral("--config"), config});
        auto *raw = process.get();
        return waitForLine(std::move(process), [raw] {
            raw->waitForReadyRead(200);
            rygelOutput += raw->readAllStandardOutput() + raw->readAllStandardError();
            return rygelOutput.contains("Playbin");
        });
    }

    template<typename Ready>
    QProcess *waitForLine(std::unique_ptr<QProcess> process, Ready ready)
    {
        QDeadlineTimer deadline(30000);
        while (!ready() && process->state() != QProcess::NotRunning && !deadline.hasExpired())
            process->waitForFinished(200);
        if (process->state() == QProcess::NotRunning || deadline.hasExpired()) {
            qWarning("renderer did not start: %s", process->readAll().constData());
            return nullptr;
        }
        renderers.push_back(std::move(process));
        return renderers.back().get();
    }

    QJsonObject runProbe(const QStringList &arguments)
    {
        auto process = namespaces.start(namespaces.client(), QStringLiteral(RENDERER_PROBE_PROGRAM), arguments);
        if (!process->waitForFinished(90000)) {
            process->kill();
            process->waitForFinished(5000);
        }
        probeLog = QString::fromLocal8Bit(process->readAllStandardError());
        const QByteArray output = process->readAllStandardOutput().trimmed();
        probeLog += QStringLiteral("\n(result: %1)").arg(QString::fromUtf8(output));
        return QJsonDocument::fromJson(output.split('\n').last()).object();
    }

    NetworkNamespaces namespaces;
    QTemporaryDir folder;
    std::vector<std::unique_ptr<QProcess>> renderers;
    QString probeLog;
    QString rygelName; // as discovered
    static inline QByteArray rygelOutput;
};

QTEST_GUILESS_MAIN(RendererNamespaceTest)
#include "renderer_namespace_test.moc"
