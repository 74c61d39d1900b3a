#pragma once

#include <QColor>

namespace halcyra {

// The three colours that differ between the light and the dark look.
struct NeuColors {
    QColor ink;     // outlines, hard shadows, text and icons
    QColor surface; // page and card background
    QColor muted;   // secondary fill (tab bar strip)

    static NeuColors light();
    static NeuColors dark();
    // Channel-wise linear blend, t clamped to 0…1; used while the look changes.
    static NeuColors lerp(const NeuColors &from, const NeuColors &to, double t);

    bool operator==(const NeuColors &) const = default;
};

// Colours shared by both looks.
namespace neu {
inline QColor accent() { return QColor(0xFF, 0xD5, 0x4F); }
inline QColor error() { return QColor(0xEF, 0x53, 0x50); }
inline QColor positive() { return QColor(0xA5, 0xD6, 0xA7); }
// Text and icons drawn on the accent, positive and error colours stay black in both looks.
inline QColor onAccent() { return QColor(0x00, 0x00, 0x00); }
constexpr double outlineWidth = 2.5;
constexpr int cornerRadius = 6;
constexpr int shadowOffset = 3;
} // namespace neu

QColor lerpColor(const QColor &from, const QColor &to, double t);

} // namespace halcyra
