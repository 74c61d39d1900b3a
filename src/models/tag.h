#pragma once

#include "station_count.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// A directory tag with the number of stations that carry it.
struct RadioTag {
    Q_GADGET
    QML_VALUE_TYPE(radioTag)
    QML_UNCREATABLE("Tags come from the service.")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int stationCount MEMBER stationCount CONSTANT)

public:
    QString name;
    int stationCount = 0;

    // "stationcount" may be a number or numeric text; anything else reads as 0.
    static RadioTag fromJson(const QJsonObject &json) { return namedCountFromJson<RadioTag>(json); }

    bool operator==(const RadioTag &) const = default;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::RadioTag)
