/*
 * Lists the signed-in listener's own stations for QML as a text-filtered list model, in step with
 * the account and my-stations notifiers from the registry. bind connects to both and schedules a
 * load when already signed in; a later sign-in schedules another. Each state change of the
 * stations notifier runs refilter, which rebuilds the rows and resets the model only when they
 * differ. reload starts a load at once for pull to refresh.
 */
#include "my_stations_screen.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "providers/my_stations_provider.h"

namespace halcyra {

namespace {
// The coroutine holds the notifier by value, so it outlives the model if the tab goes first.
QCoro::Task<> loadList(std::shared_ptr<MyStationsNotifier> stations)
{
    co_await stations->load(); // a failure shows in the tab
}
} // namespace

MyStationsModel::MyStationsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    setRegistry(Registry::instance());
}

MyStationsModel::~MyStationsModel()
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
}

void MyStationsModel::setRegistry(Registry *registry)
{
    m_registry = registry;
    // Binding waits for componentComplete while QML builds the item; outside QML, m_complete stays
    // true and the constructor binds at once.
    if (m_complete)
        bind();
}

void MyStationsModel::componentComplete()
{
    m_complete = true;
    bind();
}

void MyStationsModel::bind()
{
    // Old connections and any pending load are dropped before rebinding, so a second registry
    // never doubles the listeners.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pendingLoad.cancel();
    m_account = m_registry ? m_registry->read(storeProvider) : nullptr;
    m_stations = m_registry ? m_registry->read(myStationsProvider) : nullptr;
    if (m_account && m_stations) {
        m_connections << listen(
                m_account.get(), [](const MarlowenState &state) { return state.isOidcAuthenticated(); },
                [this](bool, bool signedIn) {
                    // Only a change to signed in starts a load; viewChanged refreshes the message
                    // and filter on either change.
                    if (signedIn)
                        scheduleLoad();
                    Q_EMIT viewChanged();
                },
                this);
        m_connections << connect(m_stations.get(), &NotifierBase::stateChanged, this, &MyStationsModel::refilter);
        // The listener fires only on changes, so a listener who is already signed in needs the
        // load scheduled here.
        if (signedIn())
            scheduleLoad();
    }
    // This runs even without both notifiers, which empties the rows.
    refilter();
}

void MyStationsModel::scheduleLoad()
{
    // Next turn of the event loop; dropped with this model when the tab goes away first.
    m_pendingLoad = Scheduler::current().singleShot(std::chrono::milliseconds(0), [this] {
        // The check runs when the timer fires, after bind may have replaced or cleared m_stations.
        if (m_stations)
            startDetached(loadList(m_stations), QStringLiteral("Loading your stations failed: "));
    });
}

void MyStationsModel::reload()
{
    // Starts at once, with no timer and no check for a load already running.
    if (m_stations)
        startDetached(loadList(m_stations), QStringLiteral("Loading your stations failed: "));
}

bool MyStationsModel::signedIn() const
{
    return m_account && m_account->state().isOidcAuthenticated();
}

bool MyStationsModel::loading() const
{
    return signedIn() && m_stations && m_stations->state().isLoading();
}

QString MyStationsModel::message() const
{
    // Order: signed out, loading (no text), error, no stations, then nothing matching.
    if (!signedIn())
        return QStringLiteral("Log in to manage your custom stations.");
    const auto &state = m_stations->state();
    if (state.isLoading())
        return {};
    if (state.hasError())
        return QStringLiteral("Error: ") + state.errorText();
    if (state.value().isEmpty())
        return QStringLiteral("No custom stations yet.\nTap + to add one.");
    if (m_rows.isEmpty())
        return QStringLiteral("No matches");
    return {};
}

bool MyStationsModel::showFilter() const
{
    if (!signedIn())
        return false;
    const QList<RadioStation> *stations = m_stations->state().valueOrNull();
    return stations && !stations->isEmpty();
}

void MyStationsModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    Q_EMIT filterTextChanged();
    refilter();
}

void MyStationsModel::refilter()
{
    QList<RadioStation> rows;
    if (m_stations && signedIn()) {
        if (const QList<RadioStation> *stations = m_stations->state().valueOrNull()) {
            for (const RadioStation &station : *stations) {
                // Keeps the notifier's order; stationMatches tests each station against the filter
                // text.
                if (stationMatches(station, m_filterText))
                    rows.append(station);
            }
        }
    }
    // Skipping an equal list keeps the view's items and scroll position.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    Q_EMIT viewChanged();
}

int MyStationsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MyStationsModel::data(const QModelIndex &index, int role) const
{
    // Only the item role carries data; any other role or a bad index gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != ItemRole)
        return {};
    return QVariant::fromValue(m_rows.at(index.row()));
}

QHash<int, QByteArray> MyStationsModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

} // namespace halcyra
