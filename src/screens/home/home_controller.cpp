/*
 * Keeps the home screen's state: the current tab, whether search is open and what it holds, and
 * whether the account is signed in. Typed text reaches the shared search query through a debounce
 * timer. Closing search cancels that timer and publishes an empty query. Signing in moves the
 * screen to My Stations once, but only after QML has finished building the component, which
 * QQmlParserStatus reports through classBegin and componentComplete.
 */
#include "home_controller.h"

#include "core/registry.h"
#include "marlowen/widgets/account_controller.h"
#include "providers/radio_providers.h"

namespace halcyra {

HomeController::HomeController(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

HomeController::~HomeController() = default; // the pending search update goes with its handle

void HomeController::setRegistry(Registry *registry)
{
    m_registry = registry;
    m_query = registry ? registry->read(searchQueryProvider) : nullptr;
    // The previous account controller is dropped first, so only the current registry's account
    // drives signedIn. With no registry, signedIn keeps its last value.
    m_account.reset();
    if (!registry)
        return;
    m_account = std::make_unique<AccountController>(*registry, nullptr);
    // The connection lives as long as m_account, which this controller owns.
    connect(m_account.get(), &AccountController::accountChanged, this, [this] { setSignedIn(m_account->signedIn()); });
    setSignedIn(m_account->signedIn());
}

QStringList HomeController::tabLabels() const
{
    return {QStringLiteral("Browse"), QStringLiteral("My Stations"), QStringLiteral("Recordings")};
}

void HomeController::setCurrentTab(int tab)
{
    if (tab < BrowseTab || tab > RecordingsTab || tab == m_currentTab)
        return;
    // showAddButton depends on both the tab and search, so it is read before and after the change.
    // addButtonChanged fires only when it flips, for example from Browse to My Stations with
    // search closed.
    const bool addButton = showAddButton();
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
    if (addButton != showAddButton())
        Q_EMIT addButtonChanged();
}

void HomeController::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    const bool addButton = showAddButton();
    m_searching = searching;
    Q_EMIT searchingChanged();
    if (addButton != showAddButton())
        Q_EMIT addButtonChanged();
}

QString HomeController::searchActionIcon() const
{
    return m_searching ? QStringLiteral("close") : QStringLiteral("search");
}

QString HomeController::searchActionLabel() const
{
    return m_searching ? QStringLiteral("Close search") : QStringLiteral("Search");
}

void HomeController::toggleSearch()
{
    if (m_searching)
        closeSearch();
    else
        openSearch();
}

void HomeController::openSearch()
{
    setSearching(true);
}

void HomeController::closeSearch()
{
    if (!m_searching)
        return;
    // Cancelling first stops a pending update from publishing the old text after the empty query.
    m_debounce.cancel();
    setSearching(false);
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        Q_EMIT searchTextChanged();
    }
    publishQuery(QString());
}

// Each call replaces m_debounce, and with it the earlier pending update, so only text left
// unchanged for 180 ms is published, trimmed.
void HomeController::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // The search runs once typing pauses, not on every key.
    m_debounce = Scheduler::current().singleShot(searchDebounce, [this] { publishQuery(m_searchText.trimmed()); });
}

void HomeController::publishQuery(const QString &text)
{
    if (m_query)
        m_query->set(text);
}

void HomeController::setSignedIn(bool signedIn)
{
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    Q_EMIT signedInChanged();
    maybeSwitchToMyStations();
}

// classBegin sets m_complete false while QML builds the object, so a sign-in reported during that
// time waits until here. A controller made in code stays complete and can switch at once.
void HomeController::componentComplete()
{
    m_complete = true;
    maybeSwitchToMyStations();
}

void HomeController::maybeSwitchToMyStations()
{
    // Once for the life of the screen: a listener who goes back to Browse stays there.
    if (!m_complete || !m_signedIn || m_switchedToMyStations || m_currentTab != BrowseTab)
        return;
    m_switchedToMyStations = true;
    setCurrentTab(MyStationsTab);
}

} // namespace halcyra
