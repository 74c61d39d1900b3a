#pragma once

#include "api_base.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace halcyra {

// What the service answers when it starts (or joins) the HLS mirror of a station.
struct HlsStartReply {
    QUrl playlistUrl;   // absolute; a relative answer is resolved against the service address
    QString stationKey;
};

// The service's stream relay and HLS mirror. Every call carries the stream token (the
// account's access token) it is given.
class ProxyApi : public ApiBase {
public:
    using ApiBase::ApiBase;
    // A mirror answers once its first segment exists, which can take a while for a station
    // that is not mirrored yet.
    static constexpr std::chrono::seconds hlsStartTimeLimit{40};

    // The station's stream through the service: "/api/radio/relay?url=…&session=token".
    QUrl relayUrl(const QString &token, const QString &url) const;
    // Starts the mirror; "HTTP code: body" on a refusal, FormatError on a reply without
    // both fields.
    QCoro::Task<HlsStartReply> hlsStart(QString token, QString url) const;
    // Keeps the mirror running; any 2xx will do.
    QCoro::Task<> hlsKeepalive(QString token, QString stationKey) const;
    // A playlist of the same mirror whose newest segment lies backSeconds behind live (for
    // a speaker, which cannot seek in a live playlist itself).
    QUrl hlsPlaylistBehind(const QString &stationKey, int backSeconds) const;

private:
    static HttpHeaders bearer(const QString &token);
};

} // namespace halcyra
