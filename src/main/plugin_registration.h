#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace halcyra {

class Platform;

// One native plug-in of the host: a name for messages and the function that installs it.
struct PluginRegistration {
    QString name;
    std::function<void(Platform &)> install;
};

// Installs each plug-in on its own: one that throws is reported in a warning naming it,
// and the others are still installed. Returns the names of the plug-ins that failed.
QStringList registerPlugins(Platform &platform, const QList<PluginRegistration> &plugins);

} // namespace halcyra
