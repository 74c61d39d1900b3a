/*
 * Holds the signed-in listener's stations and builds the client for their service. Each call reads
 * the token and client afresh from the registry. A load publishes loading, then data or an error.
 * Add, update and remove each make their change and then reload the whole list. A QPointer guards
 * every resumption, since the notifier may be destroyed while a request is awaited.
 */
#include "my_stations_provider.h"

#include "app_settings_provider.h"

#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"

#include <QPointer>

namespace halcyra {

MyStationsNotifier::MyStationsNotifier(Registry &registry)
    : Notifier(MyStationsState::data({}))
    , m_registry(registry)
{
}

std::optional<QString> MyStationsNotifier::accessToken() const
{
    std::optional<QString> token = m_registry.read(storeProvider)->state().accessToken;
    // An empty stored token counts as signed out, the same as no token.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

std::shared_ptr<MyStationsApi> MyStationsNotifier::api() const
{
    return m_registry.read(myStationsApiProvider);
}

QCoro::Task<std::optional<QList<RadioStation>>> MyStationsNotifier::load()
{
    // The flight starts at once, while this holder certainly exists.
    return m_load.run([this] { return doLoad(); });
}

QCoro::Task<std::optional<QList<RadioStation>>> MyStationsNotifier::doLoad()
{
    const std::optional<QString> token = accessToken();
    // Signed out: the list is published empty and the result is an empty list, not none.
    if (!token) {
        publish(MyStationsState::data({}));
        co_return QList<RadioStation>();
    }
    publish(MyStationsState::loading());
    // Taken before the await, because afterwards this may be gone; the state is then published
    // only through self.
    QPointer<MyStationsNotifier> self(this);
    std::shared_ptr<MyStationsApi> client = api();
    MyStationsState next;
    std::optional<QList<RadioStation>> result;
    try {
        // Any failure of the request lands in the error state and leaves result as none.
        QList<RadioStation> stations = co_await client->list(token);
        result = stations;
        next = MyStationsState::data(std::move(stations));
    } catch (...) {
        next = MyStationsState::error(std::current_exception());
    }
    if (self)
        self->publish(std::move(next));
    co_return result;
}

QCoro::Task<> MyStationsNotifier::add(RadioStation station)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<MyStationsNotifier> self(this);
    // An error from create reaches the caller and skips the reload; the reload runs only while the
    // notifier still exists.
    co_await api()->create(token, std::move(station));
    if (self)
        co_await self->load();
}

QCoro::Task<> MyStationsNotifier::update(RadioStation station)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<MyStationsNotifier> self(this);
    co_await api()->update(token, std::move(station));
    if (self)
        co_await self->load();
}

QCoro::Task<> MyStationsNotifier::remove(QString stationuuid)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<MyStationsNotifier> self(this);
    co_await api()->remove(token, std::move(stationuuid));
    if (self)
        co_await self->load();
}

std::optional<RadioStation> MyStationsNotifier::find(const QString &stationuuid) const
{
    if (const QList<RadioStation> *stations = state().valueOrNull()) {
        for (const RadioStation &station : *stations) {
            if (station.stationuuid == stationuuid)
                return station;
        }
    }
    return std::nullopt;
}

bool stationMatches(const RadioStation &station, const QString &query)
{
    if (query.isEmpty())
        return true;
    const QString needle = query.toLower();
    // Only these four fields are searched. The query is lowered once, each field on every call.
    for (const QString *field : {&station.name, &station.tags, &station.country, &station.url}) {
        if (field->toLower().contains(needle))
            return true;
    }
    return false;
}

const Provider<MyStationsApi> myStationsApiProvider{
    .name = QStringLiteral("myStationsApi"),
    .create = [](Ref &ref) {
        // Watching the user and token pair rebuilds the client whenever either changes, and each
        // new client carries the current token as its bearer.
        const auto account = ref.watch(storeProvider, [](const MarlowenState &state) {
            return std::make_pair(state.user, state.accessToken);
        });
        auto api = std::make_shared<MyStationsApi>(ref.read(appSettingsProvider)->serviceUrl, ref.watch(authClientProvider));
        api->setBearerToken(account.second);
        return api;
    },
};

// Built with the registry so that every call can read the token and client afresh.
const Provider<MyStationsNotifier> myStationsProvider{
    .name = QStringLiteral("myStations"),
    .create = [](Ref &ref) { return std::make_shared<MyStationsNotifier>(ref.registry()); },
};

} // namespace halcyra
