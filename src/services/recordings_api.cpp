/*
 * Wraps the service's recordings endpoints in coroutine calls. Each call works on a path under
 * /api/recordings, with the id as one encoded segment. It sends through ApiBase, or, for an
 * upload, straight through the shared HTTP client, then checks the status and decodes the reply.
 * The JSON bodies for crop and metadata changes are put together by hand. Replies are parsed by
 * helpers outside the coroutines, and audioUrl builds its address locally without sending any
 * request.
 */
#include "recordings_api.h"

#include "radio_api.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "models/ordered_json.h"
#include "platform/network_http_client.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

namespace halcyra {

namespace {
const QString recordingsApiPath = QStringLiteral("/api/recordings");

// Seconds always with a fraction (to the millisecond), so they read as a real number.
QByteArray jsonSeconds(double value)
{
    // A NaN or infinity would not print as a valid JSON number, so it is refused before any
    // request goes out.
    if (!std::isfinite(value))
        throw ArgumentError(QStringLiteral("Not a time in seconds"));
    // Fixed notation with three decimals: 12.5 becomes "12.500" and 30 becomes "30.000".
    return QByteArray::number(value, 'f', 3);
}
// A refused crop says why (a range past the end, start after end): that reason is what the
// listener needs to see, so it travels with the status when the service gives one.
void checkRecordingReply(const HttpResponse &response)
{
    if (response.isSuccess())
        return;
    std::optional<QString> reason;
    try {
        // A body that is not a JSON object ends up in the catch below. A missing or empty message
        // leaves reason unset, so the error carries the status code alone.
        const QJsonObject error = json::parseObject(response.body);
        if (const std::optional<QString> message = json::optionalText(error, u"message"); message && !message->isEmpty())
            reason = message;
    } catch (const AppError &) {
        // Not the service's error form: the status alone.
    }
    throw HttpStatusError(response.statusCode, reason);
}
QueryParameters waveformQuery()
{
    return {{QStringLiteral("buckets"), QStringLiteral("2000")}};
}

// Parsed outside the coroutines: GCC 12 cannot keep u"" literals in a coroutine frame.
QList<double> waveformPeaks(const QByteArray &body)
{
    const QJsonObject object = json::parseObject(body);
    QList<double> peaks;
    const QJsonArray values = json::array(object, u"peaks");
    peaks.reserve(values.size());
    for (const QJsonValue &value : values) {
        // One non-number value fails the whole reply; it is not skipped or read as zero.
        if (!value.isDouble())
            throw FormatError(QStringLiteral("A waveform peak is not a number"));
        peaks.append(value.toDouble());
    }
    return peaks;
}

SignedAudioAddress signedAddress(const QByteArray &body)
{
    const QJsonObject object = json::parseObject(body);
    const std::optional<QString> url = json::optionalText(object, u"url");
    // The url is the only required field; contentType keeps its audio/mpeg default when the reply
    // has none.
    if (!url)
        throw FormatError(QStringLiteral("Signed address without \"url\""));
    SignedAudioAddress address;
    address.url = *url;
    if (const std::optional<QString> type = json::optionalText(object, u"contentType"))
        address.contentType = *type;
    address.stream = json::boolean(object, u"stream");
    return address;
}
} // namespace

// A null client is replaced here, before the private constructor runs, so the base and
// m_uploadClient are given the same instance.
RecordingsApi::RecordingsApi(QString baseAddress, std::shared_ptr<HttpClient> http)
    : RecordingsApi(std::move(baseAddress), http ? http : std::make_shared<NetworkHttpClient>(), true)
{
}

// The unnamed bool only tells this overload apart from the public one; by this point the client is
// never null.
RecordingsApi::RecordingsApi(QString baseAddress, const std::shared_ptr<HttpClient> &http, bool)
    : ApiBase(std::move(baseAddress), http)
    , m_uploadClient(http)
{
}

QString RecordingsApi::recordingPath(const QString &id) const
{
    // One encoded segment: an id from a file or the service must not reach another path.
    return recordingsApiPath + u'/' + RadioApi::pathComponent(id);
}

QCoro::Task<QList<Recording>> RecordingsApi::list(Token token) const
{
    const HttpResponse response = co_await get(uri(recordingsApiPath, {}, token));
    co_return decodeList<Recording>(response, &Recording::fromJson);
}

QCoro::Task<> RecordingsApi::upload(Token token, Recording recording, QString filePath, Progress onProgress) const
{
    // Built by hand for the upload client, so the base's timeout and bearer token have to be
    // copied in here.
    HttpRequest request{.method = "PUT", .url = uri(recordingPath(recording.id), {}, token), .timeout = timeout()};
    // Only the bearer token: the reply body is not read as JSON.
    if (bearerToken())
        setHeader(request.headers, "Authorization", "Bearer " + bearerToken()->toUtf8());
    MultipartFile file{
        .fieldName = "audio",
        .path = filePath,
        .fileName = QFileInfo(filePath).fileName(),
        .contentType = "application/octet-stream",
    };
    Q_UNUSED(onProgress)
    QList<MultipartField> fields{MultipartField{.name = "metadata", .value = recording.toJson()}};
    // A local copy of the shared pointer holds the client in the coroutine frame for as long as
    // the upload is awaited.
    std::shared_ptr<HttpClient> http = m_uploadClient;
    // Built in a named local: a temporary inside the co_await expression is unsafe with GCC 12.
    QCoro::Task<HttpResponse> sending = http->upload(std::move(request), std::move(fields), std::move(file));
    const HttpResponse response = co_await std::move(sending);
    check(response, true);
}

QCoro::Task<> RecordingsApi::remove(Token token, QString id) const
{
    const HttpResponse response = co_await send("DELETE", uri(recordingPath(id), {}, token));
    check(response);
}

QCoro::Task<Recording> RecordingsApi::crop(Token token, QString id, double startSec, double endSec) const
{
    // For startSec 5 and endSec 62.25 the body is {"startSec":5.000,"endSec":62.250}. Both values
    // are checked before anything is sent.
    const QByteArray body = "{\"startSec\":" + jsonSeconds(startSec) + ",\"endSec\":" + jsonSeconds(endSec) + '}';
    const HttpResponse response = co_await send("POST", uri(recordingPath(id) + QStringLiteral("/crop"), {}, token),
                                                QString::fromUtf8(body));
    // Unlike the other calls, crop uses checkRecordingReply, so the service's reason for refusing
    // reaches the listener.
    checkRecordingReply(response);
    co_return Recording::fromJson(json::parseObject(response.body));
}

QCoro::Task<Recording> RecordingsApi::updateMetadata(Token token, QString id, QString trackTitle, QString stationName,
                                                     QString description, QStringList tags) const
{
    // All four fields always go in the body, whether they changed or not.
    const QByteArray body = "{\"trackTitle\":" + jsonString(trackTitle) + ",\"stationName\":" + jsonString(stationName)
            + ",\"description\":" + jsonString(description) + ",\"tags\":" + recordingTagsJson(tags) + '}';
    const HttpResponse response = co_await send("PATCH", uri(recordingPath(id), {}, token), QString::fromUtf8(body));
    check(response);
    co_return Recording::fromJson(json::parseObject(response.body));
}

QCoro::Task<QList<double>> RecordingsApi::waveform(Token token, QString id) const
{
    const QUrl address = uri(recordingPath(id) + QStringLiteral("/waveform"), waveformQuery(), token);
    const HttpResponse response = co_await get(address);
    check(response);
    co_return waveformPeaks(response.body);
}

QCoro::Task<SignedAudioAddress> RecordingsApi::signedAudioUrl(Token token, QString id) const
{
    const HttpResponse response = co_await get(uri(recordingPath(id) + QStringLiteral("/signed-url"), {}, token));
    check(response);
    co_return signedAddress(response.body);
}

QUrl RecordingsApi::audioUrl(const Token &token, const QString &id) const
{
    QUrl address(baseAddress() + recordingPath(id) + QStringLiteral("/audio"));
    // The token is percent-encoded so that a '+', '&' or '=' in it cannot alter the query. With no
    // token, the address has no query at all.
    if (token)
        address.setQuery(QStringLiteral("session=") + QString::fromLatin1(QUrl::toPercentEncoding(*token)));
    return address;
}

} // namespace halcyra
