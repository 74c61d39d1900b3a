/*
 * Downloads one episode file over HTTP into a ".part" file and renames it when it is complete,
 * continuing an earlier partial file with a Range request when the server allows it.
 * downloadToFile() builds an EpisodeDownloadRun. Its run() opens the stream, checks the reply head
 * and the disk, copies the chunks in copyBody() and settles the outcome in finish(). A shared
 * DownloadControl carries the stop and cancel requests and the progress callback. While the body
 * is read, it points at the open stream so that cancel() or stop() can abort it.
 */
#include "episode_download.h"

#include "core/scheduler.h"
#include "download_file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace halcyra {

void DownloadControl::cancel()
{
    m_cancelled = true;
    // The flag decides later that the partial file is removed; stop() differs only in which flag
    // it sets.
    if (m_stream)
        m_stream->abort();
}

void DownloadControl::stop()
{
    m_stopped = true;
    if (m_stream)
        m_stream->abort();
}

qint64 freeDiskBytes(const QString &folder)
{
    QString existing = folder;
    // Walks up to the nearest existing folder; a path that is its own parent ends the walk, and
    // the root folder is asked instead.
    while (!existing.isEmpty() && !QFileInfo::exists(existing))
        existing = QFileInfo(existing).absolutePath() == existing ? QString() : QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing.isEmpty() ? QDir::rootPath() : existing);
    // -1 means unknown, which checkSpace() treats as no limit.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString formatByteSize(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    const char *units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // Scaling goes on from 999.95 so that rounding never shows "1000.0": 999,960 bytes gives "1.0
    // MB", and 12,345,678 gives "12.3 MB". TB is the largest unit.
    while (value >= 999.95 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + u' ' + QString::fromLatin1(units[unit]);
}

// One attempt at one file; the steps of downloadToFile.
class EpisodeDownloadRun {
public:
    EpisodeDownloadRun(QString finalPath, DownloadOptions options, std::shared_ptr<DownloadControl> control)
        : m_finalPath(std::move(finalPath))
        , m_partialPath(partialPathFor(m_finalPath))
        , m_options(std::move(options))
        , m_control(std::move(control))
    {
    }
    ~EpisodeDownloadRun()
    {
        // The control can outlive this run; clearing the pointer here also covers a run that ended
        // with an exception while its stream was registered.
        if (m_control)
            m_control->m_stream = nullptr;
    }

    QCoro::Task<std::optional<qint64>> run(HttpClient &http, QUrl address);

private:
    struct Body {
        bool usable = true; // false: start again without a range
        bool append = false;
        qint64 total = -1;
    };
    HttpRequest requestFor(const QUrl &address, qint64 from) const;
    Body checkHead(const HttpStream &stream, qint64 from) const;
    void checkSpace(qint64 needed) const;
    QCoro::Task<> copyBody(HttpStream &stream, QFile &file, qint64 total);
    void removePartial() const { QFile::remove(m_partialPath); }
    std::optional<qint64> finish(QFile &file, qint64 total);

    QString m_finalPath;
    QString m_partialPath;
    DownloadOptions m_options;
    std::shared_ptr<DownloadControl> m_control;
    qint64 m_received = 0;
    std::chrono::milliseconds m_lastByteAt{0};
    bool m_stalled = false;
};

HttpRequest EpisodeDownloadRun::requestFor(const QUrl &address, qint64 from) const
{
    HttpRequest request;
    request.url = address;
    request.followRedirects = true;
    // The stall limit is also the time limit for the reply head.
    request.timeout = m_options.stallLimit;
    // Byte counts and ranges refer to the file itself, never to a compressed transfer.
    request.headers = {{"Accept-Encoding", "identity"}};
    if (from > 0)
        request.headers.append({"Range", "bytes=" + QByteArray::number(from) + '-'});
    return request;
}

namespace episode_download_local {
// "bytes 100-199/1000": the first byte and the whole size (-1 for "*"); none if malformed.
std::optional<std::pair<qint64, qint64>> parseContentRange(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const qsizetype dash = text.indexOf('-');
    const qsizetype slash = text.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    bool startOk = false;
    bool totalOk = false;
    // For "bytes 100-199/1000" the first byte is read between "bytes " and the dash (100), and the
    // size after the slash (1000).
    const qint64 start = text.mid(6, dash - 6).trimmed().toLongLong(&startOk);
    const QByteArray totalText = text.mid(slash + 1).trimmed();
    const qint64 total = totalText == "*" ? -1 : totalText.toLongLong(&totalOk);
    if (!startOk || (totalText != "*" && !totalOk))
        return std::nullopt;
    return std::make_pair(start, total);
}

qint64 contentLength(const HttpStream &stream)
{
    bool known = false;
    const qint64 length = stream.header("Content-Length").toLongLong(&known);
    return known && length >= 0 ? length : -1;
}
} // namespace episode_download_local
using namespace episode_download_local;

EpisodeDownloadRun::Body EpisodeDownloadRun::checkHead(const HttpStream &stream, qint64 from) const
{
    const int status = stream.statusCode();
    // A missing file gets its own message before the general refusal, and an HTML page is refused
    // even with a 2xx status.
    if (status == 404 || status == 410)
        throw DownloadError(QStringLiteral("The episode's file is not on the server (HTTP %1)").arg(status));
    if (status < 200 || status > 299)
        throw DownloadError(QStringLiteral("The server refused the download (HTTP %1)").arg(status));
    if (stream.header("Content-Type").trimmed().toLower().startsWith("text/html"))
        throw DownloadError(QStringLiteral("The episode's address leads to a web page, not to an audio file"));
    const qint64 length = contentLength(stream);
    if (status == 206) {
        // Only the range asked for can be appended; any other part of the file cannot.
        const auto range = parseContentRange(stream.header("Content-Range"));
        if (from > 0 && range && range->first == from)
            return {.append = true, .total = range->second >= 0 ? range->second : length >= 0 ? from + length : -1};
        return {.usable = false};
    }
    // A 200 carries the whole body, so the file is rewritten from its start even when a range was
    // asked for.
    return {.append = false, .total = length};
}

void EpisodeDownloadRun::checkSpace(qint64 needed) const
{
    if (needed < 0)
        return;
    const QString folder = QFileInfo(m_finalPath).absolutePath();
    const qint64 free = m_options.freeBytes ? m_options.freeBytes(folder) : freeDiskBytes(folder);
    // With the default margin, a download that needs 600 MB is refused when less than 600 MB plus
    // 64 MiB is free.
    if (free >= 0 && free < needed + m_options.spaceMarginBytes)
        throw DownloadError(QStringLiteral("Not enough free disk space: the episode needs %1, %2 are free")
                                .arg(formatByteSize(needed), formatByteSize(free)));
}

QCoro::Task<std::optional<qint64>> EpisodeDownloadRun::run(HttpClient &http, QUrl address)
{
    const QString folder = QFileInfo(m_finalPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw DownloadError(QStringLiteral("Cannot create the folder ") + folder);
    // A partial file from an earlier attempt is continued; a second attempt without a range
    // follows when the server cannot serve that range.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QFileInfo partial(m_partialPath);
        // Only the first attempt resumes; the second always starts at byte 0.
        const qint64 from = attempt == 0 && partial.exists() ? partial.size() : 0;
        std::unique_ptr<HttpStream> stream;
        try {
            stream = co_await http.openStream(requestFor(address, from));
        } catch (const TimeoutError &) {
            throw DownloadError(QStringLiteral("The server did not answer within %1 seconds")
                                    .arg(std::chrono::duration_cast<std::chrono::seconds>(m_options.stallLimit).count()));
        } catch (const SocketError &error) {
            throw DownloadError(QStringLiteral("Could not reach the server: ") + error.message());
        }
        // A stop that came in while the head was awaited is seen here, before any byte is written;
        // only a cancel removes the partial file.
        if (m_control->isStopped()) {
            if (m_control->isCancelled())
                removePartial();
            co_return std::nullopt;
        }
        // A 416 means the range cannot be served; checkHead() would reject it as a status outside
        // 2xx.
        const Body body = stream->statusCode() == 416 ? Body{.usable = false} : checkHead(*stream, from);
        if (!body.usable) {
            stream->abort();
            // The unusable partial file goes, so the retry starts fresh; without a range there is
            // nothing to fall back to.
            removePartial();
            if (from > 0)
                continue;
            throw DownloadError(QStringLiteral("The server sent only part of the file"));
        }
        // Only the missing bytes are needed: a total of 1000, resumed from 400, checks for 600.
        checkSpace(body.total >= 0 ? body.total - (body.append ? from : 0) : -1);
        QFile file(m_partialPath);
        const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered | (body.append ? QIODevice::Append : QIODevice::Truncate);
        if (!file.open(mode))
            throw DownloadError(QStringLiteral("Cannot write the file: ") + file.errorString());
        // Counting starts at the resumed size, so progress and the returned size cover the whole
        // file.
        m_received = body.append ? from : 0;
        m_control->m_stream = stream.get();
        co_await copyBody(*stream, file, body.total);
        m_control->m_stream = nullptr;
        co_return finish(file, body.total);
    }
    throw DownloadError(QStringLiteral("The server could not continue the download"));
}

QCoro::Task<> EpisodeDownloadRun::copyBody(HttpStream &stream, QFile &file, qint64 total)
{
    Scheduler &clock = Scheduler::current();
    m_lastByteAt = clock.elapsed();
    // One cheap check every few seconds instead of a timer re-armed for every chunk.
    const auto interval = std::max(std::chrono::milliseconds(1), m_options.stallLimit / 12);
    TimerHandle watch = clock.periodic(interval, [this, &clock, &stream] {
        if (clock.elapsed() - m_lastByteAt >= m_options.stallLimit && !m_stalled) {
            // The flag makes the abort happen once and lets finish() report a stall rather than an
            // early end.
            m_stalled = true;
            stream.abort();
        }
    });
    if (m_control->onProgress)
        m_control->onProgress(m_received, total);
    while (true) {
        std::optional<QByteArray> chunk;
        try {
            chunk = co_await stream.read();
        } catch (const SocketError &error) {
            throw DownloadError(QStringLiteral("The connection broke: ") + error.message());
        }
        if (!chunk)
            co_return;
        m_lastByteAt = clock.elapsed();
        // A short write, such as on a full disk, removes the partial file; a broken connection
        // keeps it for resuming.
        if (file.write(*chunk) != chunk->size()) {
            const QString reason = file.errorString();
            file.close();
            removePartial();
            throw DownloadError(QStringLiteral("Could not write the file: ") + reason);
        }
        m_received += chunk->size();
        if (m_control->onProgress)
            m_control->onProgress(m_received, total);
    }
}

std::optional<qint64> EpisodeDownloadRun::finish(QFile &file, qint64 total)
{
    // Checked first, so an abort by stop() or cancel() is reported neither as a stall nor as an
    // early end.
    if (m_control->isStopped()) {
        file.close();
        if (m_control->isCancelled())
            removePartial();
        return std::nullopt;
    }
    if (m_stalled)
        throw DownloadError(QStringLiteral("The download stalled: no data for %1 seconds")
                                .arg(std::chrono::duration_cast<std::chrono::seconds>(m_options.stallLimit).count()));
    // The partial file stays, so the next attempt resumes where the server stopped.
    if (total >= 0 && m_received != total)
        throw DownloadError(QStringLiteral("The server ended the download early"));
    // The comma runs close() after a successful flush, so errors from either are caught before the
    // rename.
    if (!file.flush() || (file.close(), file.error() != QFileDevice::NoError)) {
        removePartial();
        throw DownloadError(QStringLiteral("Could not write the file: ") + file.errorString());
    }
    // An existing final file is never overwritten; the partial file then stays where it is.
    if (QFileInfo::exists(m_finalPath) || !QFile::rename(m_partialPath, m_finalPath))
        throw DownloadError(QStringLiteral("Could not move the finished file to ") + m_finalPath);
    return m_received;
}

QCoro::Task<std::optional<qint64>> downloadToFile(HttpClient &http, QUrl address, QString finalPath,
                                                  DownloadOptions options, std::shared_ptr<DownloadControl> control)
{
    EpisodeDownloadRun run(std::move(finalPath), std::move(options), std::move(control));
    co_return co_await run.run(http, std::move(address));
}

} // namespace halcyra
