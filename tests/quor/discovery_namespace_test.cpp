// Discovery over a real network: the SSDP search and the subnet scan run inside a network
// namespace of their own and find simulated speakers in a second one.
#include "netns_support.h"
#include "test_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace halcyra::test;

namespace {

const QString clientAddress = QStringLiteral("10.77.0.1");
const QStringList speakerAddresses{QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12"), QStringLiteral("10.77.0.13"),
                                   QStringLiteral("10.77.0.21"), QStringLiteral("10.77.0.31")};

// Holds the probe's final JSON line and its stderr log. The accessors read "found" and each zone's
// "address" and "name" in JSON array order; missing keys read as false or empty.
struct ProbeRun {
    QJsonObject result;
    QString log;

    bool found() const { return result.value(QStringLiteral("found")).toBool(); }
    QStringList addresses() const
    {
        QStringList list;
        for (const auto zone : result.value(QStringLiteral("zones")).toArray())
            list.append(zone.toObject().value(QStringLiteral("address")).toString());
        return list;
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto zone : result.value(QStringLiteral("zones")).toArray())
            list.append(zone.toObject().value(QStringLiteral("name")).toString());
        return list;
    }
};

// Lets scan results be compared regardless of order; the size checks next to it catch duplicates
// that the set would hide.
QSet<QString> asSet(const QStringList &list)
{
    return {list.cbegin(), list.cend()};
}

} // namespace

class DiscoveryNamespaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // setUp returns an empty string on success, otherwise error text that is checked for the
        // cases below that call for a skip.
        const QString error = namespaces.setUp(clientAddress, speakerAddresses, 24);
        // Without the privilege (not root, or a container without CAP_SYS_ADMIN) or without iproute2
        // there is nowhere safe to search: skip rather than touch the machine's own network.
        if (error.contains(QStringLiteral("needs root")) || error.contains(QStringLiteral("not installed"))
            || error.contains(QStringLiteral("Operation not permitted")) || error.contains(QStringLiteral("Permission denied")))
            QSKIP(qPrintable(QStringLiteral("Discovery runs only in network namespaces of its own, and ") + error));
        // Any other setup error fails the whole run.
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { namespaces.tearDown(); }

    void cleanup()
    {
        // Simulators are killed rather than stopped, with up to 5 s to exit, so none is still
        // running when the next test starts its own.
        for (const auto &speaker : speakers) {
            speaker->kill();
            speaker->waitForFinished(5000);
        }
        speakers.clear();
    }

    // Two households, each with its own SSDP delay. The probe reports only the household whose
    // answer arrives first.
    void discoverTakesTheFirstHouseholdToAnswer_data()
    {
        QTest::addColumn<int>("delayFirst");
        QTest::addColumn<int>("delaySecond");
        QTest::addColumn<QStringList>("zones");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("first household answers first")
            << 0 << 300 << QStringList{QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")}
            << QStringList{QStringLiteral("Room 1"), QStringLiteral("Room 2")};
        // --first-room 11 makes the second household's room names start at "Room 11".
        QTest::newRow("second household answers first")
            << 300 << 0 << QStringList{QStringLiteral("10.77.0.21")} << QStringList{QStringLiteral("Room 11")};
    }

    void discoverTakesTheFirstHouseholdToAnswer()
    {
        QFETCH(int, delayFirst);
        QFETCH(int, delaySecond);
        QFETCH(QStringList, zones);
        QFETCH(QStringList, names);
        auto *first = startSpeakers({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")},
                                    {QStringLiteral("--ssdp-delay"), QString::number(delayFirst)});
        QVERIFY(first);
        auto *second = startSpeakers({QStringLiteral("10.77.0.21")}, {QStringLiteral("--ssdp-delay"), QString::number(delaySecond),
                                                                      QStringLiteral("--first-room"), QStringLiteral("11")});
        QVERIFY(second);

        const ProbeRun run = runProbe({QStringLiteral("discover")});
        QVERIFY2(run.found(), qPrintable(run.log));
        QCOMPARE(run.addresses(), zones);
        QCOMPARE(run.names(), names);

        // Every speaker heard the three passes of the exact search text, sent from the client's address.
        const QByteArray expected = testData(QStringLiteral("ssdp/zoneplayer-m-search.txt")).toHex();
        // startSpeakers read stdout only up to the ready line, so this holds the search lines
        // printed afterwards.
        const QByteArray heard = first->readAllStandardOutput() + second->readAllStandardOutput();
        for (const QString &speaker : {QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.21")}) {
            const QByteArray line = "ssdp-search " + speaker.toLatin1() + " from " + clientAddress.toLatin1()
                + " answered=1 bytes=" + expected + '\n';
            QCOMPARE(heard.count(line), 3);
        }
        QCOMPARE(heard.count("ssdp-search"), 9);
    }

    void discoverFindsNothing_data()
    {
        QTest::addColumn<bool>("otherDevice");
        QTest::addColumn<QString>("answerLine");
        QTest::newRow("nothing answers") << false << QString();
        // A device that is not a speaker answers each of the three passes. Each answer is logged
        // but not accepted, so discovery still times out.
        QTest::newRow("a device that is not a speaker answers")
            << true << QStringLiteral("Received discovery response from 10.77.0.31: \"HTTP/1.1 200 OK");
    }

    void discoverFindsNothing()
    {
        QFETCH(bool, otherDevice);
        QFETCH(QString, answerLine);
        if (otherDevice)
            QVERIFY(startSpeakers({QStringLiteral("10.77.0.31")}, {QStringLiteral("--not-sonos")}));

        const ProbeRun run = runProbe({QStringLiteral("discover")});
        QVERIFY2(!run.found(), qPrintable(run.log));
        QVERIFY2(run.log.contains(QStringLiteral("Discovery timeout")), qPrintable(run.log));
        QVERIFY2(run.log.contains(answerLine), qPrintable(run.log));
        QCOMPARE(run.log.count(QStringLiteral("Received discovery response")), otherDevice ? 3 : 0);
    }

    void scanFindsTheSpeakersOfTheSubnet_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("given network") << QStringList{QStringLiteral("--network"), QStringLiteral("10.77.0.0/24")};
        QTest::newRow("subnet of the attached address") << QStringList{};
    }

    void scanFindsTheSpeakersOfTheSubnet()
    {
        QFETCH(QStringList, arguments);
        const QStringList addresses{QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12"), QStringLiteral("10.77.0.13")};
        QVERIFY(startSpeakers(addresses, {}));

        const ProbeRun run = runProbe(QStringList{QStringLiteral("scan")} + arguments);
        QVERIFY2(run.found(), qPrintable(run.log));
        QCOMPARE(asSet(run.addresses()), asSet(addresses));
        QCOMPARE(run.addresses().size(), 3);
        // 64 scanner tasks cover the /24, whichever way the network was given.
        QVERIFY2(run.log.contains(QStringLiteral("Created 64 scanner tasks")), qPrintable(run.log));
        QVERIFY2(run.log.contains(QStringLiteral("All 64 scanner tasks terminated")), qPrintable(run.log));
        // One household: the first confirmed speaker is enough, the others are never confirmed.
        QCOMPARE(run.log.count(QStringLiteral("Confirmed Sonos device")), 1);
    }

    void scanOfEveryHouseholdFindsBoth()
    {
        QVERIFY(startSpeakers({QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12")}, {}));
        QVERIFY(startSpeakers({QStringLiteral("10.77.0.21")}, {QStringLiteral("--first-room"), QStringLiteral("11")}));

        // With --multi-household, scanning does not stop at the first household, so all three
        // speakers are confirmed.
        const ProbeRun run = runProbe({QStringLiteral("scan"), QStringLiteral("--network"), QStringLiteral("10.77.0.0/24"),
                                       QStringLiteral("--multi-household")});
        QVERIFY2(run.found(), qPrintable(run.log));
        QCOMPARE(asSet(run.addresses()),
                 (QSet<QString>{QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12"), QStringLiteral("10.77.0.21")}));
        QCOMPARE(run.log.count(QStringLiteral("Confirmed Sonos device")), 3);
        QVERIFY2(run.log.contains(QStringLiteral("multiHousehold: true | 3 Zones: ")), qPrintable(run.log));
    }

    void scanWithNothingAnsweringFindsNothing()
    {
        // No simulators are started, and cleanup has killed those from earlier tests, so nothing
        // can answer.
        const ProbeRun run = runProbe({QStringLiteral("scan"), QStringLiteral("--network"), QStringLiteral("10.77.0.0/24")});
        QVERIFY2(!run.found(), qPrintable(run.log));
        QVERIFY2(run.log.contains(QStringLiteral("No Sonos zones discovered")), qPrintable(run.log));
    }

private:
    // Simulated speakers of one household, answering SSDP; waits until they listen.
    QProcess *startSpeakers(const QStringList &addresses, const QStringList &extra)
    {
        // One process serves every given address as one household; --ssdp makes it answer
        // searches.
        QStringList arguments{QStringLiteral("--in-namespace"), QStringLiteral("--ssdp")};
        for (const QString &address : addresses)
            arguments << QStringLiteral("--address") << address;
        auto process = namespaces.start(namespaces.speakers(), QStringLiteral(SPEAKER_SIM_PROGRAM), arguments + extra);
        // A single 10 s deadline covers all the waits. The loop ends on the ready line, on process
        // exit, or when the deadline passes.
        QDeadlineTimer deadline(10000);
        QByteArray output;
        while (!output.contains("speaker-sim: ready\n") && process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            process->waitForReadyRead(int(deadline.remainingTime()));
            // Keep the search lines for the test: read only up to the ready line.
            while (process->canReadLine() && !output.contains("speaker-sim: ready\n"))
                output += process->readLine();
        }
        if (!output.contains("speaker-sim: ready\n")) {
            qWarning("speaker simulator did not start: %s %s", output.constData(), process->readAllStandardError().constData());
            // Callers wrap this in QVERIFY, so a null return fails the test.
            return nullptr;
        }
        // Ownership moves into speakers, so cleanup kills the process. The returned raw pointer
        // stays valid until then.
        speakers.push_back(std::move(process));
        return speakers.back().get();
    }

    ProbeRun runProbe(const QStringList &arguments)
    {
        auto process = namespaces.start(namespaces.client(), QStringLiteral(DISCOVERY_PROBE_PROGRAM), arguments);
        ProbeRun run;
        // The probe gets 60 s. If it is killed on timeout, whatever it printed is still parsed
        // below.
        if (!process->waitForFinished(60000)) {
            process->kill();
            process->waitForFinished(5000);
        }
        run.log = QString::fromLocal8Bit(process->readAllStandardError());
        const QList<QByteArray> lines = process->readAllStandardOutput().trimmed().split('\n');
        // Only the last stdout line is parsed. If it is missing or not a JSON object, result is
        // empty, found() is false, and the exit code is added to the log.
        run.result = QJsonDocument::fromJson(lines.last()).object();
        if (run.result.isEmpty())
            run.log += QStringLiteral("\n(no result line; exit code %1)").arg(process->exitCode());
        // Every speaker process has answered by the time the probe ends; collect what they printed.
        for (const auto &speaker : speakers)
            speaker->waitForReadyRead(200);
        return run;
    }

    // Created once in initTestCase and torn down in cleanupTestCase. client() and speakers()
    // choose the namespace each process starts in.
    NetworkNamespaces namespaces;
    std::vector<std::unique_ptr<QProcess>> speakers;
};

QTEST_GUILESS_MAIN(DiscoveryNamespaceTest)
#include "discovery_namespace_test.moc"
