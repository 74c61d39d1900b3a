/*
 * Reads the downloads notifier from the registry and recomputes the button's look through
 * downloadButtonLook whenever the downloads state or the episode changes. lookChanged is emitted
 * only when the look differs. A press is forwarded to the notifier according to the current
 * action.
 */
#include "episode_download_button.h"

#include "core/registry.h"
#include "providers/download_providers.h"

namespace halcyra {

// State and action reach QML as ints cast from DownloadButtonLook; this checks that the last value
// of each enum matches.
static_assert(int(DownloadButtonLook::Failed) == EpisodeDownloadControl::Failed
              && int(DownloadButtonLook::RetryDownload) == EpisodeDownloadControl::RetryDownload);

EpisodeDownloadControl::EpisodeDownloadControl(QObject *parent)
    : QObject(parent)
    , m_registry(Registry::instance())
{
    follow();
}

EpisodeDownloadControl::~EpisodeDownloadControl()
{
    disconnect(m_connection);
}

void EpisodeDownloadControl::setRegistry(Registry *registry)
{
    m_registry = registry;
    follow();
}

// Drops the old link first so the previous notifier's updates stop; with no registry the look
// falls back to NotDownloaded.
void EpisodeDownloadControl::follow()
{
    disconnect(m_connection);
    m_downloads = m_registry ? m_registry->read(downloadsProvider) : nullptr;
    if (m_downloads)
        m_connection = connect(m_downloads.get(), &NotifierBase::stateChanged, this, &EpisodeDownloadControl::updateLook);
    updateLook();
}

void EpisodeDownloadControl::setEpisode(const PodcastEpisode &episode)
{
    if (episode == m_episode)
        return;
    m_episode = episode;
    Q_EMIT episodeChanged();
    updateLook();
}

void EpisodeDownloadControl::setShow(const Podcast &show)
{
    // The show does not affect the look; it is only passed along when a download starts.
    if (show == m_show)
        return;
    m_show = show;
    Q_EMIT showChanged();
}

void EpisodeDownloadControl::updateLook()
{
    const QString id = m_episode.episodeId;
    const auto download = m_downloads ? m_downloads->entry(id) : std::nullopt;
    const DownloadActivity activity = m_downloads ? m_downloads->state().activity.value(id) : DownloadActivity{};
    DownloadButtonLook next = downloadButtonLook(download, activity);
    if (next == m_look)
        return;
    m_look = std::move(next);
    Q_EMIT lookChanged();
}

void EpisodeDownloadControl::press()
{
    // Without downloads or an episode id a press does nothing.
    if (!m_downloads || m_episode.episodeId.isEmpty())
        return;
    switch (m_look.action) {
    case DownloadButtonLook::StartDownload:
    case DownloadButtonLook::RetryDownload:
        m_downloads->download(m_episode, m_show);
        break;
    case DownloadButtonLook::CancelDownload:
        m_downloads->cancel(m_episode.episodeId);
        break;
    case DownloadButtonLook::OfferDelete:
        break;
    }
}

void EpisodeDownloadControl::deleteDownload()
{
    if (m_downloads && !m_episode.episodeId.isEmpty())
        m_downloads->remove(m_episode.episodeId);
}

} // namespace halcyra
