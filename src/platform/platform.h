/*
 * Declares Platform, which owns one implementation of each operating-system port and hands it out
 * by reference. Setters install or replace implementations and take ownership. Accessors for
 * required ports throw when nothing was installed, while the media session, notifications and tray
 * icon accessors return a null pointer instead. Audio players are made afresh by a factory and
 * databases are opened by a function rather than held. One instance is published for the whole
 * process through setCurrent and reached through current.
 */
#pragma once

#include "audio_player.h"
#include "desktop_notifications.h"
#include "http_client.h"
#include "media_session.h"
#include "ports.h"
#include "tray_icon.h"

#include <QString>

#include <functional>
#include <memory>

class QSqlDatabase;

namespace halcyra {

// Holds one implementation of each port. A port that no plug-in provided throws a StateError
// naming it, so a missing platform service is reported instead of silently doing nothing.
class Platform {
public:
    using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;
    using DatabaseOpener = std::function<QSqlDatabase(const QString &name)>;

    Platform();
    // Defined out of line; it clears the process-wide pointer if this instance is current.
    ~Platform();
    // Copying is disabled: the ports are held by unique_ptr, and the global pointer refers to a
    // single instance.
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;

    // A returned reference is valid only until the matching setter replaces the implementation or
    // the platform is destroyed.
    HttpClient &http() const;
    SecureStore &secureStore() const;
    Preferences &preferences() const;
    UrlLauncher &urlLauncher() const;
    FilePicker &filePicker() const;
    const PackageInfo &packageInfo() const;
    CrashReporter &crashReporter() const;
    NetworkInterfaces &networkInterfaces() const;
    NetworkConnectivity &connectivity() const;
    AppDirectories &directories() const;
    // Each call builds a new player through the factory, and the caller owns it.
    std::unique_ptr<AudioPlayer> createAudioPlayer() const;
    QSqlDatabase openDatabase(const QString &name) const;
    // Optional: without one (no session bus) the desktop's media controls do not see us.
    MediaSession *mediaSession() const { return m_mediaSession.get(); }
    // Optional: without one, new titles are not announced on the desktop.
    DesktopNotifications *desktopNotifications() const { return m_notifications.get(); }
    // Optional: without one, closing the window always quits.
    TrayIcon *trayIcon() const { return m_trayIcon.get(); }

    // These let callers test for a port without catching the StateError that its accessor would
    // throw.
    bool hasAudioPlayer() const { return bool(m_audioPlayerFactory); }
    bool hasSecureStore() const { return bool(m_secureStore); }
    bool hasCrashReporter() const { return bool(m_crashReporter); }

    // Each setter destroys any earlier implementation at once; passing nullptr makes the accessor
    // throw again.
    void setHttp(std::unique_ptr<HttpClient> client) { m_http = std::move(client); }
    void setSecureStore(std::unique_ptr<SecureStore> store) { m_secureStore = std::move(store); }
    void setPreferences(std::unique_ptr<Preferences> preferences) { m_preferences = std::move(preferences); }
    void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher) { m_urlLauncher = std::move(launcher); }
    void setFilePicker(std::unique_ptr<FilePicker> picker) { m_filePicker = std::move(picker); }
    void setPackageInfo(PackageInfo info) { m_packageInfo = std::move(info); }
    void setCrashReporter(std::unique_ptr<CrashReporter> reporter) { m_crashReporter = std::move(reporter); }
    void setNetworkInterfaces(std::unique_ptr<NetworkInterfaces> interfaces) { m_interfaces = std::move(interfaces); }
    void setConnectivity(std::unique_ptr<NetworkConnectivity> connectivity) { m_connectivity = std::move(connectivity); }
    void setDirectories(std::unique_ptr<AppDirectories> directories) { m_directories = std::move(directories); }
    void setAudioPlayerFactory(AudioPlayerFactory factory) { m_audioPlayerFactory = std::move(factory); }
    void setDatabaseOpener(DatabaseOpener opener) { m_databaseOpener = std::move(opener); }
    void setMediaSession(std::unique_ptr<MediaSession> session) { m_mediaSession = std::move(session); }
    void setDesktopNotifications(std::unique_ptr<DesktopNotifications> notifications) { m_notifications = std::move(notifications); }
    void setTrayIcon(std::unique_ptr<TrayIcon> icon) { m_trayIcon = std::move(icon); }

    // The process-wide platform, set once by the entry point (or a test).
    static Platform &current();
    // Takes no ownership: the caller must keep the platform alive while it is current.
    static void setCurrent(Platform *platform);

private:
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SecureStore> m_secureStore;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<UrlLauncher> m_urlLauncher;
    std::unique_ptr<FilePicker> m_filePicker;
    // Held by value, so packageInfo always returns something, with empty fields if setPackageInfo
    // was never called.
    PackageInfo m_packageInfo;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<NetworkInterfaces> m_interfaces;
    std::unique_ptr<NetworkConnectivity> m_connectivity;
    std::unique_ptr<AppDirectories> m_directories;
    AudioPlayerFactory m_audioPlayerFactory;
    DatabaseOpener m_databaseOpener;
    std::unique_ptr<MediaSession> m_mediaSession;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<TrayIcon> m_trayIcon;
};

} // namespace halcyra
