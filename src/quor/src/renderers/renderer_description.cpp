/*
 * Judges a parsed DeviceTree and turns it into a RendererDescription, checking every address it
 * names. parseRendererDescription reads the tree and resolves URLBase. It then returns either a
 * short record for a Sonos device, or the first MediaRenderer device's identity, its three
 * required services and an icon. Each address goes through deviceAddress, which resolves it and
 * keeps it to http on the description's own literal host. On a loopback host or one of
 * thisComputer's addresses, it also refuses other ports. A missing device, service or acceptable
 * address throws halcyra::FormatError; an unusable icon is only dropped.
 */
#include "renderer_description.h"
#include "description_reader.h"

#include "core/errors.h"


#include <algorithm>
#include <optional>

namespace quor {

namespace {

using detail::DescribedDevice;
using detail::DescribedService;

// The type prefixes end in ':' so any version number after them matches.
const QString mediaRendererType = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:");
const QString zonePlayerType = QStringLiteral("urn:schemas-upnp-org:device:ZonePlayer:");
const QString serviceTypePrefix = QStringLiteral("urn:schemas-upnp-org:service:");
// Icons are shown in a list row; a bigger one only costs memory.
constexpr int largestUsefulIconWidth = 256;

[[noreturn]] void refuseDevice(const QString &why)
{
    throw halcyra::FormatError(why);
}

// Only a literal IP counts: a host name gives a null QHostAddress and therefore no address.
std::optional<QHostAddress> literalAddress(const QUrl &url)
{
    const QHostAddress address(url.host());
    if (address.isNull())
        return std::nullopt;
    return address;
}

// The first match in document order, so the root device wins if it is a MediaRenderer; otherwise
// the first embedded one.
const DescribedDevice *findRenderer(const QList<DescribedDevice> &devices)
{
    for (const DescribedDevice &device : devices) {
        if (device.deviceType.startsWith(mediaRendererType))
            return &device;
    }
    return nullptr;
}

// The first service whose type has the prefix is used and later ones are never examined. For
// example, "urn:schemas-upnp-org:service:AVTransport:2" gives version 2, while a missing or
// non-numeric version throws.
RendererService service(const DescribedDevice &device, const QString &name, const QUrl &location, const QUrl &base,
                        const QList<QHostAddress> &thisComputer)
{
    const QString prefix = serviceTypePrefix + name + u':';
    for (const DescribedService &described : device.services) {
        if (!described.serviceType.startsWith(prefix))
            continue;
        bool isNumber = false;
        const int version = described.serviceType.mid(prefix.size()).toInt(&isNumber);
        if (!isNumber || version < 1)
            refuseDevice(QStringLiteral("the %1 service type %2 has no version").arg(name, described.serviceType));
        if (described.controlUrl.isEmpty())
            refuseDevice(QStringLiteral("the %1 service has no control address").arg(name));
        // The control address is required and checked; the event address below is checked only
        // when the description names one.
        RendererService result{.serviceType = described.serviceType, .version = version};
        result.controlUrl = deviceAddress(location, base, described.controlUrl,
                                          QStringLiteral("the %1 control address").arg(name), thisComputer);
        if (!described.eventUrl.isEmpty())
            result.eventUrl = deviceAddress(location, base, described.eventUrl,
                                            QStringLiteral("the %1 event address").arg(name), thisComputer);
        return result;
    }
    // Reached only when no service of the device has the requested type.
    refuseDevice(QStringLiteral("the renderer has no %1 service").arg(name));
}

// PNG outweighs any width, and widths above 256 count as 0. For example, a 48-pixel PNG ranks
// 100048, a 120-pixel JPEG 120, and a 512-pixel PNG only 100000.
int iconRank(const detail::DescribedIcon &icon)
{
    const bool png = icon.mimeType.compare(QStringLiteral("image/png"), Qt::CaseInsensitive) == 0;
    const int width = icon.width > largestUsefulIconWidth ? 0 : icon.width;
    return (png ? 100000 : 0) + width;
}

// The best icon on the device's own host; an icon elsewhere is dropped, not a reason to refuse.
QUrl chooseIcon(const DescribedDevice &device, const QUrl &location, const QUrl &base,
                const QList<QHostAddress> &thisComputer)
{
    QUrl best;
    // Starting below zero lets any icon with an address win, even one of rank 0.
    int bestRank = -1;
    for (const auto &icon : device.icons) {
        // Ties keep the earlier icon, and an icon with no address is passed over.
        if (icon.url.isEmpty() || iconRank(icon) <= bestRank)
            continue;
        // best and bestRank change only when the address passes the checks; a failing icon is
        // skipped and the search goes on.
        try {
            best = deviceAddress(location, base, icon.url, QStringLiteral("the icon address"), thisComputer);
            bestRank = iconRank(icon);
        } catch (const halcyra::FormatError &) {
        }
    }
    return best;
}

} // namespace

QUrl deviceAddress(const QUrl &location, const QUrl &base, const QString &reference, const QString &what,
                   const QList<QHostAddress> &thisComputer)
{
    // StrictMode makes a malformed reference invalid instead of repaired; an absolute reference
    // ignores base when resolved.
    const QUrl url = base.resolved(QUrl(reference, QUrl::StrictMode));
    // Any scheme other than http, https included, is refused.
    if (!url.isValid() || url.scheme() != u"http" || url.host().isEmpty())
        refuseDevice(what + QStringLiteral(" is not an http address: ") + reference);
    if (!url.userInfo().isEmpty())
        refuseDevice(what + QStringLiteral(" carries user information: ") + reference);
    const auto deviceHost = literalAddress(location);
    const auto host = literalAddress(url);
    // A host name would need a look-up that could answer anything: only the device's own address counts.
    if (!deviceHost || !host || !deviceHost->isEqual(*host, QHostAddress::TolerantConversion))
        refuseDevice(what + QStringLiteral(" points at another host: ") + url.toString(QUrl::RemoveQuery));
    if (url.port(80) != location.port(80)) {
        if (host->isLoopback())
            refuseDevice(what + QStringLiteral(" points at a loopback port outside the device: ") + url.toString(QUrl::RemoveQuery));
        const bool local = std::any_of(thisComputer.cbegin(), thisComputer.cend(), [&](const QHostAddress &own) {
            return own.isEqual(*host, QHostAddress::TolerantConversion);
        });
        if (local)
            refuseDevice(what + QStringLiteral(" points at a port of this computer outside the device: ") + url.toString(QUrl::RemoveQuery));
    }
    return url;
}

RendererDescription parseRendererDescription(const QByteArray &xml, const QUrl &location,
                                             const QList<QHostAddress> &thisComputer)
{
    const detail::DeviceTree tree = detail::readDeviceTree(xml);
    if (tree.devices.isEmpty())
        refuseDevice(QStringLiteral("the description holds no device"));
    // URLBase must pass the same checks, resolved against location; without one, relative
    // addresses resolve against location itself.
    const QUrl base = tree.urlBase.isEmpty()
        ? location
        : deviceAddress(location, location, tree.urlBase, QStringLiteral("the base address"), thisComputer);

    RendererDescription description;
    description.location = location;
    const DescribedDevice &root = tree.devices.first();
    // Sonos is recognised either by the root's device type or by a manufacturer starting with
    // "Sonos" in any case.
    description.isSonos = root.deviceType.startsWith(zonePlayerType)
        || root.manufacturer.startsWith(QStringLiteral("Sonos"), Qt::CaseInsensitive);
    if (description.isSonos) {
        // Speakers are driven through their own zone topology; only what tells them apart is read.
        description.udn = root.udn;
        description.friendlyName = root.friendlyName;
        description.manufacturer = root.manufacturer;
        return description;
    }

    const DescribedDevice *renderer = findRenderer(tree.devices);
    if (!renderer)
        refuseDevice(QStringLiteral("no MediaRenderer device in the description"));
    // The UDN comes from the renderer device, falling back to the root's; one of them must be
    // non-empty.
    description.udn = renderer->udn.isEmpty() ? root.udn : renderer->udn;
    if (description.udn.isEmpty())
        refuseDevice(QStringLiteral("the renderer has no UDN"));
    // The name falls back from the renderer's to the root's and finally to the location's host.
    description.friendlyName = !renderer->friendlyName.isEmpty() ? renderer->friendlyName
        : !root.friendlyName.isEmpty()                          ? root.friendlyName
                                                                : location.host();
    description.manufacturer = renderer->manufacturer;
    description.modelName = renderer->modelName;
    // All three services are required; the first one missing or malformed throws and ends the
    // parse.
    description.avTransport = service(*renderer, QStringLiteral("AVTransport"), location, base, thisComputer);
    description.renderingControl = service(*renderer, QStringLiteral("RenderingControl"), location, base, thisComputer);
    description.connectionManager = service(*renderer, QStringLiteral("ConnectionManager"), location, base, thisComputer);
    description.iconUrl = chooseIcon(*renderer, location, base, thisComputer);
    // The root's icons are tried only when the renderer is an embedded device with no usable icon
    // of its own.
    if (description.iconUrl.isEmpty() && renderer != &root)
        description.iconUrl = chooseIcon(root, location, base, thisComputer);
    return description;
}

} // namespace quor
