#pragma once

#include "platform/network_interfaces.h"
#include "platform/ports.h"

namespace halcyra::host {

// Opens addresses with the desktop's default handler (xdg-open and friends).
class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> open(QUrl url) override;
};

// Reachability from Qt's network information backend; assumed online when none is available.
class SystemConnectivity final : public NetworkConnectivity {
public:
    SystemConnectivity();
    bool isOnline() const override;

private:
    bool m_backendLoaded = false;
};

// The XDG documents, data and cache folders of the app.
class StandardDirectories final : public AppDirectories {
public:
    QString documentsDir() const override;
    QString dataDir() const override;
    QString cacheDir() const override;
};

} // namespace halcyra::host
