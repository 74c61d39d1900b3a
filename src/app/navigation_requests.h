#pragma once

#include "core/registry.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

// Where views ask for a screen to be opened. The frame's navigator listens and pushes the
// screen; a view needs no window of its own to ask, and tests read the requests here.
class NavigationRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // No default constructor: QML gets the registry's instance through create().
    explicit NavigationRequests(QObject *parent) : QObject(parent) { }
    static NavigationRequests *create(QQmlEngine *, QJSEngine *);

    // Opens the screen of a named route with these properties; an unknown name asks nothing.
    Q_INVOKABLE bool open(const QString &route, const QVariantMap &properties = {});

Q_SIGNALS:
    // The frame pushes this screen (an address under qrc:/Halcyra) with the properties.
    void screenRequested(const QUrl &screen, const QVariantMap &properties);
};

extern const Provider<NavigationRequests> navigationRequestsProvider;

} // namespace halcyra
