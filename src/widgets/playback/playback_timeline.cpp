/*
 * Draws a QML time bar and turns pointer and key input into signals. Each setter writes into one
 * TimelineScene and calls changed(), which resizes the canvas, schedules a repaint and emits
 * sceneChanged. TimelineCanvas paints that scene through timeline::paintTimeline. Mouse events go
 * to timeline::Gestures with a seek callback that exists only while seeking is enabled. Keyboard
 * focus walks the parts that timeline::keyParts lists. Draggable markers carry callbacks that emit
 * their index and time, so the item reports moves but never moves a marker itself.
 */
#include "playback_timeline.h"

#include "qml_values.h"
#include "timeline_keys.h"
#include "timeline_painter.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickPaintedItem>

namespace halcyra {

// The painted layer; wider than the timeline by a knob's radius on each side, so knobs at
// the ends are not cut off.
class TimelineCanvas : public QQuickPaintedItem {
public:
    // Parented to the timeline, so it is destroyed with it and placed relative to it. The owner is
    // read at paint time for the scene, width, colour and handle size.
    explicit TimelineCanvas(PlaybackTimeline *owner)
        : QQuickPaintedItem(owner)
        , m_owner(owner)
    {
        setAntialiasing(true);
        m_font.setPixelSize(9);
    }
    // Half a knob plus 2 px. With handleSize 16 the canvas reaches 10 px past each end of the
    // timeline.
    double margin() const { return m_owner->handleSize() / 2 + 2; }
    void paint(QPainter *painter) override
    {
        // Shifts the origin by the margin so that painting happens in the timeline's own
        // coordinates, while the canvas itself starts left of it.
        painter->translate(margin(), 0);
        timeline::paintTimeline(*painter, m_owner->scene(), m_owner->width(), m_owner->inkColor(), m_font);
    }

private:
    PlaybackTimeline *m_owner;
    QFont m_font;
};

namespace {
// A missing key reads as 0 or an invalid colour, so a malformed entry still yields a region
// instead of being dropped.
QList<TimelineRegion> parseRegions(const QVariantList &list)
{
    QList<TimelineRegion> regions;
    for (const QVariant &entry : list) {
        const QVariantMap map = entry.toMap();
        regions.append({.start = map.value(QStringLiteral("start")).toDouble(),
                        .end = map.value(QStringLiteral("end")).toDouble(),
                        .color = map.value(QStringLiteral("color")).value<QColor>()});
    }
    return regions;
}
} // namespace

PlaybackTimeline::PlaybackTimeline(QQuickItem *parent)
    : QQuickItem(parent)
    , m_canvas(new TimelineCanvas(this))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setImplicitHeight(40);
    // Gives the view a nonzero end before QML sets one.
    m_scene.viewEnd = 1;
}

PlaybackTimeline::~PlaybackTimeline() = default;

void PlaybackTimeline::changed()
{
    // The scene carries the height, while the width is passed to the painter and the gestures at
    // each call.
    m_scene.height = height();
    const double margin = m_canvas->margin();
    // One margin to the left and two margins wider, so knobs at both ends are drawn in full.
    m_canvas->setPosition(QPointF(-margin, 0));
    m_canvas->setSize(QSizeF(width() + 2 * margin, height()));
    m_canvas->update();
    Q_EMIT sceneChanged();
}

void PlaybackTimeline::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

void PlaybackTimeline::setViewStart(double value)
{
    // An equal value returns early, so a repeated binding neither repaints nor emits.
    if (value == m_scene.viewStart)
        return;
    m_scene.viewStart = value;
    changed();
}

void PlaybackTimeline::setViewEnd(double value)
{
    if (value == m_scene.viewEnd)
        return;
    m_scene.viewEnd = value;
    changed();
}

void PlaybackTimeline::setRegions(const QVariantList &regions)
{
    // The raw list is kept so that the getter returns what QML wrote, while the scene holds the
    // parsed form.
    m_regions = regions;
    m_scene.regions = parseRegions(regions);
    changed();
}

void PlaybackTimeline::setMarkers(const QVariantList &markers)
{
    m_markers = markers;
    // The markers are rebuilt on every write, so the index in the drag signals is the position in
    // the latest list.
    m_scene.markers.clear();
    for (int i = 0; i < markers.size(); ++i) {
        const QVariantMap map = markers[i].toMap();
        // Any style other than Playhead, including a missing one, draws as a handle.
        TimelineMarker marker{
            .time = map.value(QStringLiteral("time")).toDouble(),
            .style = map.value(QStringLiteral("style")).toInt() == Playhead ? MarkerStyle::playhead : MarkerStyle::handle,
            .color = map.value(QStringLiteral("color")).value<QColor>(),
            .draggable = map.value(QStringLiteral("draggable")).toBool(),
        };
        // A draggable marker reports through the signals; the owner moves it.
        if (marker.draggable) {
            // The index i is captured so that the owner learns which entry of its markers list was
            // dragged.
            marker.onDrag = [this, i](double time) { Q_EMIT markerDragged(i, time); };
            marker.onDragEnd = [this, i](double time) { Q_EMIT markerDragEnded(i, time); };
        }
        m_scene.markers.append(std::move(marker));
    }
    changed();
}

void PlaybackTimeline::setSeekEnabled(bool enabled)
{
    if (enabled == m_seekEnabled)
        return;
    m_seekEnabled = enabled;
    // Only emits, because nothing painted depends on this flag. seekCallback and keyParts read it
    // at each event.
    Q_EMIT sceneChanged();
}

static QVariant toVariant(const std::optional<double> &value)
{
    // An empty optional becomes an invalid QVariant, which reaches QML as no value.
    return value ? QVariant(*value) : QVariant();
}

QVariant PlaybackTimeline::windowStart() const { return toVariant(m_scene.windowStart); }
QVariant PlaybackTimeline::windowEnd() const { return toVariant(m_scene.windowEnd); }
QVariant PlaybackTimeline::peaksStart() const { return toVariant(m_scene.peaksStart); }
QVariant PlaybackTimeline::peaksEnd() const { return toVariant(m_scene.peaksEnd); }

void PlaybackTimeline::setWindowStart(const QVariant &value)
{
    // These setters have no equality check, so every write repaints and emits.
    m_scene.windowStart = optionalReal(value);
    changed();
}

void PlaybackTimeline::setWindowEnd(const QVariant &value)
{
    m_scene.windowEnd = optionalReal(value);
    changed();
}

void PlaybackTimeline::setPeaks(const QList<qreal> &peaks)
{
    m_scene.peaks = peaks;
    changed();
}

void PlaybackTimeline::setPeaksStart(const QVariant &value)
{
    m_scene.peaksStart = optionalReal(value);
    changed();
}

void PlaybackTimeline::setPeaksEnd(const QVariant &value)
{
    m_scene.peaksEnd = optionalReal(value);
    changed();
}

void PlaybackTimeline::setShowRuler(bool show)
{
    if (show == m_scene.showRuler)
        return;
    m_scene.showRuler = show;
    changed();
}

void PlaybackTimeline::setTrackThickness(double value)
{
    if (value == m_scene.trackThickness)
        return;
    m_scene.trackThickness = value;
    changed();
}

void PlaybackTimeline::setHandleSize(double value)
{
    if (value == m_scene.handleSize)
        return;
    m_scene.handleSize = value;
    changed();
}

void PlaybackTimeline::setInkColor(const QColor &ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    changed();
}

std::function<void(double)> PlaybackTimeline::seekCallback()
{
    // With seeking off, the gestures get no callback to seek through.
    if (!m_seekEnabled)
        return {};
    return [this](double time) { Q_EMIT seekRequested(time); };
}

void PlaybackTimeline::mousePressEvent(QMouseEvent *event)
{
    // The callback is fetched again at each event, so a change to seekEnabled applies from the
    // next press or move.
    m_gestures.grab(m_scene, seekCallback(), event->position().x(), width());
    event->accept();
}

void PlaybackTimeline::mouseMoveEvent(QMouseEvent *event)
{
    m_gestures.apply(m_scene, seekCallback(), event->position().x(), width());
    event->accept();
}

void PlaybackTimeline::mouseReleaseEvent(QMouseEvent *event)
{
    // Release only finishes the gesture, so no seek callback is needed.
    m_gestures.release(m_scene);
    event->accept();
}

void PlaybackTimeline::mouseUngrabEvent()
{
    // Another item took the pointer (a flick, a popup): forget the target silently.
    m_gestures.cancel();
}

// The focused part is drawn but is not a property, so a repaint suffices and no signal is sent.
void PlaybackTimeline::focusPart(std::optional<int> part)
{
    if (m_scene.focusedPart == part)
        return;
    m_scene.focusedPart = part;
    m_canvas->update();
}

void PlaybackTimeline::focusInEvent(QFocusEvent *event)
{
    QQuickItem::focusInEvent(event);
    // With no parts there is nothing to ring, and focus stays on the item unmarked.
    const QList<int> parts = timeline::keyParts(m_scene, m_seekEnabled);
    if (parts.isEmpty())
        return;
    // Coming back with Shift+Tab lands on the last part, as in a row of controls.
    focusPart(event->reason() == Qt::BacktabFocusReason ? parts.last() : parts.first());
}

void PlaybackTimeline::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    // Clearing the part removes the ring when focus leaves.
    focusPart(std::nullopt);
}

void PlaybackTimeline::keyPressEvent(QKeyEvent *event)
{
    const QList<int> parts = timeline::keyParts(m_scene, m_seekEnabled);
    // at is -1 when no part is focused or when the focused index is no longer among the parts.
    const qsizetype at = m_scene.focusedPart ? parts.indexOf(*m_scene.focusedPart) : -1;
    if (parts.isEmpty() || at < 0) {
        // The markers changed under the keyboard: start again at the first part.
        if (!parts.isEmpty())
            focusPart(parts.first());
        // The key is ignored so that it can still reach other handlers.
        event->ignore();
        return;
    }
    // Shift+Tab may arrive as Backtab or as Tab with Shift, so both count as backwards.
    const bool backwards = event->key() == Qt::Key_Backtab
                           || (event->key() == Qt::Key_Tab && event->modifiers().testFlag(Qt::ShiftModifier));
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        const qsizetype next = at + (backwards ? -1 : 1);
        // Going back from the first part gives -1, so the key is ignored and focus leaves this way
        // as well.
        if (next < 0 || next >= parts.size()) {
            event->ignore(); // past the last part: on to the next control
            return;
        }
        focusPart(parts[next]);
        event->accept();
        return;
    }
    const int part = parts[at];
    // keyTarget gives the new time for this key, or nothing for keys it does not handle, which are
    // then ignored.
    const std::optional<double> target = timeline::keyTarget(m_scene, part, event->key(), event->modifiers());
    if (!target) {
        event->ignore();
        return;
    }
    event->accept();
    // The seek part has no marker, so its target becomes a seek request directly.
    if (part == timeline::seekPart) {
        Q_EMIT seekRequested(*target);
        return;
    }
    // One key press is a whole drag: moved, then let go.
    const TimelineMarker &marker = m_scene.markers[part];
    // The callbacks are copied before they are called, because a handler of markerDragged may set
    // new markers and destroy the entry that the reference points to.
    const auto onDrag = marker.onDrag;
    const auto onDragEnd = marker.onDragEnd;
    if (onDrag)
        onDrag(*target);
    if (onDragEnd)
        onDragEnd(*target);
}

} // namespace halcyra
