#include "routes.h"

#include <QVariantMap>

#include <algorithm>

namespace halcyra {

namespace {
struct Route {
    QString name;
    QString screen;
    QString label; // as the home screen lists it; empty for routes it does not list
};

// The frame's named routes, in the order the home screen offers them.
const QList<Route> &routeTable()
{
    static const QList<Route> table{
        {QStringLiteral("/podcasts"), QStringLiteral("podcasts/PodcastsScreen"), QStringLiteral("Podcasts")},
        {QStringLiteral("/recordings"), QStringLiteral("RecordingsScreen"), QStringLiteral("Recordings")},
        {QStringLiteral("/settings"), QStringLiteral("SettingsScreen"), QStringLiteral("Settings")},
        {QStringLiteral("/about"), QStringLiteral("AboutScreen"), QStringLiteral("About")},
        {QStringLiteral("/history"), QStringLiteral("history/HistoryScreen"), QString()}, // opened from the drawer
        {QStringLiteral("/alarm"), QStringLiteral("AlarmScreen"), QString()}, // opened from the settings screen
        {QStringLiteral("/feedback"), QStringLiteral("FeedbackScreen"), QString()}, // opened from the about screen
        {QStringLiteral("/now-playing"), QStringLiteral("now_playing/NowPlayingScreen"), QString()}, // opened from the player bar
        {QStringLiteral("/podcast"), QStringLiteral("podcasts/PodcastDetailScreen"), QString()}, // a show, from the podcast lists
        {QStringLiteral("/episode"), QStringLiteral("podcasts/EpisodeNowPlayingScreen"), QString()}, // opened from the player bar
        {QStringLiteral("/station"), QStringLiteral("stations/StationDetailScreen"), QString()}, // opened from a station tile
        {QStringLiteral("/station/edit"), QStringLiteral("stations/StationEditScreen"), QString()}, // the add button, or a station's Edit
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
    QStringList names;
    for (const Route &route : routeTable())
        names.append(route.name);
    names.sort();
    return names;
}

QVariantList Routes::sections() const
{
    QVariantList sections;
    for (const Route &route : routeTable())
        if (!route.label.isEmpty())
            sections.append(QVariantMap{{QStringLiteral("label"), route.label}, {QStringLiteral("route"), route.name}});
    return sections;
}

QUrl Routes::screenFor(const QString &route) const
{
    const auto &table = routeTable();
    const auto it = std::find_if(table.cbegin(), table.cend(), [&](const Route &r) { return r.name == route; });
    return it == table.cend() ? QUrl() : screenUrl(it->screen);
}

} // namespace halcyra
