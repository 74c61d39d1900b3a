/*
 * Exposes to QML the station that a detail screen shows and its derived texts, preferring the
 * listener's own copy from the my-stations notifier. setStation and every state change of that
 * notifier run follow, which looks the station up by stationuuid and emits shownChanged only when
 * the shown station differs. Removal awaits the notifier's remove and then asks the screen to
 * close.
 */
#include "station_detail_screen.h"

#include "station_form_rules.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/my_stations_provider.h"
#include "widgets/station/station_tile_controller.h"

namespace halcyra {

StationDetailController::StationDetailController(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

StationDetailController::~StationDetailController()
{
    disconnect(m_connection);
}

void StationDetailController::setRegistry(Registry *registry)
{
    // Reconnecting to a new registry first drops the old connection, so only one notifier drives
    // follow.
    disconnect(m_connection);
    m_registry = registry;
    m_stations = registry ? registry->read(myStationsProvider) : nullptr;
    if (m_stations)
        m_connection = connect(m_stations.get(), &NotifierBase::stateChanged, this, &StationDetailController::follow);
    follow();
}

void StationDetailController::setStation(const RadioStation &station)
{
    if (station == m_station)
        return;
    m_station = station;
    Q_EMIT stationChanged();
    follow();
}

void StationDetailController::follow()
{
    const std::optional<RadioStation> own = m_stations ? m_stations->find(m_station.stationuuid) : std::nullopt;
    // With no matching own copy, or no notifier, the station as set is shown.
    const RadioStation shown = own.value_or(m_station);
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

QString StationDetailController::detailLine() const
{
    return stationform::detailLine(m_shown);
}

QString StationDetailController::deleteQuestion() const
{
    return QStringLiteral("Remove \"") + m_shown.name + QStringLiteral("\"?");
}

QString StationDetailController::playLabel(int action) const
{
    // Any action other than Stop, loading included, gives the play texts.
    return action == StationTileController::Stop ? QStringLiteral("Stop") : QStringLiteral("Play");
}

QString StationDetailController::playIcon(int action) const
{
    return action == StationTileController::Stop ? QStringLiteral("stop") : QStringLiteral("play");
}

void StationDetailController::remove()
{
    startDetached(removeNow(), QStringLiteral("Removing the station failed: "));
}

QCoro::Task<> StationDetailController::removeNow()
{
    if (!m_stations)
        co_return;
    // The QPointer tells whether the controller survived the await, and the notifier copy keeps
    // the removal's target alive. If the removal throws, closeRequested is skipped and the
    // exception goes to startDetached.
    QPointer<StationDetailController> self(this);
    std::shared_ptr<MyStationsNotifier> stations = m_stations;
    QCoro::Task<> removal = stations->remove(m_shown.stationuuid);
    co_await std::move(removal);
    if (self)
        Q_EMIT self->closeRequested();
}

} // namespace halcyra
