/*
 * Holds the library settings in one function-local Settings object, read and written through
 * QuorSettings' static accessors. The HTTP client is created lazily, and only that lazily created
 * client is dropped by the shutdown routine.
 */
#include "quor_settings.h"

#include "platform/network_http_client.h"

#include <QCoreApplication>

namespace quor {

namespace {

constexpr std::chrono::seconds defaultRequestTimeout{20};

struct Settings {
    std::optional<double> requestTimeout;
    quint16 port = 1400;
    std::shared_ptr<halcyra::HttpClient> client;
    bool clientIsDefault = false;
};

Settings &settings()
{
    static Settings instance;
    return instance;
}

void releaseDefaultClient()
{
    // The default client owns a QNetworkAccessManager, which must go before the application.
    if (settings().clientIsDefault) {
        settings().client.reset();
        settings().clientIsDefault = false;
    }
}

} // namespace

std::optional<double> QuorSettings::requestTimeout()
{
    return settings().requestTimeout;
}

void QuorSettings::setRequestTimeout(std::optional<double> seconds)
{
    settings().requestTimeout = seconds;
}

std::chrono::seconds QuorSettings::effectiveRequestTimeout()
{
    const auto &configured = settings().requestTimeout;
    if (!configured)
        return defaultRequestTimeout;
    // Clamped to 0...1e9 before truncation so the conversion to qint64 cannot overflow; 2.7 gives
    // 2 seconds and -5 gives 0.
    return std::chrono::seconds(qint64(std::max(0.0, std::min(*configured, 1e9))));
}

quint16 QuorSettings::port()
{
    return settings().port;
}

void QuorSettings::setPort(quint16 port)
{
    settings().port = port;
}

std::shared_ptr<halcyra::HttpClient> QuorSettings::httpClient()
{
    auto &current = settings();
    if (!current.client) {
        current.client = std::make_shared<halcyra::NetworkHttpClient>();
        current.clientIsDefault = true;
        // The post routine is registered once per process, even when a default client is created
        // again after being replaced.
        static const bool registered = [] {
            qAddPostRoutine(releaseDefaultClient);
            return true;
        }();
        Q_UNUSED(registered);
    }
    return current.client;
}

void QuorSettings::setHttpClient(std::shared_ptr<halcyra::HttpClient> client)
{
    // Clearing the flag keeps the shutdown routine from resetting a client supplied here.
    settings().client = std::move(client);
    settings().clientIsDefault = false;
}

} // namespace quor
