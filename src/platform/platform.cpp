/*
 * Implements the Platform accessors and the process-wide pointer to the current instance. Each
 * required port goes through require, which throws a StateError naming the missing plug-in; the
 * audio player factory and database opener get the same check written out. packageInfo is a plain
 * value and never throws.
 */
#include "platform.h"

#include "core/errors.h"

#include <QSqlDatabase>

namespace halcyra {

namespace {
// Not owned: setCurrent stores whatever pointer it is given, and the destructor clears it only
// while it still points to the instance being destroyed.
Platform *g_platform = nullptr;

template<typename T>
T &require(const std::unique_ptr<T> &port, const char *name)
{
    if (!port)
        throw StateError(QStringLiteral("The %1 plug-in is not available").arg(QLatin1String(name)));
    return *port;
}
} // namespace

Platform::Platform() = default;
Platform::~Platform()
{
    // Destroying a platform that is not current leaves the current one in place.
    if (g_platform == this)
        g_platform = nullptr;
}

HttpClient &Platform::http() const { return require(m_http, "HTTP client"); }
SecureStore &Platform::secureStore() const { return require(m_secureStore, "secure storage"); }
Preferences &Platform::preferences() const { return require(m_preferences, "key-value preferences"); }
UrlLauncher &Platform::urlLauncher() const { return require(m_urlLauncher, "URL launcher"); }
FilePicker &Platform::filePicker() const { return require(m_filePicker, "file picker"); }
const PackageInfo &Platform::packageInfo() const { return m_packageInfo; }
CrashReporter &Platform::crashReporter() const { return require(m_crashReporter, "crash and error reporting"); }
NetworkInterfaces &Platform::networkInterfaces() const { return require(m_interfaces, "network interface information"); }
NetworkConnectivity &Platform::connectivity() const { return require(m_connectivity, "network connectivity"); }
AppDirectories &Platform::directories() const { return require(m_directories, "application directories"); }

std::unique_ptr<AudioPlayer> Platform::createAudioPlayer() const
{
    if (!m_audioPlayerFactory)
        throw StateError(QStringLiteral("The audio player plug-in is not available"));
    return m_audioPlayerFactory();
}

QSqlDatabase Platform::openDatabase(const QString &name) const
{
    if (!m_databaseOpener)
        throw StateError(QStringLiteral("The embedded SQL database plug-in is not available"));
    return m_databaseOpener(name);
}

Platform &Platform::current()
{
    // Calling current before setCurrent, or after the current platform was destroyed, throws here.
    if (!g_platform)
        throw StateError(QStringLiteral("No platform has been set up"));
    return *g_platform;
}

void Platform::setCurrent(Platform *platform)
{
    g_platform = platform;
}

} // namespace halcyra
