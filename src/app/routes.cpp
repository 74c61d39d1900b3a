#include "routes.h"

#include <QHash>

namespace halcyra {

namespace {
const QHash<QString, QString> &routeTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("/about"), QStringLiteral("AboutScreen")},
        {QStringLiteral("/feedback"), QStringLiteral("FeedbackScreen")},
        {QStringLiteral("/podcasts"), QStringLiteral("PodcastsScreen")},
        {QStringLiteral("/recordings"), QStringLiteral("RecordingsScreen")},
        {QStringLiteral("/settings"), QStringLiteral("SettingsScreen")},
    };
    return table;
}

QUrl screenUrl(const QString &screen)
{
    return QUrl(QStringLiteral("qrc:/Halcyra/screens/") + screen + QStringLiteral(".qml"));
}
} // namespace

QUrl Routes::home() const
{
    return screenUrl(QStringLiteral("HomeScreen"));
}

QStringList Routes::names() const
{
    QStringList names = routeTable().keys();
    names.sort();
    return names;
}

QUrl Routes::screenFor(const QString &route) const
{
    const auto it = routeTable().constFind(route);
    return it == routeTable().cend() ? QUrl() : screenUrl(*it);
}

} // namespace halcyra
