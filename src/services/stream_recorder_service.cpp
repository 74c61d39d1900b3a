/*
 * Runs one recorder's connection. start opens an HTTP stream asking for ICY titles and checks the
 * status. It sets up framing when the station gives a metadata interval, creates the folder and
 * the first file, then hands the stream to readBody, which runs detached and passes each chunk to
 * takeChunk. Every way out goes through stopNow, which acts only on its first call: the station
 * ending the stream, a read or connect error, a write failure, stop and destruction. QPointer
 * guards let each coroutine notice after a suspension that the recorder was destroyed meanwhile.
 */
#include "stream_recorder_service.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

namespace halcyra {

// Info and above are logged by default; the debug lines here appear only when the category is
// enabled.
Q_LOGGING_CATEGORY(lcRecorder, "halcyra.recording.recorder", QtInfoMsg)

namespace {
using namespace std::chrono_literals;

// Only the reply head is limited: a station that never answers must not hold a recording
// (or a headless run) forever; the body of a live stream has no end.
constexpr auto recorderHeadTimeLimit = 15s;

QString mimePartOf(const QByteArray &contentType)
{
    // Keeps what comes before any parameters: "audio/mpeg; charset=x" gives "audio/mpeg", and a
    // missing header gives an empty string.
    return QString::fromLatin1(contentType.split(';').constFirst().trimmed());
}
} // namespace

StreamRecorderService::StreamRecorderService(std::shared_ptr<HttpClient> http, StreamRecorderSettings settings,
                                             StreamRecorderCallbacks callbacks, RecordingSinkOpener openSink,
                                             QObject *parent)
    : QObject(parent)
    , m_http(std::move(http))
    , m_settings(std::move(settings))
    , m_callbacks(std::move(callbacks))
    , m_openSink(std::move(openSink))
{
}

StreamRecorderService::~StreamRecorderService()
{
    // With an empty notice, the last file is still closed and reported, but onStoppedByItself is
    // not called.
    stopNow({});
}

Recording recordingOf(const RecordedFile &file, const StreamRecorderSettings &settings)
{
    // Each call creates a fresh id, so two calls for the same file give two separate records.
    return Recording{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                     .filePath = file.path,
                     .stationName = settings.stationName,
                     .stationuuid = settings.stationUuid,
                     .trackTitle = file.title,
                     .description = {},
                     .tags = {},
                     .codec = settings.codec,
                     .streamContentType = file.streamContentType,
                     .bitrate = settings.bitrate,
                     .startedAt = file.startedAt,
                     .endedAt = file.endedAt,
                     .fileSize = file.byteCount};
}

QString StreamRecorderService::reasonOf(const std::exception_ptr &error)
{
    // Rethrowing is the only way to learn the exception's type: an AppError gives its own message,
    // anything else the generic errorText.
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (...) {
        return errorText(error);
    }
}

QString StreamRecorderService::streamEndedNotice()
{
    return QStringLiteral("Recording stopped: the station ended the stream");
}

QString StreamRecorderService::streamLostNotice()
{
    return QStringLiteral("Recording stopped: the connection to the station was lost");
}

QString StreamRecorderService::connectFailedNotice(const QString &why)
{
    return QStringLiteral("Recording could not start: ") + why;
}

QString StreamRecorderService::writeFailedNotice(const QString &fileName, const QString &why)
{
    return QStringLiteral("Recording stopped: ") + fileName + QStringLiteral(" could not be written (") + why
        + QStringLiteral("); what was recorded until then is kept");
}

QCoro::Task<> StreamRecorderService::start(QUrl url)
{
    // The coroutine may resume after the recorder has been destroyed; self is null then, and no
    // member is touched.
    QPointer<StreamRecorderService> self(this);
    m_stopped = false;
    std::unique_ptr<HttpStream> stream;
    try {
        // Icy-MetaData: 1 asks the station to interleave titles with the audio; the timeout covers
        // only the reply head.
        HttpRequest request{.method = "GET", .url = url, .headers = {{"Icy-MetaData", "1"}}, .body = {},
                            .timeout = recorderHeadTimeLimit, .followRedirects = true};
        stream = co_await m_http->openStream(std::move(request));
        // A stop during the connect has already run stopNow, so the new stream only needs to be
        // aborted.
        if (!self || m_stopped) {
            stream->abort();
            co_return;
        }
        // An error page is not audio.
        if (stream->statusCode() < 200 || stream->statusCode() > 299)
            throw HttpStatusError(stream->statusCode());
        m_contentType = mimePartOf(stream->header("Content-Type"));
        const QByteArray metaint = stream->header("icy-metaint");
        // Without icy-metaint the stream carries no titles and m_framing stays empty, so takeChunk
        // writes every byte to a single file.
        if (metaint.isEmpty())
            qCDebug(lcRecorder) << "StreamRecorder: no ICY metadata, recording single file";
        else
            m_framing.emplace(parseIcyMetaint(metaint));
        if (!QDir().mkpath(m_settings.outputDir))
            throw StateError(QStringLiteral("Cannot create the folder ") + m_settings.outputDir);
        // The first file is titled "stream" until a metadata block names the track.
        openNewFile(QStringLiteral("stream"));
    } catch (...) {
        if (stream)
            stream->abort();
        // The stream is aborted even if the recorder is gone. Otherwise stopNow closes whatever
        // file exists and posts the connect-failed notice.
        if (!self)
            co_return;
        const auto error = std::current_exception();
        // Both the log line and the listener's notice pass through redactSecrets.
        qCDebug(lcRecorder).noquote() << redactSecrets(QStringLiteral("StreamRecorder: connect error: ") + errorText(error));
        stopNow(connectFailedNotice(redactSecrets(reasonOf(error))));
        co_return;
    }
    // This pointer lets stopNow abort the stream while readBody owns it. readBody clears it
    // wherever the stream ends, so stopNow never aborts a stream that has finished.
    m_stream = stream.get();
    // Detached, so start returns as soon as listening has begun; errors inside readBody are caught
    // there.
    startDetached(readBody(std::move(stream)), QStringLiteral("StreamRecorder: "), lcRecorder());
}

QCoro::Task<> StreamRecorderService::readBody(std::unique_ptr<HttpStream> stream)
{
    QPointer<StreamRecorderService> self(this);
    try {
        while (!m_stopped) {
            std::optional<QByteArray> chunk = co_await stream->read();
            // Checked after every read, because stop may have run, or the recorder been destroyed,
            // while the read was waiting.
            if (!self || m_stopped)
                co_return;
            // An empty optional means the station closed the stream; m_stream is cleared first so
            // stopNow does not abort a stream that has already ended.
            if (!chunk) {
                m_stream = nullptr;
                stopNow(streamEndedNotice());
                co_return;
            }
            takeChunk(*chunk);
        }
    } catch (...) {
        // An error after stop or destruction is dropped; only a recorder that is still running
        // reports a lost connection.
        if (!self || m_stopped)
            co_return;
        qCDebug(lcRecorder).noquote() << redactSecrets(QStringLiteral("StreamRecorder: stream error: ")
                                                       + errorText(std::current_exception()));
        m_stream = nullptr;
        stopNow(streamLostNotice());
    }
}

QCoro::Task<> StreamRecorderService::stop()
{
    // Nothing is awaited, so the task completes at once.
    stopNow({});
    co_return;
}

void StreamRecorderService::stopNow(const QString &notice)
{
    // The exchange turns every later call into a no-op, including the destructor's after the
    // recorder stopped by itself.
    if (std::exchange(m_stopped, true))
        return;
    // Bytes that a failed file refused cannot go anywhere else.
    if (m_writeFailure.isEmpty())
        flushBuffer();
    // clear rather than resize(0): the buffer is not used again, so its memory is released too.
    m_pending.clear();
    closeAndReport(std::exchange(m_file, {}));
    if (HttpStream *stream = std::exchange(m_stream, nullptr))
        stream->abort();
    // An empty notice means stop() or the destructor asked; only a self-stop reaches
    // onStoppedByItself, and only once because of the check above.
    if (notice.isEmpty() || !m_callbacks.onStoppedByItself)
        return;
    // After the chunk in hand: the receiver may well drop this recorder.
    QMetaObject::invokeMethod(
        this, [this, notice] { m_callbacks.onStoppedByItself(notice); }, Qt::QueuedConnection);
}

} // namespace halcyra
