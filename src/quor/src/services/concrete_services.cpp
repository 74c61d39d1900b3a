/*
 * Constructs each speaker service by passing its UPnP service type to Service, which sets the base
 * URL from the device's IP address and the configured port and sets the control path
 * "/<type>/Control". Four services replace that path with one under /MediaRenderer or
 * /MediaServer; the others keep it.
 */
#include "concrete_services.h"

namespace quor {

AVTransport::AVTransport(Quor *device)
    : Service(device, QStringLiteral("AVTransport"))
{
    setControlUrl(QStringLiteral("/MediaRenderer/AVTransport/Control"));
}

RenderingControl::RenderingControl(Quor *device)
    : Service(device, QStringLiteral("RenderingControl"))
{
    setControlUrl(QStringLiteral("/MediaRenderer/RenderingControl/Control"));
}

GroupRenderingControl::GroupRenderingControl(Quor *device)
    : Service(device, QStringLiteral("GroupRenderingControl"))
{
    setControlUrl(QStringLiteral("/MediaRenderer/GroupRenderingControl/Control"));
}

ContentDirectory::ContentDirectory(Quor *device)
    : Service(device, QStringLiteral("ContentDirectory"))
{
    setControlUrl(QStringLiteral("/MediaServer/ContentDirectory/Control"));
    // Stored among the additional headers, which buildCommand adds to every command this service
    // sends.
    addHeader("USER-AGENT", "Sonos/83.1-61210");
}

DeviceProperties::DeviceProperties(Quor *device)
    : Service(device, QStringLiteral("DeviceProperties"))
{
}

ZoneGroupTopology::ZoneGroupTopology(Quor *device)
    : Service(device, QStringLiteral("ZoneGroupTopology"))
{
}

AlarmClock::AlarmClock(Quor *device)
    : Service(device, QStringLiteral("AlarmClock"))
{
}

SystemProperties::SystemProperties(Quor *device)
    : Service(device, QStringLiteral("SystemProperties"))
{
}

MusicServices::MusicServices(Quor *device)
    : Service(device, QStringLiteral("MusicServices"))
{
}

AudioIn::AudioIn(Quor *device)
    : Service(device, QStringLiteral("AudioIn"))
{
}

} // namespace quor
