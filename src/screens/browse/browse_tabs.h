#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The directory browser's tabs, in order: [{label, kind, source}], kind "stations" for a
// whole station list and "entries" for a list of countries or tags that lead to stations.
class BrowseTabs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
public:
    using QObject::QObject;
    QVariantList tabs() const;
};

} // namespace halcyra
