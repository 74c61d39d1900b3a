/*
 * Builds the QVariantList regions and markers that PlaybackTimeline draws for the trim editor,
 * both for the whole recording and for a zoomed window around one handle. Regions show the kept
 * selection in full colour and the cut parts faded. Markers list the playhead first when it is
 * shown, then the handles, and markerAt maps a timeline index back through that same order.
 */
#include "recording_trim_bar.h"

#include "widgets/playback/playback_timeline.h"

#include <QVariantMap>

#include <algorithm>

namespace halcyra::trim_bar {

namespace {
constexpr double fineSlackSeconds = 0.05;

// The colour is taken by value, so the shared constant stays untouched; only the alpha changes, to
// outsideAlpha.
QColor faded(QColor color)
{
    color.setAlpha(outsideAlpha);
    return color;
}

QVariantMap region(double start, double end, const QColor &color)
{
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}, {QStringLiteral("color"), color}};
}

QVariantMap marker(double time, PlaybackTimeline::Style style, const QColor &color)
{
    // Every marker, the playhead included, is marked draggable; style is stored as its int value.
    return {{QStringLiteral("time"), time},
            {QStringLiteral("style"), int(style)},
            {QStringLiteral("color"), color},
            {QStringLiteral("draggable"), true}};
}
} // namespace

double viewEnd(double total)
{
    return total > 0 ? total : 1;
}

QVariantList regions(double start, double end, double total)
{
    // Three regions in order: before start faded, start to end in full colour, end to total faded.
    return {region(0, start, faded(selectionColor)), region(start, end, selectionColor),
            region(end, total, faded(selectionColor))};
}

QVariantList markers(std::optional<double> position, double start, double end, double total, const QColor &ink)
{
    QVariantList list;
    // With a total of 0, viewEnd is 1, so a position of 3.2 is drawn at 1.
    if (position)
        list << marker(std::clamp(*position, 0.0, viewEnd(total)), PlaybackTimeline::Playhead, ink);
    list << marker(start, PlaybackTimeline::Handle, handleColor) << marker(end, PlaybackTimeline::Handle, handleColor);
    return list;
}

Marker markerAt(int index, bool hasPlayhead)
{
    // This must match the order that markers and fineMarkers build. With a playhead, index 0 gives
    // -1 (the playhead), 1 the start and 2 the end. Without one, 0 is the start and every higher
    // index is the end.
    const int handleIndex = hasPlayhead ? index - 1 : index;
    if (handleIndex < 0)
        return Marker::playhead;
    return handleIndex == 0 ? Marker::start : Marker::end;
}

QVariantList fineRegions(bool endSide, double windowStart, double windowEnd, double handle)
{
    // On the end side the kept part lies left of the handle; on the start side it lies right of
    // it.
    if (endSide)
        return {region(windowStart, handle, selectionColor), region(handle, windowEnd, faded(selectionColor))};
    return {region(windowStart, handle, faded(selectionColor)), region(handle, windowEnd, selectionColor)};
}

bool fineShowsPlayhead(std::optional<double> position, double windowStart, double windowEnd)
{
    // For a window of 10 to 12 s, a position of 12.04 is still shown (drawn clamped at 12) while
    // 12.06 is not. No position means no playhead.
    return position && *position >= windowStart - fineSlackSeconds && *position <= windowEnd + fineSlackSeconds;
}

QVariantList fineMarkers(std::optional<double> position, double windowStart, double windowEnd, double handle,
                         const QColor &ink)
{
    QVariantList list;
    if (fineShowsPlayhead(position, windowStart, windowEnd))
        list << marker(std::clamp(*position, windowStart, windowEnd), PlaybackTimeline::Playhead, ink);
    list << marker(handle, PlaybackTimeline::Handle, handleColor);
    return list;
}

} // namespace halcyra::trim_bar
