#include "bootstrap.h"

#include "startup_hooks.h"

#include "app/desktop_integration.h"
#include "app/media_session_bridge.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "platform/platform.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QLocale>
#include <QQmlContext>
#include <QScopeGuard>
#include <QWindow>

extern void qml_register_types_Halcyra();

namespace halcyra {

void Bootstrap::applyProcessDefaults(Platform &platform)
{
    // Numbers, dates and sorting follow en-US everywhere, not only in the window.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (platform.hasCrashReporter()) {
        setDetachedFailureReporter([&platform](std::exception_ptr error, const QString &context) {
            platform.crashReporter().captureException(std::move(error), context);
        });
    }
}

int Bootstrap::run(Platform &platform)
{
    applyProcessDefaults(platform);
    const auto stopReporting = qScopeGuard([] { setDetachedFailureReporter(nullptr); });
    Registry registry(platform);
    Registry::setInstance(&registry);
    qml_register_types_Halcyra();

    QQmlApplicationEngine engine;
    // Qt 6.4 cannot load a module by name: our module lives under qrc:/Halcyra.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &engine, [&platform](const QList<QQmlError> &warnings) {
        for (const auto &warning : warnings) {
            qCWarning(lcApp).noquote() << warning.toString();
            if (platform.hasCrashReporter())
                platform.crashReporter().captureMessage(redactSecrets(warning.toString()));
        }
    });
    // The start-up work begins as the frame is first inserted; nothing waits for it.
    runStartupHooksOnce(registry);
    engine.load(QUrl(QStringLiteral("qrc:/Halcyra/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    // The desktop's media controls and later starts of the program reach the engine and
    // the window through this, while both exist.
    std::unique_ptr<MediaSessionBridge> mediaSession;
    if (MediaSession *session = platform.mediaSession())
        mediaSession = std::make_unique<MediaSessionBridge>(registry, *session, qobject_cast<QWindow *>(engine.rootObjects().constFirst()));
    auto desktop = std::make_unique<DesktopIntegration>(registry, platform, qobject_cast<QWindow *>(engine.rootObjects().constFirst()));
    const int result = QGuiApplication::exec();
    desktop.reset();
    mediaSession.reset();
    Registry::setInstance(nullptr);
    return result;
}

} // namespace halcyra
