#pragma once

#include "station_count.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// A country of the directory with the number of its stations.
struct RadioCountry {
    Q_GADGET
    QML_VALUE_TYPE(radioCountry)
    QML_UNCREATABLE("Countries come from the service.")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int stationCount MEMBER stationCount CONSTANT)

public:
    QString name;
    int stationCount = 0;

    // "stationcount" may be a number or numeric text; anything else reads as 0.
    static RadioCountry fromJson(const QJsonObject &json) { return namedCountFromJson<RadioCountry>(json); }

    bool operator==(const RadioCountry &) const = default;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::RadioCountry)
