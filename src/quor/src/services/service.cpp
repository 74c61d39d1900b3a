/*
 * Sends one SOAP action of a service and turns the answer into output arguments or an exception.
 * sendCommand first checks the service's timed cache for this action and these arguments. On a
 * miss it builds the envelope, logs it at the fine level with secrets redacted, and POSTs it to
 * baseUrl + controlUrl through the shared HTTP client, using the settings' timeout. A 200 answer
 * is decoded and cached, a 500 answer becomes a UPnP exception, and any other status becomes
 * QuorHttpError. The two constructors differ only in how the addresses are found.
 */
#include "service.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/services/upnp_errors.h"
#include "quor/src/utils/prettify.h"

#include "core/errors.h"
#include "core/logging.h"

#include <QUrl>

namespace quor {

Service::Service(Quor *device, QString serviceType)
    : m_device(device)
    , m_serviceType(std::move(serviceType))
    , m_baseUrl(QStringLiteral("http://") + device->ipAddress() + u':' + QString::number(QuorSettings::port()))
    , m_controlUrl(u'/' + m_serviceType + QStringLiteral("/Control"))
    , m_cache(Cache::create())
    , m_upnpErrors(upnpErrorTable())
{
}

Service::Service(QString serviceType, int version, const QUrl &controlAddress)
    : m_device(nullptr)
    , m_serviceType(std::move(serviceType))
    , m_version(version)
    , m_baseUrl(controlAddress.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString())
    , m_controlUrl(controlAddress.path(QUrl::FullyEncoded)
                   + (controlAddress.hasQuery() ? u'?' + controlAddress.query(QUrl::FullyEncoded) : QString()))
    , m_cache(Cache::create())
    , m_upnpErrors(upnpErrorTable())
{
}

Service::~Service() = default;

void Service::addHeader(const QByteArray &name, const QByteArray &value)
{
    halcyra::setHeader(m_additionalHeaders, name, value);
}

QCoro::Task<Response> Service::sendCommand(QString action, Arguments args)
{
    // When the cache holds an answer for this action name together with these arguments, it is
    // returned without any request.
    const QList<ArgumentValue> cacheArgs{action};
    if (auto cached = m_cache->get(cacheArgs, args))
        co_return *cached;

    const Command command = buildCommand(action, args);
    // The body is prettified only when fine logging is on, so the cost is not paid otherwise.
    if (halcyra::isFineEnabled(lcQuorServices())) {
        qCDebug(lcQuorServices).noquote() << halcyra::redactSecrets(
            QStringLiteral("Sending command: ") + action + QStringLiteral(" with args: ") + argumentsDebugText(args));
        qCDebug(lcQuorServices).noquote() << halcyra::redactSecrets(QStringLiteral("Body: ") + prettify(command.body));
    }

    const QString address = m_baseUrl + m_controlUrl;
    halcyra::HttpRequest request{
        .method = "POST",
        .url = QUrl(address),
        .headers = command.headers,
        .body = command.body.toUtf8(),
        .timeout = std::chrono::duration_cast<std::chrono::milliseconds>(QuorSettings::effectiveRequestTimeout()),
    };
    // Keeps the client alive for this request even if the library's client is replaced meanwhile.
    const auto client = QuorSettings::httpClient();
    try {
        const halcyra::HttpResponse reply = co_await client->send(std::move(request));
        const QString text = QString::fromUtf8(reply.body);
        if (halcyra::isFineEnabled(lcQuorServices())) {
            qCDebug(lcQuorServices).noquote() << halcyra::redactSecrets(
                QStringLiteral("Received: ") + QString::number(reply.statusCode) + QStringLiteral(" - ") + text);
        }
        // Only successful answers are cached; failures are asked again next time.
        if (reply.statusCode == 200) {
            Response response = unwrapArguments(text);
            m_cache->put(response, cacheArgs, args);
            co_return response;
        }
        // handleUpnpError always throws, so the QuorHttpError below is reached only for statuses
        // other than 200 and 500.
        if (reply.statusCode == 500)
            handleUpnpError(text);
        throw QuorHttpError(reply.statusCode, QString::fromLatin1(reply.reasonPhrase), QUrl(address));
    } catch (const std::exception &error) {
        qCWarning(lcQuorServices).noquote() << halcyra::redactSecrets(
            QStringLiteral("Error sending command ") + action + QStringLiteral(": ") + halcyra::errorText(error));
        throw;
    }
}

} // namespace quor
