/*
 * Keeps the now-playing screen's view and star in step with the playback sources and the user's
 * stations, and turns the screen's presses into detached engine or station tasks. setRegistry
 * swaps the sources it listens to, and every change from either source runs refresh. refresh
 * rebuilds both views from the engine's state, emits only what differs, and schedules a close once
 * no station is left. Each press checks the sources first, and its failure is logged through
 * startDetached with a message prefix rather than returned.
 */
#include "now_playing_controller.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"
#include "user_stations_access.h"

namespace halcyra {

NowPlayingController::NowPlayingController(QObject *parent)
    : QObject(parent)
{
    // Binding to the shared registry at once also runs the first refresh, so the properties hold
    // real values before QML reads them.
    setRegistry(Registry::instance());
}

NowPlayingController::~NowPlayingController() = default;

void NowPlayingController::setRegistry(Registry *registry)
{
    // The old connections are dropped before the members are replaced, so a second call never
    // leaves the controller refreshing for both old and new sources; refresh copes with invalid
    // sources and a null m_userStations by using the empty views.
    m_sources.unwatch(this);
    if (m_userStations)
        disconnect(m_userStations.get(), nullptr, this, nullptr);
    m_sources = PlaybackSources::from(registry);
    m_userStations = registry ? registry->read(userStationsAccessProvider) : nullptr;
    m_sources.watch(this, [this] { refresh(); });
    if (m_userStations)
        connect(m_userStations.get(), &UserStationsAccess::changed, this, &NowPlayingController::refresh);
    refresh();
}

void NowPlayingController::refresh()
{
    NowPlayingView view = m_sources.isValid() ? nowPlayingView(m_sources.engine->state(), m_sources.engine->canSkip())
                                              : NowPlayingView{};
    // view.hasStation is true only when the sources were valid and the engine's state has a
    // station, so reading its stationuuid here is covered by that check.
    const StarView star = m_userStations && view.hasStation
        ? starView(m_userStations->isSignedIn(), m_userStations->contains(m_sources.engine->state().station->stationuuid))
        : StarView{};
    // Signals fire only on a real change, compared field by field by the defaulted operator==, so
    // QML bindings are not re-evaluated on every engine notification.
    if (!(view == m_view)) {
        m_view = std::move(view);
        Q_EMIT viewChanged();
    }
    // Runs after m_view has been replaced, because it decides from m_view.hasStation.
    closeWhenGone();
    if (!(star == m_star)) {
        m_star = star;
        Q_EMIT starChanged();
    }
}

void NowPlayingController::closeWhenGone()
{
    // A station that is back cancels a pending close, so a quick stop and play does not close the
    // screen.
    if (m_view.hasStation) {
        m_closeAfterChange.cancel();
        return;
    }
    // Only one close is pending at a time; repeated refreshes without a station keep the one
    // already scheduled.
    if (m_closeAfterChange.isActive())
        return;
    // The zero-delay single shot runs after the current notification has returned to the event
    // loop, and checks again in case a station arrived in between.
    m_closeAfterChange = Scheduler::current().singleShot(std::chrono::milliseconds(0), [this] {
        if (!m_view.hasStation)
            Q_EMIT closeRequested();
    });
}

double NowPlayingController::chipInset(double width, const QVariantList &chipWidths, double spacing)
{
    // QML passes the widths as variants; each is turned into a double (0 when it does not convert)
    // before the pure layout rule runs.
    QList<double> widths;
    widths.reserve(chipWidths.size());
    for (const QVariant &chip : chipWidths)
        widths.append(chip.toDouble());
    return chipRowsInset(width, widths, spacing);
}

QString NowPlayingController::starTooltip() const
{
    return m_star.filled ? QStringLiteral("Remove from My Stations") : QStringLiteral("Add to My Stations");
}

void NowPlayingController::previous()
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->skipToPrevious(), QStringLiteral("Skip failed: "), lcPlayback());
}

void NowPlayingController::next()
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->skipToNext(), QStringLiteral("Skip failed: "), lcPlayback());
}

void NowPlayingController::nudge(int seconds)
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->dvrNudge(seconds), QStringLiteral("Live window move failed: "), lcPlayback());
}

void NowPlayingController::toggleStar()
{
    // A press is ignored while the star is hidden, that is, when signed out, or when nothing is
    // loaded.
    if (!m_userStations || !m_star.visible || !m_sources.isValid() || !m_sources.engine->state().station)
        return;
    const RadioStation station = *m_sources.engine->state().station;
    // The filled state picks the direction, so the press acts on what the star currently shows;
    // the new list comes back through changed and refresh.
    if (m_star.filled)
        startDetached(m_userStations->remove(station.stationuuid), QStringLiteral("Removing the station failed: "));
    else
        startDetached(m_userStations->add(station), QStringLiteral("Adding the station failed: "));
}

} // namespace halcyra
