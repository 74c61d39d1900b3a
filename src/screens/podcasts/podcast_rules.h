#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halcyra {

// The podcast screens' texts and decisions, on plain values so that they read as tables.

// A show row's second line: the author and "12 episodes", joined by " • ", either alone, or
// empty when neither is there.
QString showSubtitle(const QString &author, int episodeCount);

// "2024-03-07" (the date as published, in its own offset); empty without a date.
QString episodeDateText(const std::optional<QDateTime> &publishedAt);
// An episode row's second line: its date and duration label, joined by " • ".
QString episodeSubtitle(const std::optional<QDateTime> &publishedAt, const std::optional<QString> &durationLabel);

// The leading symbol of an episode row.
enum class EpisodeMark { play, completed, nowPlaying };
EpisodeMark episodeMark(bool isInPlayer, bool completed);
QString episodeMarkSymbol(EpisodeMark mark);
// The thin bar under an episode: only part-heard episodes, past the first per cent.
bool showsEpisodeProgress(bool completed, std::optional<double> fraction);

// The search field's text as the search asks for it.
QString searchTextOf(const QString &fieldText);
// Only web feeds can be added by address; the scheme's letters may be in any case.
bool isFeedAddress(const QString &text);
// "Imported 12 podcast(s), 2 failed" from the service's answer to an OPML import.
QString opmlImportResultText(const QJsonObject &answer);

// Which discovery results are shown: those whose feed the catalogue results loaded so far do
// not already hold, in discovery order (indices into discovered).
QList<int> discoveryRowsToShow(const QStringList &discoveredFeeds, const QStringList &catalogueFeeds);

// The section under the catalogue results while searching.
struct DiscoverySection {
    bool visible = false;       // only after the catalogue's last page
    bool showHeader = false;    // "Discover", above rows that remain
    bool showProgress = false;  // nothing to show yet and discovery still runs
    bool operator==(const DiscoverySection &) const = default;
};
DiscoverySection discoverySection(bool catalogueComplete, int rowsShown, bool discoveryRunning);

// The "Subscribed" part before the catalogue: signed in and at least one subscription loaded.
bool showsSubscribedSection(bool signedIn, bool subscriptionsLoaded, int subscriptionCount);

// The artwork's placeholder stands in when there is no address or the image failed.
bool artShowsPlaceholder(const QString &address, bool loadFailed);

// The episode player's artwork: the episode's image, else the show's, else none.
QString episodeArtworkAddress(const QString &episodeImage, const std::optional<QString> &showImage);

namespace podcastTexts {
inline QString title() { return QStringLiteral("Podcasts"); }
inline QString searchHint() { return QStringLiteral("Search podcasts..."); }
inline QString addByUrl() { return QStringLiteral("Add by URL"); }
inline QString importOpml() { return QStringLiteral("Import OPML"); }
inline QString exportOpml() { return QStringLiteral("Export OPML"); }
inline QString subscribedHeader() { return QStringLiteral("Subscribed"); }
inline QString browseHeader() { return QStringLiteral("Browse"); }
inline QString inCatalogHeader() { return QStringLiteral("In catalog"); }
inline QString discoverHeader() { return QStringLiteral("Discover"); }
inline QString emptyLibrary() { return QStringLiteral("No podcasts yet \u2014 add one with +"); }
inline QString noMatches() { return QStringLiteral("No matches"); }
inline QString noEpisodes() { return QStringLiteral("No episodes"); }
inline QString episodesSection() { return QStringLiteral("Episodes"); }
inline QString addTooltip() { return QStringLiteral("Add"); }
inline QString signInToAdd() { return QStringLiteral("Sign in to add podcasts"); }
inline QString signInToImport() { return QStringLiteral("Sign in to import podcasts"); }
inline QString adding() { return QStringLiteral("Adding podcast\u2026"); }
inline QString couldNotAddPodcast() { return QStringLiteral("Could not add that podcast"); }
inline QString couldNotAddFeed() { return QStringLiteral("Could not add that feed"); }
inline QString invalidAddress() { return QStringLiteral("Enter a valid http(s) URL"); }
inline QString importing() { return QStringLiteral("Importing\u2026 this can take a minute"); }
inline QString importFailed() { return QStringLiteral("Import failed"); }
inline QString addDialogTitle() { return QStringLiteral("Add podcast by URL"); }
inline QString addDialogHint() { return QStringLiteral("https://example.com/feed.xml"); }
inline QString subscribed() { return QStringLiteral("Subscribed"); }
inline QString subscribe() { return QStringLiteral("Subscribe"); }
inline QString previousEpisode() { return QStringLiteral("Previous episode"); }
inline QString nextEpisode() { return QStringLiteral("Next episode"); }
} // namespace podcastTexts

} // namespace halcyra
