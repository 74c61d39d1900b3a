#pragma once

#include "quor/src/cache/timed_cache.h"
#include "quor/src/services/arguments.h"

#include "platform/http_client.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <memory>

namespace quor {

class Quor;

// A SOAP proxy for one UPnP service of one device. Commands are POSTed to
// baseUrl + controlUrl; answers are decoded into a map of output arguments.
// Speakers have fixed paths on their fixed port; other renderers name theirs in their
// device description, so those services are built from the full control address.
class Service {
public:
    struct Command {
        halcyra::HttpHeaders headers;
        QString body;
    };

    Service(Quor *device, QString serviceType);
    // A service at a control address read from a device description; device() is null.
    Service(QString serviceType, int version, const QUrl &controlAddress);
    virtual ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    Quor *device() const { return m_device; }
    const QString &serviceType() const { return m_serviceType; }
    int version() const { return m_version; }
    const QString &baseUrl() const { return m_baseUrl; }
    const QString &controlUrl() const { return m_controlUrl; }
    const halcyra::HttpHeaders &additionalHeaders() const { return m_additionalHeaders; }
    const QHash<int, QString> &upnpErrors() const { return m_upnpErrors; }
    TimedCache &cache() { return *m_cache; }

    // Sends one action and yields its output arguments. Failures: halcyra::TimeoutError,
    // halcyra::SocketError, QuorUPnPException, UnknownQuorException, QuorHttpError,
    // halcyra::FormatError (an answer that does not decode).
    QCoro::Task<Response> sendCommand(QString action, Arguments args = {});

    Command buildCommand(const QString &action, const Arguments &args) const;
    static QString wrapArguments(const Arguments &args);
    static Response unwrapArguments(const QString &xml);
    // Decodes a status-500 answer; always throws.
    [[noreturn]] void handleUpnpError(const QString &xml) const;

protected:
    void setControlUrl(QString controlUrl) { m_controlUrl = std::move(controlUrl); }
    void addHeader(const QByteArray &name, const QByteArray &value);

private:
    Quor *m_device;
    QString m_serviceType;
    int m_version = 1;
    QString m_baseUrl;
    QString m_controlUrl;
    std::unique_ptr<TimedCache> m_cache;
    const QHash<int, QString> &m_upnpErrors;
    halcyra::HttpHeaders m_additionalHeaders;
};

} // namespace quor
