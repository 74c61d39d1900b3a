/*
 * Forwards each fixed text and small rule of PodcastScreenRules to podcastTexts and the free
 * functions in podcast_rules.h. The QML singleton adds no logic of its own, so the screen's
 * wording and decisions stay in one place.
 */
#include "podcast_screen_rules.h"

#include "podcast_rules.h"

namespace halcyra {

QString PodcastScreenRules::title() { return podcastTexts::title(); }
QString PodcastScreenRules::searchHint() { return podcastTexts::searchHint(); }
QString PodcastScreenRules::addByUrl() { return podcastTexts::addByUrl(); }
QString PodcastScreenRules::importOpml() { return podcastTexts::importOpml(); }
QString PodcastScreenRules::exportOpml() { return podcastTexts::exportOpml(); }
QString PodcastScreenRules::subscribedHeader() { return podcastTexts::subscribedHeader(); }
QString PodcastScreenRules::browseHeader() { return podcastTexts::browseHeader(); }
QString PodcastScreenRules::inCatalogHeader() { return podcastTexts::inCatalogHeader(); }
QString PodcastScreenRules::discoverHeader() { return podcastTexts::discoverHeader(); }
QString PodcastScreenRules::addTooltip() { return podcastTexts::addTooltip(); }
QString PodcastScreenRules::addDialogTitle() { return podcastTexts::addDialogTitle(); }
QString PodcastScreenRules::addDialogHint() { return podcastTexts::addDialogHint(); }
QString PodcastScreenRules::episodesSection() { return podcastTexts::episodesSection(); }

// The call is qualified with halcyra:: so it reaches the free function rather than calling this
// member of the same name again.
QString PodcastScreenRules::showSubtitle(const QString &author, int episodeCount) const
{
    return halcyra::showSubtitle(author, episodeCount);
}

bool PodcastScreenRules::artShowsPlaceholder(const QString &address, bool loadFailed) const
{
    // The placeholder shows when the address is empty or the image failed to load; the free
    // function decides which.
    return halcyra::artShowsPlaceholder(address, loadFailed);
}

} // namespace halcyra
