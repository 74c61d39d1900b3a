/*
 * Defines the light and dark palettes as fixed RGB values and blends between them channel by
 * channel, so a change of look can pass through intermediate palettes.
 */
#include "neu_colors.h"

#include <QtMath>

#include <algorithm>

namespace halcyra {

NeuColors NeuColors::light()
{
    return {.ink = QColor(0x00, 0x00, 0x00), .surface = QColor(0xFF, 0xFD, 0xF5), .muted = QColor(0xEA, 0xE8, 0xE0)};
}

NeuColors NeuColors::dark()
{
    return {.ink = QColor(0xF4, 0xF0, 0xE6), .surface = QColor(0x1B, 0x1B, 0x1F), .muted = QColor(0x38, 0x38, 0x40)};
}

QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Each 8-bit channel is interpolated and rounded: halfway from 0 to 255 gives 127.5, which
    // rounds to 128. Alpha is blended like the other channels.
    const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

NeuColors NeuColors::lerp(const NeuColors &from, const NeuColors &to, double t)
{
    return {.ink = lerpColor(from.ink, to.ink, t),
            .surface = lerpColor(from.surface, to.surface, t),
            .muted = lerpColor(from.muted, to.muted, t)};
}

} // namespace halcyra
