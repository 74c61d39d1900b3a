#include "network_http_client.h"
#include "network_reply_helpers.h"

#include "core/errors.h"
#include "core/scheduler.h"
#include "platform/network_http_stream.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QPointer>

#include <limits>

#include <qcoronetworkreply.h>
#include "core/await_signal.h"

namespace halcyra {

namespace {

// Aborts the reply when the time limit passes or the body grows past its limit, and
// remembers which of the two it was.
struct TimeLimit {
    std::shared_ptr<bool> expired = std::make_shared<bool>(false);
    std::shared_ptr<bool> oversized = std::make_shared<bool>(false);
    qint64 maxBodyBytes = 0;
    TimerHandle timer;

    void arm(QNetworkReply *reply, const HttpRequest &request)
    {
        maxBodyBytes = request.maxBodyBytes;
        QPointer<QNetworkReply> guarded(reply);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [guarded, flag = oversized, max = request.maxBodyBytes](qint64 received, qint64 total) {
                             if ((received > max || total > max) && !*flag && guarded) {
                                 *flag = true;
                                 guarded->abort();
                             }
                         });
        if (!request.timeout)
            return;
        timer = Scheduler::current().singleShot(*request.timeout, [guarded, flag = expired] {
            *flag = true;
            if (guarded)
                guarded->abort();
        });
    }
};

HttpResponse readResponse(QNetworkReply &reply, const TimeLimit &limit, const QString &description)
{
    if (*limit.expired)
        throw TimeoutError(QStringLiteral("No reply within the time limit: ") + description);
    if (*limit.oversized)
        throw FormatError(QStringLiteral("Reply larger than %1 bytes: ").arg(limit.maxBodyBytes) + description);
    detail::throwIfTransportFailed(reply);
    HttpResponse response;
    response.statusCode = detail::replyStatus(reply);
    response.reasonPhrase = detail::replyReason(reply);
    response.headers = detail::replyHeaders(reply);
    response.body = reply.readAll();
    detail::throwIfBodyIncomplete(reply, response.body.size());
    return response;
}

QCoro::Task<HttpResponse> finish(detail::ReplyPtr reply, TimeLimit limit, QString description)
{
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        response = readResponse(*reply, limit, description);
    } catch (...) {
        failure = std::current_exception();
    }
    // Released here, on every path: QCoro destroys this frame only after the caller has
    // resumed, and the caller may drop the last reference to the manager that owns the reply.
    reply.reset();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*response);
}

} // namespace

NetworkHttpClient::NetworkHttpClient()
    : m_manager(std::make_shared<QNetworkAccessManager>())
{
    // Every reply is owned by the request that made it (ReplyPtr) and deleted on every path,
    // including time-outs and a client destroyed mid-request.
    m_manager->setAutoDeleteReplies(false);
}

NetworkHttpClient::~NetworkHttpClient() = default;

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    // Held until the reply inside finish() is released, even if this client goes first.
    std::shared_ptr<QNetworkAccessManager> manager = m_manager;
    const auto networkRequest = detail::toNetworkRequest(request);
    // HEAD goes through head(): as a custom verb Qt would wait for the announced body.
    detail::ReplyPtr reply(request.method == "HEAD" ? m_manager->head(networkRequest)
                               : request.body.isEmpty() && request.method == "GET"
                               ? m_manager->get(networkRequest)
                               : m_manager->sendCustomRequest(networkRequest, request.method, request.body));
    TimeLimit limit;
    limit.arm(reply.get(), request);
    co_return co_await finish(std::move(reply), std::move(limit), detail::describeRequest(request));
}

QCoro::Task<HttpResponse> NetworkHttpClient::upload(HttpRequest request, QList<MultipartField> fields,
                                                    MultipartFile file)
{
    std::shared_ptr<QNetworkAccessManager> manager = m_manager;
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &field : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + field.name + '"'));
        part.setBody(field.value);
        multipart->append(part);
    }
    auto *source = new QFile(file.path, multipart);
    if (!source->open(QIODevice::ReadOnly)) {
        // The file belongs to the multipart object: its reason is read before both go.
        const QString reason = source->errorString();
        delete multipart;
        throw AppError(QStringLiteral("Cannot read ") + file.path + QStringLiteral(": ") + reason);
    }
    QHttpPart filePart;
    QByteArray safeName = file.fileName.toUtf8();
    safeName.replace('"', "'").replace('\r', ' ').replace('\n', ' ');
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + file.fieldName + "\"; filename=\"" + safeName + '"'));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
    filePart.setBodyDevice(source);
    multipart->append(filePart);

    auto networkRequest = detail::toNetworkRequest(request);
    // The multipart object sets its own Content-Type with the boundary.
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    detail::ReplyPtr reply(m_manager->sendCustomRequest(networkRequest, request.method, multipart));
    multipart->setParent(reply.get());
    TimeLimit limit;
    limit.arm(reply.get(), request);
    co_return co_await finish(std::move(reply), std::move(limit), detail::describeRequest(request));
}

QCoro::Task<std::unique_ptr<HttpStream>> NetworkHttpClient::openStream(HttpRequest request)
{
    std::shared_ptr<QNetworkAccessManager> manager = m_manager;
    const auto networkRequest = detail::toNetworkRequest(request);
    detail::ReplyPtr reply(m_manager->sendCustomRequest(networkRequest, request.method, request.body));
    // Let the sender feel back-pressure instead of buffering a live stream without bound.
    reply->setReadBufferSize(512 * 1024);
    // A live stream has no end, so its size is not limited; the time limit covers the head.
    HttpRequest headLimits = request;
    headLimits.maxBodyBytes = std::numeric_limits<qint64>::max();
    TimeLimit limit;
    limit.arm(reply.get(), headLimits);
    detail::ReplyProgress progress(reply.get());
    const auto headPending = [&] {
        const int status = detail::replyStatus(*reply);
        return !reply->isFinished()
            && (status == 0 || (request.followRedirects && status >= 300 && status <= 399));
    };
    while (headPending())
        co_await nextSignal(&progress, &detail::ReplyProgress::progressed);
    limit.timer.cancel();
    if (*limit.expired)
        throw TimeoutError(QStringLiteral("No reply within the time limit: ") + detail::describeRequest(request));
    if (reply->isFinished())
        detail::throwIfTransportFailed(*reply);
    co_return std::make_unique<NetworkHttpStream>(std::move(reply), std::move(manager));
}

} // namespace halcyra
