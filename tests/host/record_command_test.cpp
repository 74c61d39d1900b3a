// Recording without the window: the command line, the program against a loopback station of
// the test's own (titles, a signal, a time limit, a station that cannot be read), and the
// recorder against the stand-in service's demo stations, byte for byte.

#include "main/record_command.h"
#include "platform/network_http_client.h"
#include "services/stream_recorder_service.h"

#include "await_task.h"
#include "demo_server_process.h"
#include "icy_source.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QTcpServer>

#include <csignal>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// The program under test is built elsewhere and its path is given at build time through
// HALCYRA_PROGRAM, and the headless tests run it as a separate process.
const QString program = QStringLiteral(HALCYRA_PROGRAM);

// A file that cannot be opened reads as an empty array, so a missing recording shows up as a byte
// mismatch in the later comparisons and does not abort the test.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The loop appends each chunk until read() yields an empty optional, which happens when the stream
// ends or is aborted. The shared_ptr keeps the buffer alive for as long as the task runs, even if
// the caller's frame is gone.
QCoro::Task<> readUntilStopped(HttpStream *stream, std::shared_ptr<QByteArray> into)
{
    while (std::optional<QByteArray> chunk = co_await stream->read())
        into->append(*chunk);
}

// An ICY body taken apart by hand: its audio, and each title with the audio offset at which
// its block came.
struct Deframed {
    // The audio field holds the body with every length byte and metadata block removed.
    QByteArray audio;
    // Each offset counts audio bytes, not body bytes. It is the audio size at the moment the block
    // was met, so a title applies to the audio that follows it.
    QList<std::pair<qint64, QString>> titles;
};

// The walk follows ICY framing: metaint audio bytes, then one length byte, then that many
// sixteen-byte units of metadata. For example, with metaint 4 and a body of "abcd", a byte of 1,
// 16 bytes holding StreamTitle='X';, then "efgh", the audio comes out as "abcdefgh" and the titles
// as (4, "X").
Deframed deframe(const QByteArray &body, qint64 metaint)
{
    Deframed result;
    qsizetype at = 0;
    while (at < body.size()) {
        // The take is capped at what is left, so a short trailing stretch of audio is still kept.
        const qsizetype take = std::min<qsizetype>(metaint, body.size() - at);
        result.audio += body.mid(at, take);
        at += take;
        // There is no length byte to read after a short final stretch, or after audio that ends
        // exactly at the body's end, so the walk stops there.
        if (take < metaint || at >= body.size())
            break;
        // The uchar cast keeps a length byte above 127 from turning negative. For example, a byte
        // of 2 means 32 bytes of metadata.
        const qsizetype length = qsizetype(uchar(body.at(at))) * 16;
        ++at;
        // A metadata block cut off by the end of the capture is dropped, while the audio before it
        // has already been kept.
        if (at + length > body.size())
            break;
        const QByteArray block = body.mid(at, length);
        const qsizetype start = block.indexOf("StreamTitle='");
        if (length > 0 && start >= 0) {
            // 13 is the length of StreamTitle=' so from points at the title's first character, and
            // the title runs up to the next ';.
            const qsizetype from = start + 13;
            result.titles.append({result.audio.size(), QString::fromUtf8(block.mid(from, block.indexOf("';", from) - from))});
        }
        at += length;
    }
    return result;
}

// The program with a home of its own and no display: it must not need one.
struct HeadlessProgram {
    // This folder stands in for HOME and for every XDG folder. Settings, data and the default
    // recordings folder of the started program therefore land inside it and are removed with it.
    QTemporaryDir home;
    QProcess process;

    void start(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(name), home.path());
        // With the display, Wayland, session bus and platform variables removed, the program has
        // no display or session bus to reach, so a run that needs one fails.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Leak detection is switched off so that an AddressSanitizer leak report at exit cannot
        // change the exit codes the tests compare.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
    }
    // Each call consumes the standard output that has arrived since the previous call, so callers
    // that poll must add up the results themselves.
    QStringList printedFiles()
    {
        return QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};
} // namespace

class RecordCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("outputDir");
        QTest::addColumn<int>("durationSeconds");
        QTest::addColumn<QString>("error");
        QTest::addRow("address only: the recordings folder")
            << QStringList{u"--record"_qs, u"http://radio.example/live"_qs} << u"http://radio.example/live"_qs
            << u"/data/recordings"_qs << 0 << QString();
        // The trailing slash on the folder is expected to be gone in the parsed result.
        QTest::addRow("folder and duration, in any order")
            << QStringList{u"--duration"_qs, u"3600"_qs, u"--out"_qs, u"/tmp/rec/"_qs, u"--record"_qs, u"https://r.example:8443/a"_qs}
            << u"https://r.example:8443/a"_qs << u"/tmp/rec"_qs << 3600 << QString();
        QTest::addRow("no address") << QStringList{u"--record"_qs} << QString() << u"/data/recordings"_qs << 0
                                    << u"--record needs a stream address"_qs;
        QTest::addRow("not a web address")
            << QStringList{u"--record"_qs, u"file:///etc/passwd"_qs} << QString() << u"/data/recordings"_qs << 0
            << u"--record needs an http or https address: file:///etc/passwd"_qs;
        // A zero and a non-number are refused with the same message, which quotes the value given.
        QTest::addRow("duration of nothing")
            << QStringList{u"--record"_qs, u"http://r.example/"_qs, u"--duration"_qs, u"0"_qs} << u"http://r.example/"_qs
            << u"/data/recordings"_qs << 0 << u"--duration needs a whole number of seconds above 0: 0"_qs;
        QTest::addRow("duration that is not a number")
            << QStringList{u"--record"_qs, u"http://r.example/"_qs, u"--duration"_qs, u"1h"_qs} << u"http://r.example/"_qs
            << u"/data/recordings"_qs << 0 << u"--duration needs a whole number of seconds above 0: 1h"_qs;
        QTest::addRow("folder missing") << QStringList{u"--record"_qs, u"http://r.example/"_qs, u"--out"_qs}
                                        << u"http://r.example/"_qs << u"/data/recordings"_qs << 0 << u"--out needs a folder"_qs;
        QTest::addRow("something else")
            << QStringList{u"--record"_qs, u"http://r.example/"_qs, u"--play"_qs, u"http://r.example/"_qs}
            << u"http://r.example/"_qs << u"/data/recordings"_qs << 0 << u"Unexpected argument with --record: --play"_qs;
    }
    // The program name is put first because parse expects argv[0] in front. isWanted must hold for
    // every row, the error rows included, since each row carries --record. For error rows only the
    // message is compared.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QFETCH(QString, outputDir);
        QFETCH(int, durationSeconds);
        QFETCH(QString, error);
        arguments.prepend(u"Halcyra_Radio_AV"_qs);
        QVERIFY(RecordCommand::isWanted(arguments));
        const RecordCommand command = RecordCommand::parse(arguments, u"/data/recordings"_qs);
        QCOMPARE(command.error, error);
        if (!error.isEmpty())
            return;
        QCOMPARE(command.url, QUrl(url));
        QCOMPARE(command.outputDir, outputDir);
        // A missing duration reads as 0 through value_or, which matches the rows that give none.
        QCOMPARE(command.duration.value_or(0s).count(), durationSeconds);
    }

    // Titles split the files; SIGINT (or SIGTERM) ends the run with the last file closed and
    // printed, and the files together hold every audio byte the station sent.
    void theProgramRecordsOneFilePerTrackUntilASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addRow("SIGINT") << int(SIGINT);
        QTest::addRow("SIGTERM") << int(SIGTERM);
    }
    void theProgramRecordsOneFilePerTrackUntilASignal()
    {
        QFETCH(int, signal);
        // The source and the body are built with the same 16000. The body holds an untitled
        // interval and a titled one, twice over, then 5000 bytes of audio.
        IcySource source(16000);
        IcyBody body(16000);
        body.interval().interval(IcyBody::titleField("First Artist - First Song"));
        body.interval().interval(IcyBody::titleField("Second Artist - Second Song"));
        body.audio(5000); // less than one piece: still in memory when the signal comes
        QTemporaryDir out;
        HeadlessProgram recorder;
        recorder.start({u"--record"_qs, source.url().toString(), u"--out"_qs, out.path()});
        QVERIFY(recorder.process.waitForStarted());
        // The body is written only after the program's request has reached the source, so it goes
        // into an open stream.
        QTRY_COMPARE_WITH_TIMEOUT(source.server().requests().size(), 1, 20000);
        source.stream().write(body.body());
        QStringList printed;
        // Two printed paths mean two files have been closed by title changes. The += inside the
        // condition re-runs on each retry, because printedFiles consumes what it reads.
        QTRY_VERIFY_WITH_TIMEOUT((printed += recorder.printedFiles()).size() == 2, 20000);
        // The file after the last title is open; its 5000 bytes came in the same write.
        QTest::qWait(300);
        ::kill(pid_t(recorder.process.processId()), signal);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.process.state(), QProcess::NotRunning, 20000);
        QCOMPARE(recorder.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.process.exitCode(), 0);
        printed += recorder.printedFiles();
        // The third path is printed only after the signal, when the file that was still open gets
        // closed.
        QCOMPARE(printed.size(), 3);
        QByteArray all;
        for (const QString &path : printed) {
            QVERIFY2(QFileInfo(path).path() == out.path(), qPrintable(path));
            all += fileBytes(path);
        }
        // The file name starts with the loopback address without its dots, followed by the title
        // in lower case with spaces turned into underscores.
        QVERIFY(QFileInfo(printed.at(1)).fileName().startsWith(u"127001_first_artist_-_first_song_"_qs));
        // The .mp3 extension here, set against .aac for the audio/aacp source below, shows that
        // the extension follows the station's content type.
        QVERIFY(printed.at(2).endsWith(u".mp3"_qs));
        QCOMPARE(fileBytes(printed.at(2)).size(), 5000);
        // The files, joined in the order they were printed, must equal every audio byte the
        // station sent, with the metadata left out.
        QCOMPARE(all, body.audioBytes());
    }

    void theProgramEndsAfterTheDuration()
    {
        // The source is given 0 and the audio/aacp content type, and the recording is expected to
        // be named .aac.
        IcySource source(0, "audio/aacp");
        QTemporaryDir out;
        HeadlessProgram recorder;
        recorder.start({u"--record"_qs, source.url().toString(), u"--out"_qs, out.path(), u"--duration"_qs, u"1"_qs});
        QVERIFY(recorder.process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(source.server().requests().size(), 1, 20000);
        // The 30000 audio bytes come from a body built with an interval larger than the audio
        // itself.
        const QByteArray audio = IcyBody(100000).audio(30000).audioBytes();
        source.stream().write(audio);
        // The station lives in this process: its loop must run while the program records.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.process.state(), QProcess::NotRunning, 20000);
        QCOMPARE(recorder.process.exitCode(), 0);
        const QStringList printed = recorder.printedFiles();
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.constFirst().endsWith(u".aac"_qs), qPrintable(printed.constFirst()));
        // Exactly one file holds exactly the bytes written, so nothing is lost when the one-second
        // limit ends the run.
        QCOMPARE(fileBytes(printed.constFirst()), audio);
    }

    void aStationThatCannotBeReadEndsTheProgramWithAReason()
    {
        // The test listens on a free port, notes its number and closes it again, so connecting to
        // that address is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("http://127.0.0.1:%1/live").arg(probe.serverPort());
        probe.close();
        HeadlessProgram recorder;
        recorder.start({u"--record"_qs, address});
        QVERIFY(recorder.process.waitForFinished(20000));
        // Failing to start exits with code 1 and prints no path.
        QCOMPARE(recorder.process.exitCode(), 1);
        QCOMPARE(recorder.process.readAllStandardOutput(), QByteArray());
        const QString errors = QString::fromLocal8Bit(recorder.process.readAllStandardError());
        QVERIFY2(errors.contains(u"Halcyra_Radio_AV: Recording could not start: Connection refused"_qs), qPrintable(errors));
        // entryList with QDir::Files looks only at files directly inside the home folder.
        QVERIFY(QDir(recorder.home.path()).entryList(QDir::Files).isEmpty());
    }

    void aStationThatEndsItsStreamEndsTheProgramWithEveryFile()
    {
        IcySource source(1000);
        IcyBody body(1000);
        // The body holds a block titled A, then one titled B, then 10 more bytes of audio. No
        // --out is given, so the default folder is used.
        body.interval(IcyBody::titleField("A")).interval(IcyBody::titleField("B")).audio(10);
        HeadlessProgram recorder;
        recorder.start({u"--record"_qs, source.url().toString()});
        QTRY_COMPARE_WITH_TIMEOUT(source.server().requests().size(), 1, 20000);
        source.stream().write(body.body());
        // Closing the stream ends the station's side. Unlike a signal, this makes the program exit
        // with code 1, yet every file is still printed.
        source.stream().close();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.process.state(), QProcess::NotRunning, 20000);
        QCOMPARE(recorder.process.exitCode(), 1);
        const QStringList printed = recorder.printedFiles();
        QCOMPARE(printed.size(), 3);
        // The default folder: the recordings folder under the XDG data folder.
        QVERIFY2(printed.constFirst().startsWith(recorder.home.path() + u"/Halcyra/Halcyra Radio/recordings/"_qs),
                 qPrintable(printed.constFirst()));
        QByteArray all;
        for (const QString &path : printed)
            all += fileBytes(path);
        QCOMPARE(all, body.audioBytes());
        // The end of the stream is reported on standard error with the service's own notice text.
        QVERIFY(QString::fromLocal8Bit(recorder.process.readAllStandardError()).contains(StreamRecorderService::streamEndedNotice()));
    }

    // Beside a listener of the test's own that joined the same demo station at the same
    // moment (so at the same track's start), the recorder's files hold the same audio, split
    // exactly where a new title's block came.
    void theDemoStationsRecordByteForByte_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("titled");
        QTest::addRow("jingles: a new title every 3 s") << u"jingles"_qs << true;
        QTest::addRow("classical: no titles, one file") << u"classical"_qs << false;
    }
    void theDemoStationsRecordByteForByte()
    {
        QFETCH(QString, station);
        QFETCH(bool, titled);
        // The demo server is a separate binary, whose path is given at build time through
        // HALCYRA_SERVER_BIN.
        DemoServerProcess server;
        QVERIFY2(server.start(QStringLiteral(HALCYRA_SERVER_BIN)), qPrintable(server.error()));
        const QUrl address(server.stationUrl(station));
        // The loop starts over only when the first 4096 bytes differ and this is not yet the third
        // attempt. On the third attempt it falls through to the hard comparison.
        for (int attempt = 1;; ++attempt) {
            QTemporaryDir out;
            QList<RecordedFile> files;
            // The recorder runs inside the test process, and each completed file is collected
            // through onRecordingComplete.
            StreamRecorderService recorder(
                std::make_shared<NetworkHttpClient>(),
                StreamRecorderSettings{.stationName = station, .stationUuid = {}, .codec = u"MP3"_qs, .bitrate = 128,
                                       .outputDir = out.path()},
                StreamRecorderCallbacks{.onRecordingComplete = [&files](const RecordedFile &f) { files.append(f); },
                                        .onFileStarted = {}, .onBytesWritten = {}, .onStoppedByItself = {}});
            NetworkHttpClient http;
            // The test's own listener asks for metadata with Icy-MetaData: 1, as the recorder
            // does, so it receives the same framing.
            std::unique_ptr<HttpStream> raw = awaitTask(http.openStream(
                HttpRequest{.method = "GET", .url = address, .headers = {{"Icy-MetaData", "1"}}, .body = {},
                            .timeout = 10s, .followRedirects = true}));
            awaitTask(recorder.start(address));
            QVERIFY(!recorder.isStopped());
            auto captured = std::make_shared<QByteArray>();
            auto reading = startTask(readUntilStopped(raw.get(), captured));
            // Eight seconds against titles every 3 s leaves room for at least two changes. Six
            // seconds is enough for the untitled station.
            QTest::qWait(titled ? 8000 : 6000);
            // The recorder stops first. Aborting the listener then makes read() end, so the
            // reading task finishes.
            awaitTask(recorder.stop());
            raw->abort();
            QVERIFY(waitFor(reading));

            // A missing header parses as 0, so a positive metaint must come exactly with the
            // titled station.
            const qint64 metaint = raw->header("icy-metaint").toLongLong();
            QCOMPARE(metaint > 0, titled);
            const Deframed expected = titled ? deframe(*captured, metaint) : Deframed{*captured, {}};
            QByteArray recorded;
            for (const RecordedFile &file : files)
                recorded += fileBytes(file.path);
            // The two captures stop at different moments, so only the bytes both hold are
            // compared.
            const qsizetype common = std::min(recorded.size(), expected.audio.size());
            // More than 40000 shared bytes are required, so that the comparison covers a fair
            // amount of audio.
            QVERIFY2(common > 40000, qPrintable(QString::number(common)));
            // The two joined across a track's end: they began at different tracks. Once more.
            if (recorded.left(4096) != expected.audio.left(4096) && attempt < 3)
                continue;
            QVERIFY(recorded.left(common) == expected.audio.left(common));
            if (!titled) {
                QCOMPARE(files.size(), 1);
                QCOMPARE(files.constFirst().title, u"stream"_qs);
                return;
            }
            // Every file after the first begins at a block that brought its title, and every
            // block that brought a new title begins a file.
            QVERIFY(files.size() >= 3);
            // For example, file byte counts of 1000, 3000 and 2000 give splits at 1000, with the
            // second file's title, and at 4000, with the third's. Splits at or past common are
            // left out, since the listener holds no audio there.
            QList<std::pair<qint64, QString>> splits;
            qint64 at = files.constFirst().byteCount;
            for (qsizetype i = 1; i < files.size(); ++i) {
                if (at < common)
                    splits.append({at, files.at(i).title});
                at += files.at(i).byteCount;
            }
            QList<std::pair<qint64, QString>> changes;
            // The name stream stands for the title before any block arrives. A block that repeats
            // the previous title starts no file, so only real changes are kept.
            QString last = u"stream"_qs;
            for (const auto &[offset, title] : expected.titles) {
                if (title != last && offset < common)
                    changes.append({offset, title});
                last = title;
            }
            // Offsets and titles must match pairwise and in order.
            QCOMPARE(splits, changes);
            return;
        }
    }
};

QTEST_GUILESS_MAIN(RecordCommandTest)
#include "record_command_test.moc"
