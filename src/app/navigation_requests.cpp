/*
 * Gives QML one shared request object from the registry and turns route names into screen
 * addresses for the frame's navigator to push.
 */
#include "navigation_requests.h"

#include "routes.h"

#include <QQmlEngine>

namespace halcyra {

const Provider<NavigationRequests> navigationRequestsProvider{
    .name = QStringLiteral("navigationRequests"),
    .create = [](Ref &) { return std::make_shared<NavigationRequests>(nullptr); },
};

NavigationRequests *NavigationRequests::create(QQmlEngine *, QJSEngine *)
{
    auto *requests = Registry::instance()->read(navigationRequestsProvider).get();
    // The registry owns the object, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(requests, QQmlEngine::CppOwnership);
    return requests;
}

bool NavigationRequests::open(const QString &route, const QVariantMap &properties)
{
    const QUrl screen = Routes().screenFor(route);
    if (screen.isEmpty())
        return false;
    Q_EMIT screenRequested(screen, properties);
    return true;
}

} // namespace halcyra
