#pragma once

#include "core/scheduler.h"
#include "services/proxy_api.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halcyra {

// Keeps the service's mirror of the station being played alive: the service stops a mirror
// that nobody has kept alive for a few minutes. The first keep-alive goes out one interval
// after the start; failures are ignored (a mirror that vanishes is the stall watch's).
class HlsKeepalive {
public:
    static constexpr std::chrono::seconds interval{60};
    using ApiSource = std::function<std::shared_ptr<ProxyApi>()>;
    // The account's access token as it is at the moment of the tick.
    using TokenSource = std::function<std::optional<QString>()>;

    HlsKeepalive(ApiSource api, TokenSource token);

    void start(QString stationKey);
    // Forgets the key; no keep-alive goes out afterwards.
    void stop();
    const std::optional<QString> &stationKey() const { return m_stationKey; }

private:
    void tick();

    ApiSource m_api;
    TokenSource m_token;
    std::optional<QString> m_stationKey;
    TimerHandle m_timer;
};

} // namespace halcyra
