/*
 * Mirrors the shared search query, trimmed, as the query the results view uses, and re-reads it
 * each time the notifier reports a change.
 */
#include "station_search_controller.h"

#include "core/registry.h"
#include "providers/radio_providers.h"

namespace halcyra {

StationSearchController::StationSearchController(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

StationSearchController::~StationSearchController()
{
    disconnect(m_connection);
}

void StationSearchController::setRegistry(Registry *registry)
{
    // The old connection goes first, so switching registries never leaves two notifiers driving
    // update(). update() then resyncs, which gives an empty query when there is no registry.
    disconnect(m_connection);
    m_notifier = registry ? registry->read(searchQueryProvider) : nullptr;
    if (m_notifier)
        m_connection = connect(m_notifier.get(), &NotifierBase::stateChanged, this, &StationSearchController::update);
    update();
}

void StationSearchController::update()
{
    // Spaces alone are no query: the hint stays.
    const QString next = m_notifier ? m_notifier->state().trimmed() : QString();
    if (next == m_query)
        return;
    m_query = next;
    Q_EMIT queryChanged();
}

} // namespace halcyra
