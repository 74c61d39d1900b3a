/*
 * Connects the now-playing star to the account and the listener's stations list. It watches the
 * sign-in flag and loads the list in the background whenever signed in, and it forwards account
 * and list changes as one changed signal. Adds and removes go straight to the list, which reloads
 * itself afterwards.
 */
#include "my_stations_access.h"

#include "my_stations_provider.h"

#include "core/start_detached.h"
#include "marlowen/providers/providers.h"

namespace halcyra {

namespace {
// Wraps the load as a task of its own so it can be started detached without awaiting its result.
QCoro::Task<> loadQuietly(std::shared_ptr<MyStationsNotifier> stations)
{
    co_await stations->load(); // a failure is kept in the list's state
}
} // namespace

AccountUserStations::AccountUserStations(std::shared_ptr<MarlowenNotifier> account, std::shared_ptr<MyStationsNotifier> stations)
    : m_account(std::move(account))
    , m_stations(std::move(stations))
{
    // Fires on each change of the sign-in flag: a sign-in starts a load, and either direction
    // tells the star to read its state again.
    listen(
            m_account.get(), [](const MarlowenState &state) { return state.isOidcAuthenticated(); },
            [this](bool, bool signedIn) {
                if (signedIn)
                    loadInBackground();
                Q_EMIT changed();
            },
            this);
    connect(m_stations.get(), &NotifierBase::stateChanged, this, &UserStationsAccess::changed);
    // A listener already signed in at creation sees no change of the flag, so the first load
    // starts here.
    if (isSignedIn())
        loadInBackground();
}

void AccountUserStations::loadInBackground()
{
    startDetached(loadQuietly(m_stations), QStringLiteral("Loading your stations failed: "));
}

bool AccountUserStations::isSignedIn() const
{
    return m_account->state().isOidcAuthenticated();
}

bool AccountUserStations::contains(const QString &stationuuid) const
{
    return m_stations->find(stationuuid).has_value();
}

QCoro::Task<> AccountUserStations::add(RadioStation station)
{
    return m_stations->add(std::move(station));
}

QCoro::Task<> AccountUserStations::remove(QString stationuuid)
{
    return m_stations->remove(std::move(stationuuid));
}

} // namespace halcyra
