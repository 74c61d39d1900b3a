/*
 * Sends UPnP AV control actions to one renderer through three Service objects, built from the
 * description's AVTransport, RenderingControl and ConnectionManager entries at each service's
 * control URL and version. Each action builds its Arguments before awaiting sendCommand and then
 * reads named values from the Response. Errors from sendCommand pass through unchanged. The sink
 * protocol list is the only state kept between calls: it is fetched on first use and reused
 * afterwards.
 */
#include "media_renderer.h"

#include "quor/src/core/quor.h"
#include "quor/src/services/service.h"

#include "core/errors.h"

#include <algorithm>

namespace quor {

namespace {

// The Service gets the short service name, the version parsed from the service type and the
// already checked control URL.
std::unique_ptr<Service> serviceAt(const RendererService &service, const QString &name)
{
    return std::make_unique<Service>(name, service.version, service.controlUrl);
}

// The Channel argument that both GetVolume and SetVolume send.
Argument masterChannel()
{
    return {QStringLiteral("Channel"), QStringLiteral("Master")};
}

} // namespace

// Argument lists are built before each co_await: GCC 12 cannot keep a braced list alive
// across a suspension point.

MediaRenderer::MediaRenderer(RendererDescription description)
    : m_description(std::move(description))
    , m_avTransport(serviceAt(m_description.avTransport, QStringLiteral("AVTransport")))
    , m_renderingControl(serviceAt(m_description.renderingControl, QStringLiteral("RenderingControl")))
    , m_connectionManager(serviceAt(m_description.connectionManager, QStringLiteral("ConnectionManager")))
{
}

MediaRenderer::~MediaRenderer() = default;

QCoro::Task<QList<ProtocolInfo>> MediaRenderer::sinkProtocols()
{
    // co_return of a member would move it out (QCoro 0.8 moves any non-const lvalue): copy it.
    if (m_sinkProtocols) {
        const QList<ProtocolInfo> kept = *m_sinkProtocols;
        co_return kept;
    }
    // The list is kept only after a successful answer, so a failed request is tried again on the
    // next call.
    const Response response = co_await m_connectionManager->sendCommand(QStringLiteral("GetProtocolInfo"));
    // The parser leaves out malformed entries, so the kept list can be shorter than the renderer's
    // text.
    const QList<ProtocolInfo> sink = parseProtocolInfoList(response.value(QStringLiteral("Sink")));
    m_sinkProtocols = sink;
    co_return sink;
}

QCoro::Task<> MediaRenderer::setTransportUri(QString uri, QString metadata)
{
    const Arguments args{instanceId(), {QStringLiteral("CurrentURI"), uri},
                         {QStringLiteral("CurrentURIMetaData"), metadata}};
    co_await m_avTransport->sendCommand(QStringLiteral("SetAVTransportURI"), args);
}

QCoro::Task<> MediaRenderer::play()
{
    // A Speed of "1" asks for normal playback.
    const Arguments args{instanceId(), {QStringLiteral("Speed"), QStringLiteral("1")}};
    co_await m_avTransport->sendCommand(QStringLiteral("Play"), args);
}

QCoro::Task<> MediaRenderer::pause()
{
    const Arguments args{instanceId()};
    co_await m_avTransport->sendCommand(QStringLiteral("Pause"), args);
}

QCoro::Task<> MediaRenderer::stop()
{
    const Arguments args{instanceId()};
    co_await m_avTransport->sendCommand(QStringLiteral("Stop"), args);
}

QCoro::Task<> MediaRenderer::seek(QString relTime)
{
    // Checked before anything is sent, so a malformed target costs no request.
    if (!Quor::isValidSeekTimestamp(relTime))
        throw halcyra::ArgumentError(QStringLiteral("invalid timestamp, use HH:MM:SS format"));
    const Arguments args{instanceId(), {QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
                         {QStringLiteral("Target"), relTime}};
    co_await m_avTransport->sendCommand(QStringLiteral("Seek"), args);
}

QCoro::Task<RendererPosition> MediaRenderer::positionInfo()
{
    const Arguments args{instanceId()};
    const Response response = co_await m_avTransport->sendCommand(QStringLiteral("GetPositionInfo"), args);
    // The values are returned as text just as the renderer gave them, with no parsing or
    // validation here.
    co_return RendererPosition{.trackUri = response.value(QStringLiteral("TrackURI")),
                               .relTime = response.value(QStringLiteral("RelTime")),
                               .trackDuration = response.value(QStringLiteral("TrackDuration"))};
}

QCoro::Task<RendererTransportState> MediaRenderer::transportInfo()
{
    const Arguments args{instanceId()};
    const Response response = co_await m_avTransport->sendCommand(QStringLiteral("GetTransportInfo"), args);
    co_return RendererTransportState{.state = response.value(QStringLiteral("CurrentTransportState")),
                                     .status = response.value(QStringLiteral("CurrentTransportStatus"))};
}

QCoro::Task<int> MediaRenderer::volume()
{
    const Arguments args{instanceId(), masterChannel()};
    const Response response = co_await m_renderingControl->sendCommand(QStringLiteral("GetVolume"), args);
    bool isNumber = false;
    // A value that is not a whole number throws FormatError instead of silently becoming 0.
    const int volume = response.value(QStringLiteral("CurrentVolume")).trimmed().toInt(&isNumber);
    if (!isNumber)
        throw halcyra::FormatError(QStringLiteral("GetVolume answered no CurrentVolume number"));
    co_return volume;
}

QCoro::Task<> MediaRenderer::setVolume(int volume)
{
    // For example, 150 is sent as 100 and -5 as 0.
    const Arguments args{instanceId(), masterChannel(),
                         {QStringLiteral("DesiredVolume"), qint64(std::clamp(volume, 0, 100))}};
    co_await m_renderingControl->sendCommand(QStringLiteral("SetVolume"), args);
}

} // namespace quor
