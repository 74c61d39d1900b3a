/*
 * Turns the player engine's state into the rewind bar's view and drawing data, and turns taps on
 * the bar into seeks. Each time the playback sources change, refresh() rebuilds the model and view
 * with the dvr_window functions and emits only if the view differs. Colour changes emit only
 * sceneChanged, since only regions and markers use the colours.
 */
#include "dvr_timeline_model.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"
#include "widgets/playback/playback_timeline.h"

#include <QVariantMap>

namespace halcyra {

DvrTimelineModel::DvrTimelineModel(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

void DvrTimelineModel::setRegistry(Registry *registry)
{
    // Unwatching the old sources before replacing them keeps them from calling refresh() after the
    // switch.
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
    // m_model is stored even when the view stays equal, so seekTo uses the latest window length.
    m_model = dvrModel(state);
    DvrView view = dvrView(m_model, dvrRewindableNow(state));
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
    // Regions and markers come from the view, so the scene changes with it.
    Q_EMIT sceneChanged();
}

void DvrTimelineModel::setAccentColor(const QColor &color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    Q_EMIT sceneChanged();
}

void DvrTimelineModel::setMutedColor(const QColor &color)
{
    if (color == m_muted)
        return;
    m_muted = color;
    Q_EMIT sceneChanged();
}

QVariantList DvrTimelineModel::regionsFor(const DvrView &view, const QColor &accent, const QColor &muted)
{
    if (!view.visible)
        return {};
    const auto region = [](double start, double end, const QColor &color) {
        return QVariantMap{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}, {QStringLiteral("color"), color}};
    };
    // When flat, the whole scale is grey. Otherwise one accent region runs from reachableStart to
    // the scale's end.
    if (view.flat)
        return {region(0, dvrScaleSec, muted)};
    return {region(view.reachableStart, dvrScaleSec, accent)};
}

QVariantList DvrTimelineModel::markersFor(const DvrView &view, const QColor &accent)
{
    if (!view.visible || view.flat)
        return {};
    return {QVariantMap{{QStringLiteral("time"), view.handleAt},
                        {QStringLiteral("style"), int(PlaybackTimeline::Handle)},
                        {QStringLiteral("color"), accent},
                        {QStringLiteral("draggable"), false}}};
}

void DvrTimelineModel::seekTo(double t)
{
    if (!m_sources.isValid() || !m_model || !m_view.seekEnabled)
        return;
    const DvrSeek seek = dvrSeekFor(m_sources.engine->state(), dvrBehindForTap(t, m_model->windowSec));
    // A speaker is moved by seconds behind live, while local playback seeks to an absolute
    // position. If neither is set, the tap does nothing.
    if (seek.speakerBehindSec)
        startDetached(m_sources.engine->sonosDvrSeek(*seek.speakerBehindSec), QStringLiteral("Live window move failed: "), lcPlayback());
    else if (seek.localPositionMs)
        m_sources.engine->seek(std::chrono::milliseconds(*seek.localPositionMs));
}

} // namespace halcyra
