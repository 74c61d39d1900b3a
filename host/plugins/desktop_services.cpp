/*
 * Desktop implementations of the app's URL launcher, connectivity and directory ports, each a thin
 * call into Qt: QDesktopServices for opening, QNetworkInformation for reachability and
 * QStandardPaths for writable folders.
 */
#include "desktop_services.h"

#include <QDesktopServices>
#include <QNetworkInformation>
#include <QStandardPaths>

namespace halcyra::host {

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

// The backend is loaded once here, and whether it loaded decides for the object's whole life
// whether isOnline consults it.
SystemConnectivity::SystemConnectivity()
    : m_backendLoaded(QNetworkInformation::loadDefaultBackend())
{
}

bool SystemConnectivity::isOnline() const
{
    const QNetworkInformation *info = m_backendLoaded ? QNetworkInformation::instance() : nullptr;
    // Without a backend this reports online, and so does every reachability other than
    // Disconnected, including Unknown.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QString StandardDirectories::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardDirectories::dataDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StandardDirectories::cacheDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace halcyra::host
