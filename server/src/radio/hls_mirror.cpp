#include "radio/hls_mirror.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace halcyra::server {

namespace {

constexpr qint64 maxQueuedForFfmpeg = 256 * 1024;
constexpr int openTimeoutMs = 15000;
const QString ffmpegPlaylist = QStringLiteral("ffmpeg.m3u8");

enum class InputCodec { mp3, aac, other };

InputCodec codecOf(const QByteArray &contentType)
{
    const QByteArray type = contentType.toLower().split(';').first().trimmed();
    if (type == "audio/mpeg" || type == "audio/mp3" || type == "audio/mpeg3" || type == "audio/x-mpeg")
        return InputCodec::mp3;
    if (type == "audio/aac" || type == "audio/aacp" || type == "audio/x-aac")
        return InputCodec::aac;
    return InputCodec::other;
}

} // namespace

HlsMirror::HlsMirror(QString key, QUrl station, QString folder, const HlsSettings &settings, GuardedFetcher &fetcher,
                     QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_station(std::move(station))
    , m_folder(std::move(folder))
    , m_settings(settings)
    , m_fetcher(fetcher)
    , m_window(settings.windowSeconds)
{
    m_sinceKeepalive.start();
    QDir().mkpath(m_folder);
    m_watcher.addPath(m_folder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &HlsMirror::readFfmpegPlaylist);
    m_startTimeout.setSingleShot(true);
    connect(&m_startTimeout, &QTimer::timeout, this, [this] {
        if (m_state == State::starting)
            fail(502, QStringLiteral("station_unreachable"),
                 QStringLiteral("No audio from the station within %1 s").arg(m_settings.startTimeoutMs / 1000));
    });
    m_startTimeout.start(m_settings.startTimeoutMs);
    m_restart.setSingleShot(true);
    connect(&m_restart, &QTimer::timeout, this, [this] { run(); });
    // A station that stays connected but sends nothing (or a stuck ffmpeg) makes no segments.
    m_segmentWatch.setSingleShot(true);
    m_segmentWatch.setInterval(qMax(20000, 4 * m_settings.segmentSeconds * 1000));
    connect(&m_segmentWatch, &QTimer::timeout, this, [this] {
        if (m_state == State::live) {
            stopRun();
            scheduleRestart();
        }
    });
    run();
}

HlsMirror::~HlsMirror()
{
    // Out of the way at once (a new mirror of the station may take the name), and removed once
    // the killed ffmpeg can no longer write into it.
    const QString gone = m_folder + QStringLiteral(".gone-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString doomed = QDir().rename(m_folder, gone) ? gone : m_folder;
    if (QProcess *ending = stopRun())
        connect(ending, &QProcess::finished, ending, [doomed] { QDir(doomed).removeRecursively(); });
    else
        QDir(doomed).removeRecursively();
}

void HlsMirror::keepAlive(const QString &userId)
{
    m_sinceKeepalive.restart();
    m_holders[userId].start();
    const qint64 idleMs = qint64(m_settings.idleSeconds) * 1000;
    m_holders.removeIf([idleMs](const auto &holder) { return holder.value().elapsed() > idleMs; });
}

bool HlsMirror::isHeldBy(const QString &userId) const
{
    const auto holder = m_holders.constFind(userId);
    return holder != m_holders.cend() && holder->elapsed() <= qint64(m_settings.idleSeconds) * 1000;
}

bool HlsMirror::servesSegment(qint64 sequence) const
{
    if (m_window.contains(sequence))
        return true;
    for (const HlsSegment &segment : m_retired) {
        if (segment.sequence == sequence)
            return true;
    }
    return false;
}

QCoro::Task<void> HlsMirror::run()
{
    QPointer<HlsMirror> self(this);
    const quint64 run = m_run;
    m_openAbort = AbortHandle::create();
    // A named task: GCC 12 may destroy an owning temporary made inside co_await twice.
    QCoro::Task<StationStream::Opened> opening
        = StationStream::open(m_fetcher, m_station, false, openTimeoutMs, m_openAbort);
    StationStream::Opened opened = co_await opening;
    if (!self || run != m_run || m_state == State::failed)
        co_return;
    if (!opened.stream) {
        if (m_state == State::starting)
            fail(opened.errorStatus, opened.errorCode, opened.errorMessage);
        else
            scheduleRestart();
        co_return;
    }
    m_upstream = std::move(opened.stream);
    connect(m_upstream.get(), &StationStream::readyRead, this, &HlsMirror::pumpToFfmpeg);
    connect(m_upstream.get(), &StationStream::finished, this, &HlsMirror::pumpToFfmpeg);
    startFfmpeg(m_upstream->head().contentType());
    pumpToFfmpeg();
}

void HlsMirror::startFfmpeg(const QByteArray &contentType)
{
    const InputCodec codec = codecOf(contentType);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                          QStringLiteral("error")};
    // A station that sends faster than it plays (a file served at line rate) would make ffmpeg
    // run flat out and cut segments as fast as the disk takes them.
    arguments << QStringLiteral("-readrate") << QString::number(m_settings.readRate);
    if (codec == InputCodec::mp3)
        arguments << QStringLiteral("-f") << QStringLiteral("mp3");
    else if (codec == InputCodec::aac)
        arguments << QStringLiteral("-f") << QStringLiteral("aac");
    arguments << QStringLiteral("-i") << QStringLiteral("pipe:0") << QStringLiteral("-map") << QStringLiteral("0:a:0");
    if (codec == InputCodec::other) // Ogg Vorbis, Opus, FLAC...: players and speakers want AAC
        // The fast coder: about an eighth less CPU than the default two-loop search.
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-aac_coder") << QStringLiteral("fast")
                  << QStringLiteral("-b:a") << QStringLiteral("128k");
    else
        arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
    arguments << QStringLiteral("-f") << QStringLiteral("hls") << QStringLiteral("-hls_time")
              << QString::number(m_settings.segmentSeconds) << QStringLiteral("-hls_list_size") << QStringLiteral("6")
              << QStringLiteral("-start_number") << QString::number(m_window.nextSequence())
              << QStringLiteral("-hls_flags") << QStringLiteral("temp_file+omit_endlist")
              << QStringLiteral("-hls_segment_filename") << m_folder + QStringLiteral("/seg%d.ts")
              << m_folder + u'/' + ffmpegPlaylist;
    m_ffmpeg = std::make_unique<QProcess>();
    m_ffmpeg->setStandardOutputFile(QProcess::nullDevice());
    m_ffmpeg->setStandardErrorFile(QProcess::nullDevice());
    const pid_t server = ::getpid();
    // ffmpeg goes down with the server, even when the server is killed.
    m_ffmpeg->setChildProcessModifier([server] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != server)
            ::_exit(1);
    });
    connect(m_ffmpeg.get(), &QProcess::bytesWritten, this, &HlsMirror::pumpToFfmpeg);
    connect(m_ffmpeg.get(), &QProcess::finished, this, &HlsMirror::onRunEnded, Qt::QueuedConnection);
    connect(m_ffmpeg.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            QMetaObject::invokeMethod(this, &HlsMirror::onRunEnded, Qt::QueuedConnection);
    });
    m_ffmpeg->start(m_settings.ffmpeg, arguments);
    m_newRun = true;
    m_runSegments = 0;
}

void HlsMirror::pumpToFfmpeg()
{
    if (!m_upstream || m_upstream->atEnd() || !m_ffmpeg || m_ffmpeg->state() == QProcess::NotRunning)
        return;
    while (m_ffmpeg->bytesToWrite() < maxQueuedForFfmpeg) {
        const QByteArray bytes = m_upstream->read(StationStream::readBufferBytes);
        if (bytes.isEmpty())
            break;
        m_ffmpeg->write(bytes);
    }
    if (m_upstream->atEnd()) {
        // ffmpeg writes its last segment and ends, and so does the run. The station is let go a
        // moment later, not while its own signal is being delivered.
        m_ffmpeg->closeWriteChannel();
        m_upstream->disconnect(this);
        QMetaObject::invokeMethod(this, [this, ended = m_upstream.get()] {
            if (m_upstream.get() == ended)
                m_upstream.reset();
        }, Qt::QueuedConnection);
    }
}

void HlsMirror::onRunEnded()
{
    if (!m_ffmpeg || m_ffmpeg->state() != QProcess::NotRunning)
        return;
    readFfmpegPlaylist();
    stopRun();
    if (m_state == State::starting)
        fail(502, QStringLiteral("station_unreachable"), QStringLiteral("The station's audio could not be read"));
    else if (m_state == State::live)
        scheduleRestart();
}

void HlsMirror::scheduleRestart()
{
    m_restartDelayMs = m_restartDelayMs == 0 ? 1000 : qMin(2 * m_restartDelayMs, m_settings.maxRestartDelayMs);
    m_restart.start(m_restartDelayMs);
    // A mirror that keeps failing shows in the log as growing pauses.
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u" event=mirror_restart key="
        + m_key + u" delay_ms=" + QString::number(m_restartDelayMs) + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
}

QProcess *HlsMirror::stopRun()
{
    ++m_run;
    // An open still waiting on the station ends now; run() then sees that its run is over.
    if (const AbortPtr opening = std::exchange(m_openAbort, nullptr))
        opening->abort();
    m_segmentWatch.stop();
    m_upstream.reset();
    QProcess *ending = nullptr;
    if (m_ffmpeg) {
        m_ffmpeg->disconnect(this);
        if (m_ffmpeg->state() != QProcess::NotRunning) {
            // Reaped when it has gone, without holding the event loop meanwhile (deleting a
            // running QProcess would wait for it). Owned by the application until then.
            ending = m_ffmpeg.release();
            ending->setParent(QCoreApplication::instance());
            connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
            ending->kill();
        }
        m_ffmpeg.reset();
    }
    return ending;
}

void HlsMirror::readFfmpegPlaylist()
{
    if (m_state == State::failed)
        return;
    QFile file(m_folder + u'/' + ffmpegPlaylist);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<HlsSegment> fresh;
    for (const HlsSegment &segment : parseFfmpegPlaylist(file.read(64 * 1024))) {
        if (segment.sequence >= m_window.nextSequence() && QFile::exists(m_folder + u'/' + segment.fileName()))
            fresh << segment;
    }
    if (fresh.isEmpty())
        return;
    const QList<HlsSegment> left = m_window.add(fresh, m_newRun);
    m_newRun = false;
    m_segmentWatch.start();
    m_runSegments += static_cast<int>(fresh.size());
    if (m_runSegments >= 3)
        m_restartDelayMs = 0; // this run works: forgive earlier failures
    m_retired.insert(m_retired.end(), left.begin(), left.end());
    double retiredSeconds = 0;
    for (const HlsSegment &segment : m_retired)
        retiredSeconds += segment.seconds;
    while (!m_retired.empty() && retiredSeconds > m_settings.keepRetiredSeconds) {
        retiredSeconds -= m_retired.front().seconds;
        QFile::remove(m_folder + u'/' + m_retired.front().fileName());
        m_retired.pop_front();
    }
    removeStraySegments();
    if (m_state == State::starting) {
        m_state = State::live;
        m_startTimeout.stop();
        Q_EMIT stateChanged();
    }
}

void HlsMirror::removeStraySegments()
{
    // Segments that came and scrolled out of ffmpeg's short list between two looks were never
    // in the window: without this they would stay on disk for the mirror's life.
    static const QRegularExpression name(QStringLiteral("^seg([0-9]{1,15})\\.ts$"));
    const QDir folder(m_folder);
    for (const QString &file : folder.entryList({QStringLiteral("seg*.ts")}, QDir::Files)) {
        const auto match = name.match(file);
        if (!match.hasMatch())
            continue;
        const qint64 sequence = match.captured(1).toLongLong();
        if (sequence < m_window.nextSequence() && !servesSegment(sequence))
            QFile::remove(folder.filePath(file));
    }
}

void HlsMirror::fail(int status, const QString &code, const QString &message)
{
    stopRun();
    m_startTimeout.stop();
    m_restart.stop();
    m_state = State::failed;
    m_failureStatus = status;
    m_failureCode = code;
    m_failureMessage = message;
    Q_EMIT stateChanged();
}

} // namespace halcyra::server
