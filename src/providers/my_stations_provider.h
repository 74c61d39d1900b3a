#pragma once

#include "core/async_value.h"
#include "core/notifier.h"
#include "core/registry.h"
#include "core/single_flight.h"
#include "models/station.h"
#include "services/my_stations_api.h"

#include <QList>

#include <qcorotask.h>

namespace halcyra {

using MyStationsState = AsyncValue<QList<RadioStation>>;

// The signed-in listener's own stations: loaded (in the service's order), loading or failed.
// The access token and the client are read from the registry at every call, so a sign-in or
// a renewal in between is always honoured. Every change reloads the whole list.
class MyStationsNotifier : public Notifier<MyStationsState> {
public:
    explicit MyStationsNotifier(Registry &registry);

    // Concurrent calls share one request. Without a token: loaded and empty. A failure is
    // kept in the state (and the result is none), never thrown.
    QCoro::Task<std::optional<QList<RadioStation>>> load();
    // Without a token these do nothing; otherwise the change, then a reload. Errors of the
    // change reach the caller.
    QCoro::Task<> add(RadioStation station);
    QCoro::Task<> update(RadioStation station);
    QCoro::Task<> remove(QString stationuuid);

    bool isLoading() const { return m_load.isRunning(); }
    // The station with that id in the loaded list, if any.
    std::optional<RadioStation> find(const QString &stationuuid) const;

private:
    QCoro::Task<std::optional<QList<RadioStation>>> doLoad();
    std::optional<QString> accessToken() const;
    std::shared_ptr<MyStationsApi> api() const;

    Registry &m_registry;
    SingleFlight<std::optional<QList<RadioStation>>> m_load;
};

// An empty query matches all; otherwise name, tags, country or stream address contains it,
// compared in lower case.
bool stationMatches(const RadioStation &station, const QString &query);

// Rebuilt whenever the account's user or access token changes.
extern const Provider<MyStationsApi> myStationsApiProvider;
// The one list for the application's lifetime.
extern const Provider<MyStationsNotifier> myStationsProvider;

} // namespace halcyra
