/*
 * Exercises the stream recorder end to end. It covers how RecordingFileName builds names, how
 * recordingOf turns a finished file into a Recording, and how StreamRecorderService reads an ICY
 * stream from a loopback IcySource and splits it into one file per announced title. Each stream
 * test builds the body with IcyBody (audio intervals of metaint bytes, each followed by a metadata
 * block), writes it through the source, and waits until audioBytesReceived matches. It then stops
 * the recorder and compares the files on disk with the audio bytes alone. RecordingRun collects
 * every callback into lists, and a custom RecordingSinkOpener lets a test imitate a full disk.
 */
#include "services/recording_file_name.h"
#include "services/stream_recorder_service.h"

#include "core/virtual_scheduler.h"
#include "platform/network_http_client.h"

#include "await_task.h"
#include "icy_source.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QTcpServer>

#include <csignal>
#include <sys/resource.h>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// Gives an empty array for a file that cannot be opened, so a missing file fails the later
// comparison with the expected audio.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A disk that fills up after `room` bytes: the real file gets what fits, then the write fails.
class FillingSink final : public RecordingSink {
public:
    // room is shared, so one budget spans every file the recorder opens during a run.
    FillingSink(std::unique_ptr<RecordingSink> file, std::shared_ptr<qint64> room)
        : m_file(std::move(file)), m_room(std::move(room)) { }
    qint64 write(QByteArrayView bytes) override
    {
        // Writes at most what is left and returns the shorter count. With room 2500 after 2000
        // bytes are already written, a piece of 8192 writes 500; once room reaches 0, every write
        // returns 0.
        const qint64 written = m_file->write(bytes.first(std::min<qint64>(bytes.size(), *m_room)));
        *m_room -= written;
        return written;
    }
    // A fixed message, which the notice is expected to quote.
    QString errorString() const override { return QStringLiteral("No space left on device"); }
    bool close() override { return m_file->close(); }

private:
    std::unique_ptr<RecordingSink> m_file;
    std::shared_ptr<qint64> m_room;
};

// One recording against a loopback station, with everything it reported.
struct RecordingRun {
    // Temporary root; the recorder writes into its rec subfolder, which the test never creates
    // itself.
    QTemporaryDir dir;
    // Filled in the order the recorder reports finished files.
    QList<RecordedFile> files;
    QStringList started;
    // Each onBytesWritten value is a running total across all files of the run, not the size of
    // one piece.
    QList<qint64> totals;
    QStringList notices;
    std::unique_ptr<StreamRecorderService> recorder;

    // The default opener writes real files; codec decides the file extension.
    explicit RecordingRun(RecordingSinkOpener opener = &FileRecordingSink::open, QString codec = QStringLiteral("MP3"))
    {
        StreamRecorderCallbacks callbacks{
            .onRecordingComplete = [this](const RecordedFile &file) { files.append(file); },
            .onFileStarted = [this](const QString &path, const QString &) { started.append(path); },
            .onBytesWritten = [this](qint64 total) { totals.append(total); },
            .onStoppedByItself = [this](const QString &notice) { notices.append(notice); },
        };
        // outputDir points at rec inside the temporary root; the station name, uuid, codec and
        // bitrate go into the settings.
        recorder = std::make_unique<StreamRecorderService>(
            std::make_shared<NetworkHttpClient>(),
            StreamRecorderSettings{.stationName = QStringLiteral("Loopback FM"), .stationUuid = QStringLiteral("uuid-1"),
                                   .codec = codec, .bitrate = 128, .outputDir = dir.path() + QStringLiteral("/rec")},
            std::move(callbacks), std::move(opener));
    }
    // Joins the files in report order; the tests expect this to equal the stream's audio without
    // its metadata.
    QByteArray concatenated() const
    {
        QByteArray all;
        for (const RecordedFile &file : files)
            all += fileBytes(file.path);
        return all;
    }
    QStringList titles() const
    {
        QStringList result;
        for (const RecordedFile &file : files)
            result.append(file.title);
        return result;
    }
    // Empty files are left out, so only files holding bytes have to match the reported paths.
    QStringList nonEmptyFilesOnDisk() const
    {
        QStringList result;
        const QDir folder(dir.path() + QStringLiteral("/rec"));
        for (const QFileInfo &info : folder.entryInfoList(QDir::Files))
            if (info.size() > 0)
                result.append(info.filePath());
        return result;
    }
};

QStringList pathsOf(const QList<RecordedFile> &files)
{
    QStringList paths;
    for (const RecordedFile &file : files)
        paths.append(file.path);
    // Sorted so the comparison with the files on disk does not depend on report order.
    paths.sort();
    return paths;
}

} // namespace

class StreamRecorderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileNames_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("expected");
        // Lower-cased, with spaces as underscores and the dot of 91.1 removed. The given number
        // comes before the extension, which the codec chooses.
        QTest::addRow("station, title and codec as announced")
            << u"Jazz FM 91.1"_qs << u"Miles Davis - So What"_qs << u"MP3"_qs
            << u"jazz_fm_911_miles_davis_-_so_what_1700000000000.mp3"_qs;
        // Punctuation is removed, so a title made only of it leaves nothing between two
        // underscores.
        QTest::addRow("a title of removed characters only leaves an empty middle")
            << u"Jazz FM"_qs << u"!!!???"_qs << u"MP3"_qs << u"jazz_fm__1700000000000.mp3"_qs;
        // Non-ASCII letters are dropped rather than transliterated, a tab or a run of spaces
        // becomes one underscore, and an empty codec falls back to .mp3.
        QTest::addRow("letters outside ASCII go, runs of whitespace are one underscore")
            << u"Radio\tÉté  Caf\u00e9"_qs << u"Sigur R\u00f3s \u2013 Hopp\u00edpolla"_qs << u""_qs
            << u"radio_t_caf_sigur_rs_hopppolla_1700000000000.mp3"_qs;
        // Slashes and dots are removed so the name stays inside the output folder; matching the
        // codec ignores case.
        QTest::addRow("a path in the title cannot leave the folder")
            << u"S"_qs << u"../../etc/passwd"_qs << u"mp3"_qs << u"s_etcpasswd_1700000000000.mp3"_qs;
        // AAC+ and MP4 map to .aac, Ogg Vorbis and OPUS to .ogg, FLAC to .flac, WMA to .wma, and
        // anything unknown to .mp3.
        QTest::addRow("AAC+") << u"S"_qs << u"T"_qs << u"AAC+"_qs << u"s_t_1700000000000.aac"_qs;
        QTest::addRow("MP4") << u"S"_qs << u"T"_qs << u"MP4"_qs << u"s_t_1700000000000.aac"_qs;
        QTest::addRow("Ogg Vorbis") << u"S"_qs << u"T"_qs << u"Ogg Vorbis"_qs << u"s_t_1700000000000.ogg"_qs;
        QTest::addRow("Opus") << u"S"_qs << u"T"_qs << u"OPUS"_qs << u"s_t_1700000000000.ogg"_qs;
        QTest::addRow("FLAC") << u"S"_qs << u"T"_qs << u"flac"_qs << u"s_t_1700000000000.flac"_qs;
        QTest::addRow("WMA") << u"S"_qs << u"T"_qs << u"WMA"_qs << u"s_t_1700000000000.wma"_qs;
        QTest::addRow("unknown codec") << u"S"_qs << u"T"_qs << u"unknown"_qs << u"s_t_1700000000000.mp3"_qs;
    }
    void fileNames()
    {
        QFETCH(QString, station);
        QFETCH(QString, title);
        QFETCH(QString, codec);
        QFETCH(QString, expected);
        QCOMPARE(RecordingFileName::fileName(station, title, 1700000000000, codec), expected);
    }

    void aTitleOfThousandsOfCharactersStillGivesAFileName()
    {
        // A huge station name and title are cut to fit 255 bytes of UTF-8 while the number and
        // extension stay. withSuffix puts "-2" before the extension.
        const QString name = RecordingFileName::fileName(QString(300, u'S'), QString(4000, u'T'), 1700000000000, u"MP3"_qs);
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.size())));
        QVERIFY(name.endsWith(u"_1700000000000.mp3"_qs));
        QCOMPARE(RecordingFileName::withSuffix(name, 2).right(20), u"_1700000000000-2.mp3"_qs);
    }

    void aFinishedFileIsReportedAsARecording()
    {
        const RecordedFile file{.path = u"/data/recordings/jazz_a_1.mp3"_qs, .title = u"A"_qs,
                                .streamContentType = u"audio/mpeg"_qs,
                                .startedAt = QDateTime(QDate(2026, 1, 1), QTime(1, 0)),
                                .endedAt = QDateTime(QDate(2026, 1, 1), QTime(1, 3)), .byteCount = 4000};
        const StreamRecorderSettings settings{.stationName = u"Jazz"_qs, .stationUuid = u"uuid-1"_qs, .codec = u"MP3"_qs,
                                              .bitrate = 128, .outputDir = u"/data/recordings"_qs};
        // recordingOf draws a new random id on every call. It copies the station and uuid from the
        // settings, and the title, content type, times and size from the file. Description and
        // tags stay empty, and the duration is endedAt minus startedAt: from 1:00 to 1:03 gives
        // three minutes.
        const Recording recording = recordingOf(file, settings);
        QCOMPARE(QUuid::fromString(recording.id).version(), QUuid::Random);
        QVERIFY(recordingOf(file, settings).id != recording.id);
        QCOMPARE(recording.filePath, std::optional<QString>(file.path));
        QCOMPARE(recording.stationName, u"Jazz"_qs);
        QCOMPARE(recording.stationuuid, u"uuid-1"_qs);
        QCOMPARE(recording.trackTitle, u"A"_qs);
        QCOMPARE(recording.description, QString());
        QVERIFY(recording.tags.isEmpty());
        QCOMPARE(recording.codec, u"MP3"_qs);
        QCOMPARE(recording.streamContentType, u"audio/mpeg"_qs);
        QCOMPARE(recording.bitrate, 128);
        QCOMPARE(recording.startedAt, file.startedAt);
        QCOMPARE(recording.endedAt, std::optional<QDateTime>(file.endedAt));
        QCOMPARE(recording.fileSize, qint64(4000));
        QCOMPARE(recording.duration(), std::optional<std::chrono::milliseconds>(std::chrono::minutes(3)));
    }

    // The files of one recording, in order, hold exactly the stream's audio: each begins
    // right after the metadata block that announced its title.
    void splitFilesHoldTheStreamAudioExactly_data()
    {
        QTest::addColumn<qint64>("metaint");
        QTest::addColumn<QByteArrayList>("blocks"); // one per interval; empty: length byte 0
        QTest::addColumn<qint64>("tailAudio");       // after the last block, still pending at stop
        QTest::addColumn<int>("splitBlock");         // this block arrives in two reads (-1: none)
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("intervalsPerFile"); // the last file also holds the tail
        // t builds a metadata block that announces the given title.
        const auto t = [](const QByteArray &title) { return IcyBody::titleField(title); };
        // Interval 1 is heard before A is announced, so "stream" holds 16000 bytes. A then holds
        // the two later intervals plus the 500-byte tail, 32500 bytes.
        QTest::addRow("a title change in the very first block")
            << qint64(16000) << QByteArrayList{t("A"), {}, {}} << qint64(500) << -1
            << QStringList{u"stream"_qs, u"A"_qs} << QList<int>{1, 2};
        // An empty first block keeps "stream" open for two intervals. A and B get one interval
        // each, and C gets only the 10-byte tail.
        QTest::addRow("two changes in a row")
            << qint64(1000) << QByteArrayList{{}, t("A"), t("B"), t("C")} << qint64(10) << -1
            << QStringList{u"stream"_qs, u"A"_qs, u"B"_qs, u"C"_qs} << QList<int>{2, 1, 1, 0};
        // An empty title differs from A, so it opens its own file; its title is reported as a null
        // QString.
        QTest::addRow("an empty title is a title of its own")
            << qint64(1000) << QByteArrayList{t("A"), t(""), t("B")} << qint64(999) << -1
            << QStringList{u"stream"_qs, u"A"_qs, QString(), u"B"_qs} << QList<int>{1, 1, 1, 0};
        // A repeated A, a block holding only StreamUrl and a zero-length block all leave A's file
        // open, so it spans four intervals. A returning after B opens a new file.
        QTest::addRow("a title that repeats, a block without a title and a zero length byte keep the file")
            << qint64(1000) << QByteArrayList{t("A"), t("A"), "StreamUrl='x';", {}, t("B"), t("A")} << qint64(1) << -1
            << QStringList{u"stream"_qs, u"A"_qs, u"B"_qs, u"A"_qs} << QList<int>{1, 4, 1, 0};
        // Block 1 is cut nine bytes in; the first write then ends in the middle of the metadata.
        QTest::addRow("a metadata block split across reads")
            << qint64(1000) << QByteArrayList{t("A"), t("Artist - A Longer Title")} << qint64(20) << 1
            << QStringList{u"stream"_qs, u"A"_qs, u"Artist - A Longer Title"_qs} << QList<int>{1, 1, 0};
        // Title bytes that are not valid UTF-8 decode with the replacement character, and
        // repeating that title keeps the same file.
        QTest::addRow("a Latin-1 title")
            << qint64(1000) << QByteArrayList{t("A"), t("Caf\xe9 Latin"), t("Caf\xe9 Latin")} << qint64(30) << -1
            << QStringList{u"stream"_qs, u"A"_qs, u"Caf\ufffd Latin"_qs} << QList<int>{1, 1, 1};
        // Song, SONG and song! reduce to the same name within the same virtual millisecond, yet
        // each gets its own file.
        QTest::addRow("titles that name the same file within one millisecond keep both files")
            << qint64(1000) << QByteArrayList{t("Song"), t("SONG"), t("song!")} << qint64(7) << -1
            << QStringList{u"stream"_qs, u"Song"_qs, u"SONG"_qs, u"song!"_qs} << QList<int>{1, 1, 1, 0};
        // metaint 20000 is larger than one 8192-byte piece, and the 8191-byte tail is one byte
        // short of a piece.
        QTest::addRow("intervals longer than the buffer")
            << qint64(20000) << QByteArrayList{t("A"), {}, t("B")} << qint64(8191) << -1
            << QStringList{u"stream"_qs, u"A"_qs, u"B"_qs} << QList<int>{1, 2, 0};
    }
    void splitFilesHoldTheStreamAudioExactly()
    {
        QFETCH(qint64, metaint);
        QFETCH(QByteArrayList, blocks);
        QFETCH(qint64, tailAudio);
        QFETCH(int, splitBlock);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, intervalsPerFile);
        ScopedVirtualTime time;
        IcySource source(metaint);
        IcyBody body(metaint);
        for (const QByteArray &block : blocks)
            body.interval(block);
        body.audio(tailAudio);

        RecordingRun recording;
        awaitTask(recording.recorder->start(source.url()));
        QVERIFY(!recording.recorder->isStopped());
        if (splitBlock >= 0) {
            // Everything up to the middle of the block, read, before the rest is sent.
            const qsizetype cut = body.bodyOffsetOfBlock(splitBlock) + 9;
            source.stream().write(body.body().left(cut));
            // With metaint 1000 and splitBlock 1, 2000 audio bytes must be counted while the block
            // is still incomplete; the partial block is not counted as audio.
            QTRY_COMPARE(recording.recorder->audioBytesReceived(), qint64(metaint * (splitBlock + 1)));
            source.stream().write(body.body().mid(cut));
        } else {
            source.stream().write(body.body());
        }
        QTRY_COMPARE(recording.recorder->audioBytesReceived(), qint64(body.audioBytes().size()));
        // The second stop must complete on a recorder that is already stopped.
        awaitTask(recording.recorder->stop());
        awaitTask(recording.recorder->stop());

        QCOMPARE(recording.titles(), titles);
        QCOMPARE(recording.concatenated(), body.audioBytes());
        qint64 at = 0;
        for (qsizetype i = 0; i < recording.files.size(); ++i) {
            // Expected size: intervals × metaint, plus the tail for the last file. In the "two
            // changes" row that gives 2000, 1000, 1000 and 10.
            const qint64 size = intervalsPerFile.at(i) * metaint + (i + 1 == recording.files.size() ? tailAudio : 0);
            QCOMPARE(recording.files.at(i).byteCount, size);
            QCOMPARE(fileBytes(recording.files.at(i).path), body.audioBytes().mid(at, size));
            at += size;
        }
        // Nothing on disk beyond the reported files; names differ even when titles read alike.
        QCOMPARE(recording.nonEmptyFilesOnDisk(), pathsOf(recording.files));
        QCOMPARE(recording.files.constFirst().streamContentType, u"audio/mpeg"_qs);
        // The request asks for in-band metadata with Icy-MetaData: 1 and sends no Authorization
        // header.
        QCOMPARE(source.server().requests().constFirst().header("Icy-MetaData"), QByteArray("1"));
        QVERIFY(!source.server().requests().constFirst().header("Authorization").size());
        QVERIFY(recording.notices.isEmpty());
    }

    void theFileGetsAudioInPiecesOfTheBufferSize()
    {
        ScopedVirtualTime time;
        IcySource source(16000);
        IcyBody body(16000);
        // Interval 1, then interval 2 followed by A, then 9000 bytes: 32000 bytes belong to
        // "stream" and 9000 to A.
        body.interval().interval(IcyBody::titleField("A")).audio(9000);
        RecordingRun recording;
        awaitTask(recording.recorder->start(source.url()));
        source.stream().write(body.body());
        QTRY_COMPARE(recording.recorder->audioBytesReceived(), qint64(body.audioBytes().size()));
        // 32000 bytes before the split: 3 full pieces and 7424 flushed at the split, then one piece.
        QCOMPARE(recording.totals, (QList<qint64>{8192, 16384, 24576, 32000, 40192}));
        awaitTask(recording.recorder->stop());
        // Stop writes the remaining 808 bytes: 40192 + 808 = 41000, the total audio of 16000 × 2 +
        // 9000.
        QCOMPARE(recording.totals.constLast(), qint64(41000));
    }

    void aStreamWithoutTitlesIsOneFile()
    {
        ScopedVirtualTime time;
        // metaint 0 means the stream carries no metadata, so everything lands in one "stream"
        // file.
        IcySource source(0, "audio/ogg; codecs=vorbis");
        RecordingRun recording(&FileRecordingSink::open, u"OGG"_qs);
        awaitTask(recording.recorder->start(source.url()));
        // Only 50000 audio bytes are generated; with no blocks they are sent exactly as produced.
        const QByteArray audio = IcyBody(100000).audio(50000).audioBytes();
        source.stream().write(audio);
        QTRY_COMPARE(recording.recorder->audioBytesReceived(), qint64(audio.size()));
        awaitTask(recording.recorder->stop());
        QCOMPARE(recording.titles(), QStringList{u"stream"_qs});
        QCOMPARE(recording.concatenated(), audio);
        // The codec OGG gives the .ogg extension, and the expected name shows a fixed number under
        // virtual time.
        QVERIFY(recording.files.constFirst().path.endsWith(u"loopback_fm_stream_1767225600000.ogg"_qs));
        // The reported type drops the parameters after ';'.
        QCOMPARE(recording.files.constFirst().streamContentType, u"audio/ogg"_qs);
    }

    // The station ending or dropping the stream ends the recording with every byte received
    // in its files, the last one reported, and a notice for the listener.
    void theEndOfTheConnectionClosesAndReportsTheLastFile_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addRow("the station ends the stream") << false;
        QTest::addRow("the connection drops") << true;
    }
    void theEndOfTheConnectionClosesAndReportsTheLastFile()
    {
        QFETCH(bool, drop);
        ScopedVirtualTime time;
        IcySource source(1000);
        IcyBody body(1000);
        body.interval(IcyBody::titleField("A")).interval().audio(700);
        RecordingRun recording;
        awaitTask(recording.recorder->start(source.url()));
        source.stream().write(body.body());
        QTRY_COMPARE(recording.recorder->audioBytesReceived(), qint64(body.audioBytes().size()));
        // drop and close are two ways the connection can end. Both must stop the recorder, give
        // one notice and keep every byte received.
        if (drop)
            source.stream().drop();
        else
            source.stream().close();
        QTRY_VERIFY(recording.recorder->isStopped());
        QTRY_COMPARE(recording.notices.size(), 1);
        QVERIFY2(recording.notices.constFirst().startsWith(u"Recording stopped: "_qs), qPrintable(recording.notices.constFirst()));
        QCOMPARE(recording.titles(), (QStringList{u"stream"_qs, u"A"_qs}));
        QCOMPARE(recording.concatenated(), body.audioBytes());
    }

    // A full disk ends the recording; what reached the file is kept, reported with its true
    // size, and the notice says why.
    void aFullDiskKeepsTheFileSoFar_data()
    {
        QTest::addColumn<qint64>("room");
        // The first file holds 2000 bytes, written at the split; the second gets pieces of 8192.
        QTest::addRow("full while the first file is written") << qint64(1500);
        QTest::addRow("full within a piece of the second file") << qint64(2500);
        QTest::addRow("full exactly at a piece's end") << qint64(2000 + 8192);
    }
    void aFullDiskKeepsTheFileSoFar()
    {
        QFETCH(qint64, room);
        ScopedVirtualTime time;
        IcySource source(1000);
        IcyBody body(1000);
        // Intervals 1 and 2 go to "stream" (2000 bytes) and A is announced; the 20 further
        // intervals give 20000 bytes for A.
        body.interval().interval(IcyBody::titleField("A"));
        for (int i = 0; i < 20; ++i)
            body.interval();
        auto left = std::make_shared<qint64>(room);
        RecordingRun recording([left](const QString &path, QString *error) -> std::unique_ptr<RecordingSink> {
            auto file = FileRecordingSink::open(path, error);
            // A failed open stays a null sink, with error filled in by FileRecordingSink::open.
            return file ? std::make_unique<FillingSink>(std::move(file), left) : nullptr;
        });
        awaitTask(recording.recorder->start(source.url()));
        source.stream().write(body.body());
        QTRY_VERIFY(recording.recorder->isStopped());
        QTRY_COMPARE(recording.notices.size(), 1);
        QVERIFY2(recording.notices.constFirst().contains(u"No space left on device"_qs), qPrintable(recording.notices.constFirst()));
        QVERIFY(recording.notices.constFirst().contains(u"kept"_qs));
        qint64 reported = 0;
        for (const RecordedFile &file : recording.files) {
            // Each reported byteCount equals what is really on disk, not what the recorder tried
            // to write.
            QCOMPARE(QFileInfo(file.path).size(), file.byteCount);
            reported += file.byteCount;
        }
        // Together the files hold exactly the room: nothing lost and nothing beyond it.
        QCOMPARE(reported, room);
        QCOMPARE(recording.concatenated(), body.audioBytes().left(room));
    }

    // The same with a real file that the system refuses to grow.
    void aFileTheSystemRefusesToGrowIsKeptAndReported()
    {
        ScopedVirtualTime time;
        IcySource source(4000);
        IcyBody body(4000);
        // Ten intervals with no titles give one file of 40000 bytes, twice the limit set below.
        for (int i = 0; i < 10; ++i)
            body.interval();
        RecordingRun recording;
        const qint64 limit = 20000;
        // Ignoring SIGXFSZ keeps the process alive when the file-size limit is passed; the write
        // then fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = limit;
        // Only the soft limit is lowered, and the guard restores the saved limits when the
        // function returns, including on a failed check.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto restore = qScopeGuard([before] { setrlimit(RLIMIT_FSIZE, &before); });
        awaitTask(recording.recorder->start(source.url()));
        source.stream().write(body.body());
        QTRY_VERIFY(recording.recorder->isStopped());
        QTRY_COMPARE(recording.notices.size(), 1);
        QCOMPARE(recording.files.size(), 1);
        // The single file holds exactly the 20000 bytes the limit allows, which is five intervals.
        QCOMPARE(recording.files.constFirst().byteCount, limit);
        QCOMPARE(fileBytes(recording.files.constFirst().path), body.audioBytes().left(limit));
        QVERIFY2(recording.notices.constFirst().contains(u"could not be written"_qs), qPrintable(recording.notices.constFirst()));
    }

    // Nothing is recorded from a station that cannot be read, and the listener hears why.
    void aStationThatCannotBeReadRecordsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("metaint");
        QTest::addColumn<QString>("why");
        // Status 0 selects an address where nothing listens, so the connection is refused.
        QTest::addRow("refused") << 0 << QByteArray() << u"refused"_qs;
        // A 404 is refused even with a valid icy-metaint header, because its body is an error
        // page.
        QTest::addRow("not found: the error page is not audio") << 404 << QByteArray("16000") << u"HTTP 404"_qs;
        QTest::addRow("unreadable icy-metaint") << 200 << QByteArray("lots") << u"Invalid icy-metaint: lots"_qs;
    }
    void aStationThatCannotBeReadRecordsNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, metaint);
        QFETCH(QString, why);
        ScopedVirtualTime time;
        QUrl address;
        TestHttpServer server;
        if (status == 0) {
            // A port that was just free: nobody listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            address = QUrl(QStringLiteral("http://127.0.0.1:%1/live").arg(probe.serverPort()));
            // Closing the probe frees the port again, so connecting to it is refused.
            probe.close();
        } else {
            QVERIFY(server.listen());
            ScriptedReply reply = ScriptedReply::text("<html>Not here</html>", status);
            // The icy-metaint header is added to the scripted reply for each row, even the error
            // page.
            reply.headers.append({"icy-metaint", metaint});
            server.route("GET", QStringLiteral("/live"), reply);
            address = server.url(QStringLiteral("/live"));
        }
        RecordingRun recording;
        awaitTask(recording.recorder->start(address));
        // start completes without throwing; the failure shows only as the stopped state and a
        // single notice.
        QVERIFY(recording.recorder->isStopped());
        QTRY_COMPARE(recording.notices.size(), 1);
        QVERIFY2(recording.notices.constFirst().startsWith(u"Recording could not start: "_qs), qPrintable(recording.notices.constFirst()));
        QVERIFY2(recording.notices.constFirst().contains(why, Qt::CaseInsensitive), qPrintable(recording.notices.constFirst()));
        QVERIFY(recording.files.isEmpty());
        // Nothing with content is left on disk.
        QVERIFY(recording.nonEmptyFilesOnDisk().isEmpty());
    }
};

QTEST_GUILESS_MAIN(StreamRecorderTest)
#include "stream_recorder_test.moc"
