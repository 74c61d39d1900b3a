// The editor's two timelines: what they draw, and what a drag on them changes.
#include "recording_edit_screen.h"

#include "recording_trim_bar.h"

#include "core/start_detached.h"
#include "providers/audio_provider.h"

#include <algorithm>

namespace halcyra {

QVariant RecordingEditController::shownPosition() const
{
    // QML sees null when no playhead is shown, else the position in seconds.
    return m_shownPosition ? QVariant(*m_shownPosition) : QVariant();
}

void RecordingEditController::setShownPosition(const QVariant &seconds)
{
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    // Invalid, null or non-numeric values all clear the position, which hides the playhead; for
    // example, "abc" gives nullopt.
    std::optional<double> next = seconds.isValid() && !seconds.isNull() && ok ? std::optional<double>(value) : std::nullopt;
    // An unchanged position does not redraw the bars.
    if (next == m_shownPosition)
        return;
    m_shownPosition = next;
    Q_EMIT barsChanged();
}

void RecordingEditController::setInk(const QColor &ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    Q_EMIT barsChanged();
}

double RecordingEditController::viewEnd() const
{
    return trim_bar::viewEnd(total());
}

QVariantList RecordingEditController::trimRegions() const
{
    return trim_bar::regions(m_trimStart, m_trimEnd, total());
}

QVariantList RecordingEditController::trimMarkers() const
{
    return trim_bar::markers(m_shownPosition, m_trimStart, m_trimEnd, total(), m_ink);
}

QVariantList RecordingEditController::fineRegions() const
{
    return trim_bar::fineRegions(m_fineTuneEnd, m_fineWindowStart, m_fineWindowEnd, fineHandle());
}

QVariantList RecordingEditController::fineMarkers() const
{
    return trim_bar::fineMarkers(m_shownPosition, m_fineWindowStart, m_fineWindowEnd, fineHandle(), m_ink);
}

void RecordingEditController::dragTrimMarker(int index, double seconds, bool released)
{
    // Marker indices depend on whether the playhead is shown, so markerAt maps the index with that
    // flag. The playhead is clamped to the coarse bar's span.
    switch (trim_bar::markerAt(index, m_shownPosition.has_value())) {
    case trim_bar::Marker::playhead: {
        const double at = std::clamp(seconds, 0.0, viewEnd());
        // During the drag the playhead only scrubs; the release commits the position.
        if (released)
            commitScrub(at);
        else
            scrub(at);
        break;
    }
    case trim_bar::Marker::start:
        // The trim handles clamp themselves against the other handle and the total.
        moveTrimStart(seconds);
        break;
    case trim_bar::Marker::end:
        moveTrimEnd(seconds);
        break;
    }
}

void RecordingEditController::dragFineMarker(int index, double seconds, bool released)
{
    const bool playheadShown = trim_bar::fineShowsPlayhead(m_shownPosition, m_fineWindowStart, m_fineWindowEnd);
    // When the fine bar shows the playhead, it is marker 0; every other index moves the fine
    // handle.
    if (playheadShown && index == 0) {
        // The position is clamped to the fine window. For example, with a window of 10–20 s, a
        // drag to 25 gives 20.
        const double at = std::clamp(seconds, m_fineWindowStart, m_fineWindowEnd);
        if (released)
            commitScrub(at);
        else
            scrub(at);
        return;
    }
    setFineHandle(seconds);
}

double RecordingEditController::speed() const
{
    // Without an audio player, speed reads as 1 and setSpeed does nothing.
    return m_audio ? m_audio->state().speed : 1;
}

void RecordingEditController::setSpeed(double speed)
{
    if (m_audio)
        m_audio->setSpeed(speed);
}

} // namespace halcyra
