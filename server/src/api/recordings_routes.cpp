/*
 * Serves the signed-in user's recordings: addTo binds each HTTP method and path to a member
 * handler, and each handler first resolves the caller through m_auth and then checks the path id.
 * Database work runs as lambdas on m_sql, and file work goes through m_files under the data root.
 * An upload is split into metadata and audio off the event thread. Its audio file is then moved
 * into place and the row stored, and the file is taken back out if a new recording's row cannot be
 * written.
 */
#include "api/recordings_routes.h"

#include "http/json_input.h"
#include "recordings/recording_upload.h"
#include "recordings/multipart_reader.h"
#include "storage/recording_store.h"
#include "util/off_thread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>

namespace halcyra::server {

namespace {

QByteArray contentTypeOf(const UploadParts &parts, const Recording &recording)
{
    // The order of preference is the type read from the first audio bytes, then the metadata's
    // stream type if it is an audio one, and otherwise a generic binary type. For example, with
    // nothing sniffed and streamContentType "text/html", the result is application/octet-stream.
    const QByteArray sniffed = sniffAudioType(parts.audioHead);
    if (!sniffed.isEmpty())
        return sniffed;
    if (recording.streamContentType.startsWith(u"audio/"))
        return recording.streamContentType.toLatin1();
    return "application/octet-stream";
}

// Keys the editor sends; a key left out keeps its value.
void applyDescription(const QJsonObject &body, Recording &r)
{
    // Each text field is given its own limit argument; a key that is present replaces the field
    // even when optionalString yields an empty value.
    if (body.contains(QStringLiteral("trackTitle")))
        r.trackTitle = json::optionalString(body, QStringLiteral("trackTitle"), 2000);
    if (body.contains(QStringLiteral("stationName")))
        r.stationName = json::optionalString(body, QStringLiteral("stationName"), 2000);
    if (body.contains(QStringLiteral("description")))
        r.description = json::optionalString(body, QStringLiteral("description"), 10000);
    if (body.contains(QStringLiteral("tags"))) {
        // Only the tags are taken from the parsed object, so the recording's own id and startedAt
        // go in alongside them and nothing else of the recording can change here.
        QJsonObject metadata{{QStringLiteral("id"), r.id}, {QStringLiteral("startedAt"), r.startedAt},
                             {QStringLiteral("tags"), body.value(QStringLiteral("tags"))}};
        r.tags = Recording::fromMetadata(metadata).tags; // the same checks as an upload's
    }
}

} // namespace

// m_files is built from m_settings.root, which relies on m_settings being declared, and so
// initialised, before m_files.
RecordingsRoutes::RecordingsRoutes(Authenticator &auth, SqlPool &sql, RecordingsSettings settings, UrlSigner signer)
    : m_auth(auth)
    , m_sql(sql)
    , m_settings(std::move(settings))
    , m_files(m_settings.root)
    , m_signer(std::move(signer))
    , m_audioJobs(qMax(1, QThread::idealThreadCount()), 1)
{
}

void RecordingsRoutes::addTo(Router &router)
{
    // Wraps a pointer to member in a router handler bound to this object, with the router's
    // default body limit, in-memory body and no head check unless a route says otherwise.
    const auto route = [this, &router](const QByteArray &method, const QString &path, auto member,
                                       qsizetype maxBody = Router::defaultMaxBodyBytes,
                                       BodyStorage storage = BodyStorage::memory, HeadCheck checkHead = {}) {
        router.add(method, path, [this, member](const ApiRequest &r) { return (this->*member)(r); }, maxBody, storage,
                   std::move(checkHead));
    };
    route("GET", QStringLiteral("/api/recordings"), &RecordingsRoutes::list);
    route("GET", QStringLiteral("/api/recordings/{id}"), &RecordingsRoutes::get);
    // Upload bodies get their own size limit and are written to a file, and m_auth.checkUploadHead
    // is handed the request head.
    route("PUT", QStringLiteral("/api/recordings/{id}"), &RecordingsRoutes::upload, m_settings.maxUploadBytes,
          BodyStorage::file, [this](ApiRequest head) { return m_auth.checkUploadHead(std::move(head)); });
    route("PATCH", QStringLiteral("/api/recordings/{id}"), &RecordingsRoutes::describe);
    route("DELETE", QStringLiteral("/api/recordings/{id}"), &RecordingsRoutes::remove);
    route("GET", QStringLiteral("/api/recordings/{id}/audio"), &RecordingsRoutes::audio);
    // HEAD shares the GET handler for the audio.
    route("HEAD", QStringLiteral("/api/recordings/{id}/audio"), &RecordingsRoutes::audio);
    route("GET", QStringLiteral("/api/recordings/{id}/signed-url"), &RecordingsRoutes::signedUrl);
    route("POST", QStringLiteral("/api/recordings/{id}/crop"), &RecordingsRoutes::crop);
    route("GET", QStringLiteral("/api/recordings/{id}/waveform"), &RecordingsRoutes::waveform);
}

// The ids are taken by value and copied into the lambda because the coroutine suspends and the
// work runs on the SQL pool.
QCoro::Task<Recording> RecordingsRoutes::ownRecording(QString userId, QString id)
{
    const auto work = [userId, id](Database &db) { return RecordingStore(db.handle()).find(userId, id); };
    const std::optional<Recording> found = co_await m_sql.run(work);
    if (!found)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such recording"));
    co_return *found;
}

QCoro::Task<Reply> RecordingsRoutes::list(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const auto work = [id = user.id](Database &db) { return RecordingStore(db.handle()).list(id); };
    const QList<Recording> recordings = co_await m_sql.run(work);
    QJsonArray array;
    for (const Recording &recording : recordings)
        array.append(recording.toJson());
    co_return Reply::json(array);
}

QCoro::Task<Reply> RecordingsRoutes::get(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    // The id is checked before any database work, so a malformed id fails without a query.
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    const Recording recording = co_await ownRecording(user.id, id);
    co_return Reply::json(recording.toJson());
}

QCoro::Task<Reply> RecordingsRoutes::upload(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    // The content type is checked before the body is looked at: no multipart boundary gives 415,
    // and a missing body file gives 400.
    const QByteArray boundary = multipartBoundary(request.header("content-type"));
    if (boundary.isEmpty())
        throw ApiError(415, QStringLiteral("unsupported_media_type"), QStringLiteral("Expected multipart/form-data"));
    if (!request.bodyFile)
        throw ApiError(400, QStringLiteral("invalid_multipart"), QStringLiteral("The upload has no body"));
    // The user's folder must exist before splitting, because splitUpload writes the audio part
    // into it.
    if (!m_files.ensureUserDir(user.id))
        throw ApiError(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the recording"));

    const auto split = [body = request.bodyFile, boundary, dir = m_files.userDir(user.id), id] {
        return std::make_shared<UploadParts>(splitUpload(*body, boundary, dir, id));
    };
    // Splitting reads the whole body file, so it runs off the event thread.
    const std::shared_ptr<UploadParts> parts = co_await offThread(split);
    if (parts->metadata.isEmpty())
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("The \"metadata\" part is required"));
    if (!parts->audio || parts->audioBytes == 0)
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("The \"audio\" part is required and not empty"));
    QJsonParseError parseError{};
    const QJsonDocument metadata = QJsonDocument::fromJson(parts->metadata, &parseError);
    if (parseError.error != QJsonParseError::NoError || !metadata.isObject())
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"metadata\" must be a JSON object"));
    Recording recording = Recording::fromMetadata(metadata.object());
    // The ids are compared without regard to case and the path's spelling is then kept, so
    // metadata "ABC" at /api/recordings/abc is stored as "abc".
    if (recording.id.compare(id, Qt::CaseInsensitive) != 0)
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"id\" differs from the address"));
    recording.id = id;
    recording.fileSize = parts->audioBytes;
    recording.contentType = QString::fromLatin1(contentTypeOf(*parts, recording));
    // Each upload gets a new version value, including a replacement of an existing recording.
    recording.fileVersion = QUuid::createUuid().toString(QUuid::WithoutBraces);

    const auto existing = [userId = user.id, id](Database &db) { return RecordingStore(db.handle()).find(userId, id); };
    const bool existed = (co_await m_sql.run(existing)).has_value();
    const auto usage = [userId = user.id, id](Database &db) { return RecordingStore(db.handle()).bytesUsed(userId, id); };
    const qint64 others = co_await m_sql.run(usage);
    // The quota sums the usage the store reports for this user and id with the new audio. For
    // example, 9.9 GiB reported plus a 200 MiB upload passes the 10 GiB default and gives 413.
    if (others + parts->audioBytes > m_settings.maxUserBytes)
        throw ApiError(413, QStringLiteral("quota_exceeded"),
                       QStringLiteral("Recordings may take %1 bytes per account; with this one yours would take %2 bytes")
                           .arg(m_settings.maxUserBytes)
                           .arg(others + parts->audioBytes));
    // Auto-removal is switched off so the temporary audio stays on disk while replaceAudio takes
    // it by path; if that fails it is switched back on so the temporary file is deleted with the
    // parts.
    parts->audio->setAutoRemove(false);
    if (!m_files.replaceAudio(parts->audio->fileName(), user.id, id)) {
        parts->audio->setAutoRemove(true);
        throw ApiError(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the recording"));
    }
    try {
        const auto store = [userId = user.id, recording](Database &db) { return RecordingStore(db.handle()).put(userId, recording); };
        co_await m_sql.run(store);
    } catch (...) {
        if (!existed)
            m_files.remove(user.id, id);
        throw;
    }
    // The reply is 201 for a new recording and 200 for a replacement.
    co_return Reply::json(recording.toJson(), existed ? 200 : 201);
}

QCoro::Task<Reply> RecordingsRoutes::describe(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    // The body is parsed before the lookup, so a malformed body fails without touching the
    // database.
    const QJsonObject body = json::bodyObject(request);
    Recording recording = co_await ownRecording(user.id, id);
    applyDescription(body, recording);
    const auto work = [userId = user.id, recording](Database &db) {
        return RecordingStore(db.handle()).describe(userId, recording.id, recording.trackTitle, recording.stationName,
                                                    recording.description, recording.tags);
    };
    // The stored row is looked up again at write time, so a recording removed since the read also
    // gives 404.
    const std::optional<Recording> stored = co_await m_sql.run(work);
    if (!stored)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such recording"));
    co_return Reply::json(stored->toJson());
}

QCoro::Task<Reply> RecordingsRoutes::remove(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString id = checkedRecordingId(request.param(QStringLiteral("id")));
    const auto work = [userId = user.id, id](Database &db) { return RecordingStore(db.handle()).remove(userId, id); };
    // The row is deleted first, and the files are removed only when a row was actually deleted.
    if (!co_await m_sql.run(work))
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such recording"));
    m_files.remove(user.id, id);
    co_return Reply::noContent();
}

} // namespace halcyra::server
