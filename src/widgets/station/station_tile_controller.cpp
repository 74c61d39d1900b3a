/*
 * Keeps one station row's trailing action in step with the audio engine taken from the registry.
 * followEngine reconnects to the engine's stateChanged. Each engine change or new station reruns
 * updateAction, which emits actionChanged only when the action differs. activate, play and stop
 * start engine tasks without waiting on them, and play passes the row's list as context.
 */
#include "station_tile_controller.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"
#include "station_text.h"

namespace halcyra {

// The QML Action is made from StationRowAction by a plain cast in updateAction, so both enums must
// keep the same order of values.
static_assert(int(StationRowAction::Play) == StationTileController::Play
              && int(StationRowAction::Stop) == StationTileController::Stop
              && int(StationRowAction::Progress) == StationTileController::Progress);

StationTileController::StationTileController(QObject *parent)
    : QObject(parent)
    , m_registry(Registry::instance())
{
    // Follows the default registry's engine at once, so a row works without a call to setRegistry.
    followEngine();
}

StationTileController::~StationTileController()
{
    disconnect(m_engineConnection);
}

void StationTileController::setRegistry(Registry *registry)
{
    m_registry = registry;
    followEngine();
}

void StationTileController::followEngine()
{
    disconnect(m_engineConnection);
    m_engine = m_registry ? m_registry->read(audioPlayerProvider) : nullptr;
    // With no registry or engine there is no connection, and the action stays at Play.
    if (m_engine)
        m_engineConnection = connect(m_engine.get(), &NotifierBase::stateChanged, this, &StationTileController::updateAction);
    updateAction();
}

void StationTileController::setStation(const RadioStation &station)
{
    // An equal station changes nothing and emits nothing, so the subtitle is only rebuilt when the
    // station really changes.
    if (station == m_station)
        return;
    m_station = station;
    m_subtitle = stationSubtitle(m_station);
    Q_EMIT stationChanged();
    updateAction();
}

void StationTileController::setList(QAbstractItemModel *list)
{
    if (list == m_list)
        return;
    m_list = list;
    Q_EMIT listChanged();
}

QString StationTileController::actionLabel() const
{
    switch (m_action) {
    case Play:
        return QStringLiteral("Play");
    case Stop:
        return QStringLiteral("Stop");
    case Progress:
        return QStringLiteral("Loading");
    }
    return QString();
}

void StationTileController::updateAction()
{
    const auto next = m_engine ? Action(stationRowAction(m_engine->state(), m_station.stationuuid)) : Play;
    if (next == m_action)
        return;
    m_action = next;
    Q_EMIT actionChanged();
}

void StationTileController::activate()
{
    // Progress matches neither branch, so a tap while the station loads does nothing.
    if (m_action == Stop)
        stop();
    else if (m_action == Play)
        play();
}

void StationTileController::play()
{
    // A station without a uuid is never sent to the engine.
    if (m_engine && !m_station.stationuuid.isEmpty())
        startDetached(m_engine->play(m_station, context()), QStringLiteral("Could not play: "));
}

void StationTileController::stop()
{
    if (m_engine)
        startDetached(m_engine->stop(), QStringLiteral("Could not stop: "));
}

QList<RadioStation> StationTileController::context() const
{
    QList<RadioStation> stations;
    if (!m_list)
        return stations;
    // Looks up the role named "item". A model without that role gives an empty context, as does a
    // missing or destroyed list.
    const int role = m_list->roleNames().key(QByteArrayLiteral("item"), -1);
    if (role < 0)
        return stations;
    const int rows = m_list->rowCount();
    stations.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QVariant item = m_list->data(m_list->index(row, 0), role);
        // Rows whose value is not a RadioStation are skipped, so the context can hold fewer
        // entries than the model has rows.
        if (item.canConvert<RadioStation>())
            stations.append(item.value<RadioStation>());
    }
    return stations;
}

} // namespace halcyra
