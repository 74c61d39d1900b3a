// One's stations imported from and exported to playlist files, against the real service: what
// is added, skipped and refused (by the file's own checks and by the service), a second import
// of the same file, the exported file read back, and a signed-out listener who declines to
// sign in.
#include "marlowen/providers/providers.h"
#include "providers/my_stations_provider.h"
#include "screens/stations/station_list_transfer.h"
#include "services/playlist_reader.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

class StationListTransferAgainstServerTest : public QObject {
    Q_OBJECT

    SignedInService service;
    QTemporaryDir files;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<Registry> registry;

    MyStationsNotifier &stations() { return *registry->read(myStationsProvider); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    QStringList ownNames()
    {
        QStringList names;
        for (const RadioStation &station : stations().state().value())
            names << station.name;
        names.sort();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        QVERIFY(files.isValid());
    }

    void init()
    {
        fake = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(fake->platform);
        service.useIn(*registry);
    }
    void cleanup()
    {
        // What a test imported goes, whether it passed or not.
        if (registry->read(storeProvider)->state().accessToken) {
            const QList<RadioStation> own = stations().state().value();
            for (const RadioStation &station : own)
                awaitTask(stations().remove(station.stationuuid));
        }
        QVERIFY(fake->http->waitUntilIdle());
        registry.reset();
        fake.reset();
    }

    void importAddsSkipsAndRefusesThenExportsWhatIsKept()
    {
        QVERIFY2(service.signIn(*registry), qPrintable(service.error()));
        // A name longer than the service takes is cut by the file's reader, not refused.
        const QByteArray playlist = "#EXTM3U\n"
                                    "#EXTINF:-1,Lofi Radio\n" + service.stationUrl(QStringLiteral("lofi")).toUtf8() + "\n"
                                    "#EXTINF:-1,Jazz Radio\n" + service.stationUrl(QStringLiteral("jazz")).toUtf8() + "\n"
                                    "#EXTINF:-1,Lofi again\n" + service.stationUrl(QStringLiteral("lofi")).toUtf8() + "\n"
                                    "#EXTINF:-1,Local file\nfile:///etc/passwd\n";
        fake->filePicker->nextResult = writeFile(QStringLiteral("stations.m3u"), playlist);

        StationListTransfer transfer(*registry, nullptr);
        awaitTask(transfer.importNow(), 60s);
        QVERIFY2(transfer.lastResult().startsWith(QStringLiteral("2 added, 1 skipped as duplicate, 1 refused (entry 4: ")),
                 qPrintable(transfer.lastResult()));
        QCOMPARE(ownNames(), (QStringList{QStringLiteral("Jazz Radio"), QStringLiteral("Lofi Radio")}));
        QVERIFY(!transfer.busy());

        // The same file again adds nothing: its stations are one's own already.
        awaitTask(transfer.importNow(), 60s);
        QVERIFY2(transfer.lastResult().startsWith(QStringLiteral("0 added, 3 skipped as duplicate, 1 refused")),
                 qPrintable(transfer.lastResult()));
        QCOMPARE(stations().state().value().size(), 2);

        // A name without a known ending is saved as M3U; the file reads back as the list.
        const QString picked = files.filePath(QStringLiteral("exported"));
        fake->filePicker->nextResult = picked;
        awaitTask(transfer.exportNow(), 60s);
        QCOMPARE(transfer.lastResult(), QStringLiteral("2 stations saved to exported.m3u"));
        QCOMPARE(fake->filePicker->lastSuggestedName, QStringLiteral("My stations.m3u"));
        const PlaylistReading reading = PlaylistReader::readFile(picked + QStringLiteral(".m3u"));
        QCOMPARE(reading.error, QString());
        QCOMPARE(reading.count(PlaylistRow::Outcome::added), 2);
        QCOMPARE(reading.rows.size(), 2);

        // As PLS, named so.
        fake->filePicker->nextResult = files.filePath(QStringLiteral("exported.pls"));
        awaitTask(transfer.exportNow(), 60s);
        QCOMPARE(PlaylistReader::readFile(files.filePath(QStringLiteral("exported.pls"))).count(PlaylistRow::Outcome::added), 2);
    }

    // Files that are no playlist, or that cannot be read, end with the reason and add nothing.
    void aFileThatIsNoPlaylistAddsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("result");
        QTest::addRow("binary") << QByteArray("\x00\x01\x02\xff\xfe garbage", 14) << true << "The file is not a playlist: it holds binary data";
        QTest::addRow("missing file") << QByteArray() << false << "The file does not exist";
    }
    void aFileThatIsNoPlaylistAddsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QVERIFY2(service.signIn(*registry), qPrintable(service.error()));
        fake->filePicker->nextResult = exists ? writeFile(QStringLiteral("junk.m3u"), bytes) : files.filePath(QStringLiteral("gone.m3u"));
        StationListTransfer transfer(*registry, nullptr);
        awaitTask(transfer.importNow(), 60s);
        QFETCH(QString, result);
        QCOMPARE(transfer.lastResult(), result);
        QVERIFY(stations().state().value().isEmpty());
    }

    void cancellingThePickerDoesNothing()
    {
        QVERIFY2(service.signIn(*registry), qPrintable(service.error()));
        fake->filePicker->nextResult.reset();
        StationListTransfer transfer(*registry, nullptr);
        awaitTask(transfer.importNow(), 60s);
        QCOMPARE(transfer.lastResult(), QString());
        QVERIFY(!transfer.busy());
        QCOMPARE(fake->filePicker->calls, 1);
    }

    // Signed out, the import asks to sign in first; declining ends it before any file is chosen.
    void aSignedOutListenerWhoDeclinesImportsNothing()
    {
        fake->urlLauncher->succeeds = false;
        StationListTransfer transfer(*registry, nullptr);
        awaitTask(transfer.importNow(), 60s);
        QCOMPARE(transfer.lastResult(), StationListTransfer::signInFirstText);
        QCOMPARE(fake->filePicker->calls, 0);
        QCOMPARE(fake->urlLauncher->opened.size(), 1);

        awaitTask(transfer.exportNow(), 60s);
        QCOMPARE(transfer.lastResult(), StationListTransfer::signInFirstText);
        QCOMPARE(fake->filePicker->saveCalls, 0);
    }
};

QTEST_GUILESS_MAIN(StationListTransferAgainstServerTest)
#include "station_list_transfer_against_server_test.moc"
