/*
 * Lists the desktop host's native plugins as pairs of a name and a setup function, and each
 * function installs one service on the Platform it is given. Some entries install nothing because
 * the desktop needs no such service, and the notifications entry installs one only when a session
 * bus connection exists. The crash reporting and database entries read the platform's data
 * directory, and crash reporting also uses its HTTP client, so those must already be available
 * when they run.
 */
#include "host_plugins.h"

#include "plugins/desktop_services.h"
#include "plugins/keychain_store.h"
#include "plugins/mpris/mpris_media_session.h"
#include "plugins/mpv_module_loader.h"
#include "plugins/notifications/freedesktop_notifications.h"
#include "plugins/quick_file_picker.h"
#include "plugins/settings_preferences.h"
#include "plugins/sqlite_database.h"
#include "plugins/tray/sni_tray_icon.h"

#include "platform/crash_reporter.h"
#include "platform/deferred_audio_player.h"
#include "platform/platform.h"

#include <QDir>

namespace halcyra::host {

namespace {
// Shared no-op for the entries whose service the desktop does not need, so the list still names
// every plugin.
void nothingToSetUp(Platform &)
{
}
} // namespace

QList<PluginRegistration> nativePlugins()
{
    return {
        // MPRIS on the session bus: media keys, the desktop shell's player, later starts.
        {QStringLiteral("media session"), [](Platform &p) { p.setMediaSession(MprisMediaSession::startOnSessionBus()); }},
        // PulseAudio and PipeWire need no per-app audio session.
        {QStringLiteral("audio session"), nothingToSetUp},
        {QStringLiteral("network connectivity"),
         [](Platform &p) { p.setConnectivity(std::make_unique<SystemConnectivity>()); }},
        {QStringLiteral("file picker"), [](Platform &p) { p.setFilePicker(std::make_unique<QuickFilePicker>()); }},
        // Sign-in needs only the URL launcher and a loopback listener of the app's own.
        {QStringLiteral("OAuth authorisation"), nothingToSetUp},
        {QStringLiteral("secure storage"), [](Platform &p) { p.setSecureStore(std::make_unique<KeychainStore>()); }},
        {QStringLiteral("audio player"),
         [](Platform &p) {
             // The factory builds a new DeferredAudioPlayer on each call and hands it
             // makeMpvAudioPlayer as the function that makes the underlying player.
             p.setAudioPlayerFactory([] { return std::make_unique<DeferredAudioPlayer>(makeMpvAudioPlayer); });
         }},
        {QStringLiteral("network interface information"),
         [](Platform &p) { p.setNetworkInterfaces(std::make_unique<SystemNetworkInterfaces>()); }},
        {QStringLiteral("application package information"),
         [](Platform &p) {
             // Version, build number, revision and build date come from macros set at build time.
             p.setPackageInfo({QStringLiteral("Halcyra Radio"), QStringLiteral(HALCYRA_VERSION),
                               QStringLiteral(HALCYRA_BUILD_NUMBER), QStringLiteral(HALCYRA_REVISION),
                               QStringLiteral(HALCYRA_BUILD_DATE)});
         }},
        {QStringLiteral("crash and error reporting"),
         [](Platform &p) {
             // Reports go under the data directory's crash-reports folder. The reporter keeps a
             // pointer to the platform's HTTP client, so the Platform must outlive it.
             const QString reports = QDir(p.directories().dataDir()).filePath(QStringLiteral("crash-reports"));
             p.setCrashReporter(std::make_unique<FileCrashReporter>(reports, &p.http()));
         }},
        {QStringLiteral("key-value preferences"),
         [](Platform &p) { p.setPreferences(std::make_unique<SettingsPreferences>()); }},
        {QStringLiteral("embedded SQL database"),
         [](Platform &p) {
             const QString dataDir = p.directories().dataDir();
             // The data directory is read once, at setup, and captured by value. Every later open
             // uses that directory, with only the database name varying.
             p.setDatabaseOpener([dataDir](const QString &name) { return openSqliteDatabase(dataDir, name); });
         }},
        {QStringLiteral("URL launcher"), [](Platform &p) { p.setUrlLauncher(std::make_unique<DesktopUrlLauncher>()); }},
        // New titles in the desktop's notification area, when the listener wants them.
        {QStringLiteral("desktop notifications"),
         [](Platform &p) {
             // With no session bus connection no notifier is set, and the platform keeps whatever
             // it had before.
             if (QDBusConnection::sessionBus().isConnected())
                 p.setDesktopNotifications(std::make_unique<FreedesktopNotifications>());
         }},
        // An icon in the desktop's tray, to keep playing with the window closed.
        {QStringLiteral("tray icon"), [](Platform &p) { p.setTrayIcon(SniTrayIcon::start()); }},
    };
}

} // namespace halcyra::host
