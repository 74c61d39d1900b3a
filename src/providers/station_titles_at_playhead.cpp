// Where the station's own titles go: straight to the state while a speaker plays the station
// (its titles are as live as what it plays, near enough), and to the playhead while the
// mirror plays here, where the listener hears the station later than the titles come.
#include "audio_provider.h"

#include <limits>

namespace halcyra {

void AudioNotifier::onStationTitle(const QString &title)
{
    // An empty title (between tracks) keeps the one shown.
    if (m_disposed || title.trimmed().isEmpty() || !state().isLiveRadio())
        return;
    if (m_mirror && !outputIsSpeaker()) {
        m_mirror->titles().arrived(title, Scheduler::current().elapsed());
        publishTitleAtPlayhead();
        return;
    }
    publish(state().copyWith({.streamTitle = title}));
}

void AudioNotifier::publishTitleAtPlayhead()
{
    if (!m_mirror || ignoresPlayerEvents() || !state().isLiveRadio())
        return;
    // Before the player's place is known only what holds from the start can be shown.
    const double playhead = m_mirror->window().timeLineAt(m_player->position()).value_or(-std::numeric_limits<double>::infinity());
    const std::optional<QString> title = m_mirror->titles().titleAt(playhead);
    if (title && title != state().streamTitle)
        publish(state().copyWith({.streamTitle = *title}));
}

} // namespace halcyra
