#include "dvr_timeline_model.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"

namespace halcyra {

DvrTimelineModel::DvrTimelineModel(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

void DvrTimelineModel::setRegistry(Registry *registry)
{
    m_sources.unwatch(this);
    m_sources = PlaybackSources::from(registry);
    m_sources.watch(this, [this] { refresh(); });
    refresh();
}

void DvrTimelineModel::refresh()
{
    if (!m_sources.isValid())
        return;
    const PlayerState &state = m_sources.engine->state();
    m_model = dvrModel(state);
    DvrView view = dvrView(m_model, dvrRewindableNow(state));
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void DvrTimelineModel::seekTo(double t)
{
    if (!m_sources.isValid() || !m_model || !m_view.seekEnabled)
        return;
    const DvrSeek seek = dvrSeekFor(m_sources.engine->state(), dvrBehindForTap(t, m_model->windowSec));
    if (seek.speakerBehindSec)
        startDetached(m_sources.engine->sonosDvrSeek(*seek.speakerBehindSec), QStringLiteral("Live window move failed: "), lcPlayback());
    else if (seek.localPositionMs)
        m_sources.engine->seek(std::chrono::milliseconds(*seek.localPositionMs));
}

} // namespace halcyra
