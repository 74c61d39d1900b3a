/*
 * Turns the engine's player state into the on-demand view and stores it, signalling only when
 * something shown differs.
 */
#include "on_demand_playback.h"

#include <algorithm>

namespace halcyra {

OnDemandView onDemandView(const PlayerState &state, bool canSkip)
{
    // Outside on-demand play the view keeps all its defaults, so active is false.
    if (!state.isOnDemand())
        return {};
    OnDemandView view{.active = true, .speed = state.speed, .canSkip = canSkip};
    if (state.episode) {
        view.episode = true;
        view.title = state.episode->title;
        view.subtitle = state.show ? state.show->title : QString();
        // An empty episode image falls back to the show's image; with no show, the address is
        // empty.
        const QString image = !state.episode->imageUrl.isEmpty() ? state.episode->imageUrl
                                                                 : (state.show ? state.show->imageUrl : QString());
        view.artworkUrl = QUrl(image, QUrl::StrictMode);
    }
    // Negative or missing positions and durations become zero.
    view.positionMs = state.position ? std::max<qint64>(0, state.position->count()) : 0;
    view.durationMs = state.duration ? std::max<qint64>(0, state.duration->count()) : 0;
    // Moving needs a length to move within, and something loaded to move.
    view.seekable = view.durationMs > 0 && state.status != PlayStatus::stopped;
    return view;
}

void OnDemandPlayback::show(const OnDemandView &view)
{
    // Showing the same view again emits nothing.
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT changed();
}

} // namespace halcyra
