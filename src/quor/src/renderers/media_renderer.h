#pragma once

#include "quor/src/renderers/cast_format.h"
#include "quor/src/renderers/renderer_description.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quor {

class Service;

// AVTransport's answer to GetPositionInfo, as the position poll reads it.
struct RendererPosition {
    QString trackUri;
    QString relTime;       // "0:01:05"; "NOT_IMPLEMENTED" on renderers that cannot tell
    QString trackDuration; // "0:00:00" for live streams
};

// AVTransport's answer to GetTransportInfo.
struct RendererTransportState {
    QString state;  // "PLAYING", "PAUSED_PLAYBACK", "STOPPED", "TRANSITIONING", "NO_MEDIA_PRESENT"
    QString status; // "OK" or "ERROR_OCCURRED"
};

// Controls one UPnP AV MediaRenderer at the addresses of its description. Faults come as
// QuorUPnPException (the fault's text), undecodable failures as UnknownQuorException, other
// statuses as QuorHttpError, and transport failures as halcyra::TimeoutError / SocketError.
class MediaRenderer {
public:
    explicit MediaRenderer(RendererDescription description);
    ~MediaRenderer();
    MediaRenderer(const MediaRenderer &) = delete;
    MediaRenderer &operator=(const MediaRenderer &) = delete;

    const RendererDescription &description() const { return m_description; }

    // ConnectionManager.GetProtocolInfo's sink list, asked once and then kept.
    QCoro::Task<QList<ProtocolInfo>> sinkProtocols();

    // SetAVTransportURI with the DIDL-Lite metadata text.
    QCoro::Task<> setTransportUri(QString uri, QString metadata);
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    // REL_TIME seek to "H:MM:SS"; a malformed target throws halcyra::ArgumentError unsent.
    QCoro::Task<> seek(QString relTime);
    QCoro::Task<RendererPosition> positionInfo();
    QCoro::Task<RendererTransportState> transportInfo();

    QCoro::Task<int> volume();
    // Clamped to 0...100.
    QCoro::Task<> setVolume(int volume);

private:
    RendererDescription m_description;
    std::unique_ptr<Service> m_avTransport;
    std::unique_ptr<Service> m_renderingControl;
    std::unique_ptr<Service> m_connectionManager;
    std::optional<QList<ProtocolInfo>> m_sinkProtocols;
};

} // namespace quor
