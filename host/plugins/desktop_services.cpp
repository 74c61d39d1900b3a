#include "desktop_services.h"

#include <QDesktopServices>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QStandardPaths>

namespace halcyra::host {

QCoro::Task<bool> DesktopUrlLauncher::open(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

QList<InterfaceAddress> SystemNetworkInterfaces::ipv4Addresses() const
{
    QList<InterfaceAddress> addresses;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append({nic.name(), entry.ip(), entry.prefixLength()});
        }
    }
    return addresses;
}

SystemConnectivity::SystemConnectivity()
    : m_backendLoaded(QNetworkInformation::loadDefaultBackend())
{
}

bool SystemConnectivity::isOnline() const
{
    const QNetworkInformation *info = m_backendLoaded ? QNetworkInformation::instance() : nullptr;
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
