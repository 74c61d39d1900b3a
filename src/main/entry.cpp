#include "entry.h"

#include "services/app_settings.h"
#include "bootstrap.h"

#include "core/errors.h"
#include "core/logging.h"
#include "platform/platform.h"

#include <QGuiApplication>

namespace halcyra {

int runApplication(Platform &platform)
{
    Platform::setCurrent(&platform);
    const AppSettings settings = AppSettings::fromBuildAndEnvironment();
    int exitCode = 0;
    auto runBootstrap = [&] { exitCode = Bootstrap::run(platform); };
    // Looked up first, so the bootstrap runs exactly once and its own errors are never
    // mistaken for a missing reporter.
    if (!platform.hasCrashReporter()) {
        // Without a crash reporter the app still runs; errors are only logged.
        qCWarning(lcApp) << "No crash reporter; starting without one";
        runBootstrap();
        return exitCode;
    }
    platform.crashReporter().init({.reportUrl = settings.crashReportUrl,
                                   .environment = QStringLiteral("production"),
                                   .tracesSampleRate = 0.0,
                                   .release = platform.packageInfo().version},
                                  runBootstrap);
    return exitCode;
}

} // namespace halcyra
