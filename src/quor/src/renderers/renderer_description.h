#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

namespace quor {

// Where one UPnP service of a renderer is controlled and observed.
struct RendererService {
    QString serviceType; // "urn:schemas-upnp-org:service:AVTransport:1"
    int version = 1;
    QUrl controlUrl;
    QUrl eventUrl; // empty when the description names none

    friend bool operator==(const RendererService &, const RendererService &) = default;
};

// What a UPnP AV MediaRenderer says about itself in its device description.
struct RendererDescription {
    QUrl location; // the description's own address, as announced
    QString udn;   // "uuid:…"; one renderer, one entry
    QString friendlyName;
    QString manufacturer;
    QString modelName;
    QUrl iconUrl; // empty when it has none (or none on its own host)
    bool isSonos = false;
    RendererService avTransport;
    RendererService renderingControl;
    RendererService connectionManager;

    friend bool operator==(const RendererDescription &, const RendererDescription &) = default;
};

// Reads a device description fetched from location. Every address in it is resolved against
// URLBase or location and must stay on location's host; a device on loopback or on one of
// thisComputer's own addresses must also keep to its own port. A description must not turn
// this computer into a messenger to other hosts or to its own local services.
// Throws halcyra::FormatError saying why it was refused: malformed XML, a DOCTYPE, no
// MediaRenderer device, a missing service, an address off the device.
RendererDescription parseRendererDescription(const QByteArray &xml, const QUrl &location,
                                             const QList<QHostAddress> &thisComputer = {});

// The address a description names for something, resolved and checked as above; throws
// halcyra::FormatError naming what (e.g. "the AVTransport control address").
QUrl deviceAddress(const QUrl &location, const QUrl &base, const QString &reference, const QString &what,
                   const QList<QHostAddress> &thisComputer = {});

} // namespace quor
