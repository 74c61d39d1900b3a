#include "neu_style.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>

namespace halcyra {

QString neuStyleName()
{
    return QStringLiteral("Halcyra.Neu");
}

void useNeuStyle()
{
    QQuickStyle::setStyle(neuStyleName());
    QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
    // Inter when installed; fontconfig falls back to the system sans otherwise.
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    QGuiApplication::setFont(font);
}

} // namespace halcyra
