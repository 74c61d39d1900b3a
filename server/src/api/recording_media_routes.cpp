// Audio, signed addresses, crop and waveform of a recording.
#include "api/recordings_routes.h"

#include "http/json_input.h"
#include "recordings/byte_range.h"
#include "recordings/file_stream_session.h"
#include "recordings/recording_time.h"
#include "storage/recording_store.h"
#include "util/off_thread.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUuid>

#include <cmath>
#include <cstring>

namespace halcyra::server {

namespace {

// Allowance past the longer of the audio length and the clock length. With probe 120.0 s and clock
// 121.5 s, an end of 122.4 passes (the limit is 122.5) and is then clamped to 120.0.
constexpr double cropToleranceSeconds = 1.0;

qint64 nowUnix()
{
    // Whole seconds since the epoch; used both as the base for a signed address's expiry and as
    // the time it is checked against.
    return QDateTime::currentSecsSinceEpoch();
}

// Only the type is checked here: a finite JSON number. Sign and order are checked in crop after
// probing, because the range check needs the audio's duration.
double requiredSeconds(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw ApiError(422, QStringLiteral("invalid_field"), u'"' + key + QStringLiteral("\" must be a number of seconds"));
    return value.toDouble();
}

// Being noreturn lets crop use it like a throw statement in its checks.
[[noreturn]] void badRange(const QString &message)
{
    throw ApiError(400, QStringLiteral("invalid_range"), message);
}

// The waveform cache: the file version on the first line, then the fine peaks as raw floats.
std::optional<QVector<float>> readPeaks(const QString &path, const QString &version)
{
    // A missing file, or a first line (at most 99 bytes read) that differs from the version, is a
    // miss. A new fileVersion after a crop therefore invalidates old peaks without deleting them.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readLine(100).trimmed() != version.toLatin1())
        return std::nullopt;
    const QByteArray data = file.readAll();
    // The integer division drops any trailing partial float: 10 bytes give 2 floats.
    QVector<float> peaks(data.size() / qsizetype(sizeof(float)));
    // The bytes are copied rather than cast, because the buffer need not be aligned for float; the
    // byte order is whatever writePeaks wrote on this machine.
    std::memcpy(peaks.data(), data.constData(), static_cast<size_t>(peaks.size()) * sizeof(float));
    return peaks;
}

void writePeaks(const QString &path, const QString &version, const QVector<float> &peaks)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees a half-written cache.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return; // a cache: the next request computes again
    file.write(version.toLatin1() + '\n');
    file.write(reinterpret_cast<const char *>(peaks.constData()), peaks.size() * qsizetype(sizeof(float)));
    file.commit();
}

} // namespace

QCoro::Task<Reply> RecordingsRoutes::audio(const ApiRequest &request)
{
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    QString userId;
    // A request carrying a signature is checked only against user, expires and signature and never
    // needs a login; a request without one must authenticate. In both cases ownRecording then
    // requires the recording to belong to that user.
    if (request.hasQuery(QStringLiteral("signature"))) {
        userId = request.queryValue(QStringLiteral("user"));
        bool numeric = false;
        const qint64 expires = request.queryValue(QStringLiteral("expires")).toLongLong(&numeric);
        // A non-numeric expires is rejected before the signer is asked.
        if (!numeric || !m_signer.verify(userId, id, expires, request.queryValue(QStringLiteral("signature")).toLatin1(), nowUnix()))
            throw ApiError(401, QStringLiteral("unauthorized"), QStringLiteral("Signature rejected or expired"));
    } else {
        userId = (co_await m_auth.requireUser(request)).id;
    }
    const Recording recording = co_await ownRecording(userId, id);
    const QString path = m_files.audioPath(userId, id);
    const qint64 size = QFileInfo(path).size();
    // QFileInfo reports 0 for a missing file, so both a missing and an empty audio file are a 404.
    if (size <= 0)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("The recording has no audio"));
    const ByteRange range = ByteRange::parse(request.header("range"), size);
    if (range.kind == ByteRange::Kind::unsatisfiable) {
        Reply reply = Reply::error(416, QStringLiteral("range_not_satisfiable"), QStringLiteral("The range lies past the end"));
        reply.headers = {{"Content-Range", "bytes */" + QByteArray::number(size)}, {"Accept-Ranges", "bytes"}};
        co_return reply;
    }
    Reply reply{.status = range.kind == ByteRange::Kind::partial ? 206 : 200,
                .contentType = recording.contentType.toLatin1(), .body = {}, .headers = {}, .stream = {}};
    reply.headers = {{"Accept-Ranges", "bytes"},
                     {"Content-Length", QByteArray::number(range.length())},
                     {"Cache-Control", "no-cache"}};
    if (range.kind == ByteRange::Kind::partial)
        reply.headers.append({"Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                   + QByteArray::number(range.last) + '/' + QByteArray::number(size)});
    const bool headOnly = request.method == "HEAD";
    // The stream callback is given the socket. For HEAD it only disconnects, after the headers and
    // no body. Otherwise it starts a FileStreamSession over the chosen bytes, and no pointer to
    // the session is kept here.
    reply.stream = [path, range, headOnly](QTcpSocket *socket) {
        if (headOnly)
            socket->disconnectFromHost();
        else
            new FileStreamSession(socket, path, range.first, range.length());
    };
    co_return reply;
}

QCoro::Task<Reply> RecordingsRoutes::signedUrl(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    const Recording recording = co_await ownRecording(user.id, id);
    // The expiry is now plus UrlSigner::lifetimeSeconds. The address points at the audio route,
    // whose check uses the same user, id and expiry.
    const qint64 expires = nowUnix() + UrlSigner::lifetimeSeconds;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("user"), user.id);
    query.addQueryItem(QStringLiteral("expires"), QString::number(expires));
    query.addQueryItem(QStringLiteral("signature"), QString::fromLatin1(m_signer.sign(user.id, recording.id, expires)));
    // FullyEncoded keeps every signature character intact in the address.
    const QString url = m_publicUrl + QStringLiteral("/api/recordings/") + recording.id + QStringLiteral("/audio?")
        + query.toString(QUrl::FullyEncoded);
    co_return Reply::json(QJsonObject{{QStringLiteral("url"), url},
                                      {QStringLiteral("contentType"), recording.contentType},
                                      {QStringLiteral("stream"), false}});
}

QCoro::Task<Reply> RecordingsRoutes::crop(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    const QJsonObject body = json::bodyObject(request);
    // Both values must be finite numbers before the recording is looked up; their range is checked
    // only after probing.
    const double start = requiredSeconds(body, QStringLiteral("startSec"));
    double end = requiredSeconds(body, QStringLiteral("endSec"));
    Recording recording = co_await ownRecording(user.id, id);
    // The handle is held in job until the coroutine returns, on every path including throws.
    // waveform takes the same per-user handle before it computes.
    QCoro::Task<std::shared_ptr<void>> waiting = m_audioJobs.take(user.id);
    const std::shared_ptr<void> job = co_await waiting;
    const QString path = m_files.audioPath(user.id, id);
    const std::optional<AudioTools::Probe> probe = co_await m_tools.probe(path);
    if (!probe)
        throw ApiError(422, QStringLiteral("unreadable_audio"), QStringLiteral("The recording's audio cannot be read"));
    if (start < 0 || end < 0)
        badRange(QStringLiteral("\"startSec\" and \"endSec\" must not be negative"));
    if (start >= end)
        badRange(QStringLiteral("\"startSec\" must be before \"endSec\""));
    // The app measures the length by the clock, which may run a little past the audio.
    const auto startedAt = RecordingTime::parse(recording.startedAt);
    const auto endedAt = RecordingTime::parse(recording.endedAt);
    // The clock length is the difference of the stored start and end times in milliseconds; it is
    // 0 when either fails to parse.
    const double clockLength = startedAt && endedAt ? (endedAt->fieldsMs - startedAt->fieldsMs) / 1000.0 : 0;
    // A start at or past the audio's end is refused, even when the clock runs longer: with 120.0 s
    // of audio, a start of 120.0 is a 400, and so is an end of 123 when the clock gives 121.5.
    if (start >= probe->durationSeconds || end > qMax(probe->durationSeconds, clockLength) + cropToleranceSeconds)
        badRange(QStringLiteral("The range lies past the end of the recording (%1 s)").arg(probe->durationSeconds, 0, 'f', 3));
    end = qMin(end, probe->durationSeconds);

    // The temporary file is placed beside the user's files with a random suffix. It is opened only
    // to create the name, then closed so the cut tool can write to that path.
    QTemporaryFile output(m_files.userDir(user.id) + u'/' + id + QStringLiteral(".crop-XXXXXX"));
    if (!output.open())
        throw ApiError(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the recording"));
    output.close();
    const QString outputPath = output.fileName();
    const bool cut = co_await m_tools.cut(path, outputPath, *probe, start, end);
    std::optional<AudioTools::Probe> result;
    // The output is probed again so that the new end time comes from the real cut length, not from
    // the requested end.
    if (cut)
        result = co_await m_tools.probe(outputPath);
    if (!result)
        throw ApiError(500, QStringLiteral("crop_failed"), QStringLiteral("The recording could not be cut"));
    // The new start is the old start plus the crop offset rounded to milliseconds, so 12.3456 s
    // adds 12346 ms; a start that fails to parse falls back to a default RecordingTime.
    const RecordingTime newStart = (startedAt ? *startedAt : RecordingTime{}).plusMs(std::llround(start * 1000));
    recording.startedAt = newStart.toString();
    recording.endedAt = newStart.plusMs(std::llround(result->durationSeconds * 1000)).toString();
    recording.fileSize = QFileInfo(output.fileName()).size();
    // A new fileVersion makes readPeaks treat any cached waveform as stale.
    recording.fileVersion = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Auto-removal is turned off before the move, so the destructor does not delete the moved
    // file; it is turned back on if the replace fails, so the leftover is removed.
    output.setAutoRemove(false);
    if (!m_files.replaceAudio(output.fileName(), user.id, id)) {
        output.setAutoRemove(true);
        throw ApiError(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the recording"));
    }
    // The database is updated only after the new audio has replaced the old.
    const auto store = [userId = user.id, recording](Database &db) { RecordingStore(db.handle()).updateFile(userId, recording); };
    co_await m_sql.run(store);
    co_return Reply::json(recording.toJson());
}

QCoro::Task<Reply> RecordingsRoutes::waveform(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    // Peaks are cached once at fine resolution and reduced per request by bucketPeaks, so every
    // bucket count (default 2000, bounds 1 and 10000) shares one cache file.
    const int buckets = json::queryInteger(request, QStringLiteral("buckets"), 2000, 1, 10000);
    const Recording recording = co_await ownRecording(user.id, id);
    const QString cachePath = m_files.peaksPath(user.id, id);
    const auto readCache = [cachePath, version = recording.fileVersion] { return readPeaks(cachePath, version); };
    // Reading the cache happens off the event loop; on a miss, the peaks are computed under the
    // per-user audio handle and written back for the next call.
    std::optional<QVector<float>> peaks = co_await offThread(readCache);
    if (!peaks) {
        QCoro::Task<std::shared_ptr<void>> waiting = m_audioJobs.take(user.id);
        const std::shared_ptr<void> job = co_await waiting;
        const QString audioPath = m_files.audioPath(user.id, id);
        peaks = co_await m_tools.peaks(audioPath);
        if (!peaks)
            throw ApiError(422, QStringLiteral("unreadable_audio"), QStringLiteral("The recording's audio cannot be read"));
        // The fine peaks are copied into the lambda, which writes them on another thread.
        const auto writeCache = [cachePath, version = recording.fileVersion, fine = *peaks] {
            writePeaks(cachePath, version, fine);
        };
        co_await offThread(writeCache);
    }
    QJsonArray values;
    for (const double value : bucketPeaks(*peaks, buckets))
        values.append(value);
    co_return Reply::json(QJsonObject{{QStringLiteral("peaks"), values}});
}

} // namespace halcyra::server
