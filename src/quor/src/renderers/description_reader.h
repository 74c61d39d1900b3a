#pragma once

// The device tree of a UPnP device description as plain values, before any judgement.

#include <QByteArray>
#include <QList>
#include <QString>

namespace quor::detail {

struct DescribedIcon {
    QString mimeType;
    int width = 0;
    QString url;
};

struct DescribedService {
    QString serviceType;
    QString controlUrl;
    QString eventUrl;
};

struct DescribedDevice {
    QString deviceType;
    QString friendlyName;
    QString manufacturer;
    QString modelName;
    QString udn;
    QList<DescribedIcon> icons;
    QList<DescribedService> services;
};

struct DeviceTree {
    QString urlBase;
    QList<DescribedDevice> devices; // the root device first, then embedded ones in document order
};

// Reads the elements of the UPnP device namespace with a streaming reader and fixed limits
// (depth, element count, text length, devices). A DOCTYPE or an entity reference is refused:
// descriptions never need one, and entity tricks are how XML readers are made to blow up.
// Throws halcyra::FormatError.
DeviceTree readDeviceTree(const QByteArray &xml);

} // namespace quor::detail
