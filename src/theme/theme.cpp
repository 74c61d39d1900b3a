#include "theme.h"

#include "theme_mode.h"

#include "core/registry.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QStyleHints>

namespace halcyra {

Theme::Theme(std::shared_ptr<ThemeModeNotifier> mode, QObject *parent)
    : QObject(parent)
    , m_mode(std::move(mode))
{
    connect(m_mode.get(), &NotifierBase::stateChanged, this, &Theme::changed);
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    // "system" follows the desktop, which announces a new scheme as a palette change.
    if (event->type() == QEvent::ApplicationPaletteChange && m_mode->state().mode == ThemeMode::System)
        Q_EMIT changed();
    return QObject::eventFilter(watched, event);
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    auto *theme = new Theme(Registry::instance()->read(themeModeProvider));
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::JavaScriptOwnership);
    return theme;
}

bool Theme::systemIsDark() const
{
    // Qt 6.4 has no colour-scheme hint; the desktop's window colour tells.
    return qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool Theme::isDark() const
{
    switch (m_mode->state().mode) {
    case ThemeMode::Dark: return true;
    case ThemeMode::Light: return false;
    case ThemeMode::System: break;
    }
    return systemIsDark();
}

QColor Theme::background() const { return isDark() ? QColor(0x1f, 0x23, 0x2a) : QColor(0xe6, 0xe9, 0xef); }
QColor Theme::surface() const { return isDark() ? QColor(0x29, 0x2e, 0x37) : QColor(0xee, 0xf1, 0xf6); }
QColor Theme::text() const { return isDark() ? QColor(0xe8, 0xea, 0xee) : QColor(0x2b, 0x30, 0x3a); }
QColor Theme::mutedText() const { return isDark() ? QColor(0x9a, 0xa1, 0xad) : QColor(0x6b, 0x72, 0x80); }
QColor Theme::accent() const { return QColor(0x4f, 0x7c, 0xff); }

} // namespace halcyra
