#pragma once

#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

namespace halcyra {
class HttpClient;
}

namespace quor {

// Library-wide settings. Set them before the first speaker device is created: a device
// reads the port once, when its services are built.
class QuorSettings {
public:
    // Seconds a command may take; unset means the 20-second default.
    static std::optional<double> requestTimeout();
    static void setRequestTimeout(std::optional<double> seconds);
    // The limit actually applied to one request (fractional seconds are dropped).
    static std::chrono::seconds effectiveRequestTimeout();

    // Speakers listen on 1400; a different port lets a simulator run as a normal user.
    static quint16 port();
    static void setPort(quint16 port);

    // The HTTP client for every speaker request; by default one NetworkHttpClient,
    // created on first use and released when the application object goes away. Callers keep
    // the pointer for the length of one request, so replacing the client never cuts one short.
    static std::shared_ptr<halcyra::HttpClient> httpClient();
    static void setHttpClient(std::shared_ptr<halcyra::HttpClient> client);
};

} // namespace quor
