#include "theme.h"

#include "theme_mode.h"

#include "core/registry.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace halcyra {

using namespace std::chrono_literals;

namespace {
// About one step per displayed frame; runs only while the colours blend.
constexpr auto frameInterval = 16ms;
} // namespace

Theme::Theme(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(&registry)
{
    // The mode's entry may be rebuilt (when the account's settings change); follow the new one.
    connect(&registry, &Registry::entryInvalidated, this, [this](const EntryKey &key) {
        if (key == themeModeProvider.keyFor())
            followMode();
    });
    followMode();
    m_current = m_dark ? NeuColors::dark() : NeuColors::light();
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

Theme::~Theme() = default;

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    auto *theme = new Theme(*Registry::instance());
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::JavaScriptOwnership);
    return theme;
}

void Theme::followMode()
{
    if (!m_registry)
        return;
    disconnect(m_modeConnection);
    m_mode = m_registry->read(themeModeProvider);
    m_modeConnection = connect(m_mode.get(), &NotifierBase::stateChanged, this, &Theme::update);
    update();
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    // "system" follows the desktop, which announces a new scheme as a palette change.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qGuiApp)
        update();
    return QObject::eventFilter(watched, event);
}

bool Theme::systemIsDark() const
{
    // Qt 6.4 has no colour-scheme hint; the desktop's window colour tells.
    return qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void Theme::update()
{
    bool dark = false;
    switch (m_mode->state().mode) {
    case ThemeMode::Dark: dark = true; break;
    case ThemeMode::Light: dark = false; break;
    case ThemeMode::System: dark = systemIsDark(); break;
    }
    if (dark == m_dark)
        return;
    m_dark = dark;
    // A change during a change starts from the colours now on screen.
    m_from = m_current;
    m_changeStarted = Scheduler::current().elapsed();
    m_ticker = Scheduler::current().periodic(frameInterval, [this] { tick(); });
    Q_EMIT darkChanged();
}

void Theme::tick()
{
    const auto run = Scheduler::current().elapsed() - m_changeStarted;
    const double t = std::min(1.0, double(run.count()) / double(changeDuration.count()));
    const NeuColors target = m_dark ? NeuColors::dark() : NeuColors::light();
    m_current = NeuColors::lerp(m_from, target, t);
    if (t >= 1.0) {
        m_current = target;
        m_ticker.cancel();
    }
    Q_EMIT colorsChanged();
}

QColor Theme::hoverOverlay() const
{
    QColor c = m_current.ink;
    c.setAlpha(m_dark ? 38 : 22);
    return c;
}

QColor Theme::pressOverlay() const
{
    QColor c = m_current.ink;
    c.setAlpha(52);
    return c;
}

} // namespace halcyra
