#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The frame's named routes and the screens they show.
class Routes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl home READ home CONSTANT)
    Q_PROPERTY(QStringList names READ names CONSTANT)
    // The sections the home screen links to: [{label, route}], in order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
public:
    using QObject::QObject;

    QUrl home() const;
    QStringList names() const;
    QVariantList sections() const;
    // The screen of a named route; an empty address for a name that is not a route.
    Q_INVOKABLE QUrl screenFor(const QString &route) const;
};

} // namespace halcyra
