/*
 * Drives the podcasts screen. The registry supplies the library, the sign-in state, notices and
 * navigation, while QML sets the catalogue model. Library updates, catalogue pages, discovery
 * progress and search changes all lead to refreshSections, which rebuilds the subscribed and
 * discovery lists and emits sectionsChanged. Field text is debounced in setFieldText and applied
 * later, and toggling search creates or drops the PodcastDiscovery. Adding a feed runs as a
 * detached coroutine that holds QPointers to the controller and the registry, because either may
 * be gone when it resumes.
 */
#include "podcasts_controller.h"

#include "podcast_library.h"

#include "app/navigation_requests.h"
#include "app/notice_controller.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "widgets/paged_list_model.h"

namespace halcyra {

PodcastsController::PodcastsController(QObject *parent)
    : QObject(parent)
{
    // Binds to the shared registry at once; setRegistry can rebind later.
    setRegistry(Registry::instance());
}

PodcastsController::~PodcastsController() = default;

void PodcastsController::setRegistry(Registry *registry)
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Discovery belongs to the old registry, so it is dropped; toggleSearch builds a new one when
    // search is entered.
    m_discovery.reset();
    m_registry = registry;
    if (m_registry) {
        watchLibrary(*m_registry, this, [this] { refreshSections(); });
        // Closing the screen leaves no search behind for the next visit.
        setPodcastSearchText(*m_registry, QString());
    }
    // This runs even without a registry, so the sections empty out instead of keeping the old
    // registry's rows.
    refreshSections();
}

void PodcastsController::setCatalogue(PagedListModel *catalogue)
{
    // Setting the same model again is skipped, so connections are not doubled and catalogueChanged
    // fires only on a real change.
    if (catalogue == m_catalogue)
        return;
    if (m_catalogue)
        disconnect(m_catalogue, nullptr, this, nullptr);
    m_catalogue = catalogue;
    if (m_catalogue) {
        // A new page (rows inserted), a reset or a state change can each change which discovery
        // rows duplicate the catalogue, and whether the catalogue is complete.
        connect(m_catalogue, &PagedListModel::listStateChanged, this, &PodcastsController::refreshSections);
        connect(m_catalogue, &QAbstractItemModel::modelReset, this, &PodcastsController::refreshSections);
        connect(m_catalogue, &QAbstractItemModel::rowsInserted, this, &PodcastsController::refreshSections);
    }
    refreshSections();
    Q_EMIT catalogueChanged();
}

QString PodcastsController::listKey() const
{
    // Outside search the key is empty, so the catalogue lists browse results; in search it is the
    // last applied, normalised text, not the live field text.
    return m_searchMode ? searchTextOf(m_appliedText) : QString();
}

QString PodcastsController::emptyText() const
{
    return m_searchMode ? podcastTexts::noMatches() : podcastTexts::emptyLibrary();
}

bool PodcastsController::signedIn() const
{
    return m_registry && isSignedIn(*m_registry);
}

QString PodcastsController::itemsHeading() const
{
    if (m_searchMode)
        return podcastTexts::inCatalogHeader();
    // The Browse heading appears only when a Subscribed section sits above it; without one the
    // list needs no heading.
    return showSubscribed() ? podcastTexts::browseHeader() : QString();
}

void PodcastsController::start()
{
    // Signed-out users have no subscriptions to load. The load runs detached, and a failure goes
    // to startDetached with its log prefix.
    if (m_registry && signedIn())
        startDetached(loadSubscriptions(*m_registry), QStringLiteral("Subscriptions load failed: "), lcPodcastScreens());
}

void PodcastsController::setFieldText(const QString &text)
{
    // Unchanged text does not restart the search pause.
    if (text == m_fieldText)
        return;
    m_fieldText = text;
    Q_EMIT searchChanged();
    // Every keystroke restarts the pause; the search runs once typing rests.
    m_searchTimer = Scheduler::current().singleShot(searchDelay, [this] { applySearchText(m_fieldText); });
}

void PodcastsController::toggleSearch()
{
    // Both entering and leaving search start from a blank field: the pending search is cancelled
    // and the registry's search text is cleared.
    m_searchMode = !m_searchMode;
    m_searchTimer.cancel();
    m_fieldText.clear();
    m_appliedText.clear();
    if (m_registry) {
        setPodcastSearchText(*m_registry, QString());
        if (m_searchMode)
            m_discovery = std::make_unique<PodcastDiscovery>(*m_registry, this, [this] { refreshSections(); });
        else
            m_discovery.reset();
    }
    Q_EMIT searchChanged();
    refreshSections();
}

void PodcastsController::applySearchText(const QString &text)
{
    // The text is stored normalised, so listKey and the catalogue drop in addFeed use exactly the
    // text the search asked for.
    m_appliedText = searchTextOf(text);
    if (m_registry)
        setPodcastSearchText(*m_registry, m_appliedText);
    Q_EMIT searchChanged();
    refreshSections();
}

void PodcastsController::refreshSections()
{
    const auto subscriptions = m_registry ? loadedSubscriptions(*m_registry) : std::nullopt;
    // Search mode hides subscriptions entirely. Otherwise showsSubscribedSection needs sign-in and
    // at least one loaded show; for example, signed in with 0 subscriptions gives an empty list.
    const bool withSubscriptions = !m_searchMode
                                   && showsSubscribedSection(signedIn(), subscriptions.has_value(),
                                                             subscriptions ? int(subscriptions->size()) : 0);
    m_subscriptions.setShows(withSubscriptions ? *subscriptions : QList<Podcast>{});

    QList<Podcast> discoveryRows;
    DiscoverySection section;
    // Discovery rows need search mode, a live discovery and a catalogue to compare against;
    // without all three, section keeps its all-false defaults.
    if (m_searchMode && m_discovery && m_catalogue) {
        QStringList catalogueFeeds;
        // Collects the feed address of every catalogue row loaded so far; each later page fires
        // rowsInserted, and this runs again.
        for (int row = 0; row < m_catalogue->rowCount(); ++row)
            catalogueFeeds.append(m_catalogue->data(m_catalogue->index(row), PagedListModel::ItemRole).value<Podcast>().feedUrl);
        const QList<Podcast> found = m_discovery->shows();
        QStringList foundFeeds;
        for (const Podcast &show : found)
            foundFeeds.append(show.feedUrl);
        // Keeps discovery order and skips feeds the catalogue already has. For example, discovered
        // [A, B, C] with catalogue [B] gives indices [0, 2], so rows A and C.
        for (int index : discoveryRowsToShow(foundFeeds, catalogueFeeds))
            discoveryRows.append(found.at(index));
        // The catalogue counts as complete only with no first load running, no next page loading
        // and no page left, since discovery shows only after the last page.
        const bool catalogueComplete = !m_catalogue->loading() && !m_catalogue->loadingMore() && !m_catalogue->hasMore();
        section = discoverySection(catalogueComplete, int(discoveryRows.size()), m_discovery->running());
    }
    // Rows stay out of the model while the section is hidden, so QML builds no delegates for it.
    m_discovered.setShows(section.visible ? discoveryRows : QList<Podcast>{});
    m_discoverySection = section;
    Q_EMIT sectionsChanged();
}

void PodcastsController::openShow(const QVariant &show)
{
    // Anything that is not a Podcast is ignored; the show travels to the /podcast route under the
    // key "show".
    if (m_registry && show.canConvert<Podcast>())
        m_registry->read(navigationRequestsProvider)->open(QStringLiteral("/podcast"), {{QStringLiteral("show"), show}});
}

bool PodcastsController::mayAdd()
{
    if (signedIn())
        return true;
    showNotice(podcastTexts::signInToAdd());
    return false;
}

void PodcastsController::addByAddress(const QString &text)
{
    // Spaces around a pasted address are dropped. An empty field returns before the sign-in check,
    // so it shows no notice at all.
    const QString address = text.trimmed();
    if (address.isEmpty() || !mayAdd())
        return;
    if (!isFeedAddress(address)) {
        showNotice(podcastTexts::invalidAddress());
        return;
    }
    // "user" marks a typed address; discovered rows pass "index" instead.
    startDetached(addFeed(address, QStringLiteral("user"), podcastTexts::couldNotAddFeed()),
                  QStringLiteral("Adding a feed failed: "), lcPodcastScreens());
}

void PodcastsController::addDiscovered(int row)
{
    // The row from QML is checked against the current discovered list before it is used.
    if (row < 0 || row >= m_discovered.count() || !mayAdd())
        return;
    startDetached(addFeed(m_discovered.shows().at(row).feedUrl, QStringLiteral("index"), podcastTexts::couldNotAddPodcast()),
                  QStringLiteral("Adding a feed failed: "), lcPodcastScreens());
}

QCoro::Task<> PodcastsController::addFeed(QString address, QString source, QString failureText)
{
    // Both guards are checked after the await, because the screen or the registry may go while the
    // request runs.
    QPointer<PodcastsController> self(this);
    QPointer<Registry> registry = m_registry;
    showNotice(podcastTexts::adding());
    std::optional<Podcast> added;
    try {
        // The task is created inside try, so a throw while starting it is caught like a failed
        // await.
        auto task = addSubscription(*registry, address, source);
        added = co_await std::move(task);
    } catch (const std::exception &error) {
        qCDebug(lcPodcastScreens) << "Adding a feed failed:" << error.what();
    }
    // Without the registry there is no notice controller to report to, so the result is dropped.
    if (!registry)
        co_return;
    // The notices belong to the window: they are settled even when the screen has gone.
    auto notices = registry->read(noticeControllerProvider);
    // Hides the "Adding podcast…" notice before showing the outcome.
    notices->hideCurrentSnackBar();
    if (!added) {
        notices->replaceSnackBar(failureText);
        co_return;
    }
    // Drops the cached catalogue lists for the browse key (empty) and the current search key, so
    // the new show appears when they reload. With the screen gone, only the browse list is
    // dropped.
    dropCatalogueLists(*registry, {QString(), self ? self->m_appliedText : QString()});
    // Opening the new show needs the screen, so it is skipped once the controller is gone.
    if (self)
        self->openShow(QVariant::fromValue(*added));
}

void PodcastsController::showNotice(const QString &text)
{
    // Without a registry the notice is dropped.
    if (m_registry)
        m_registry->read(noticeControllerProvider)->replaceSnackBar(text);
}

} // namespace halcyra
