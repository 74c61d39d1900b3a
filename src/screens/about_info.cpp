/*
 * Fills the about screen's texts from the platform's package information once QML has finished
 * creating the object, then emits loaded so the bound properties refresh.
 */
#include "about_info.h"

#include "core/registry.h"
#include "platform/platform.h"

namespace halcyra {

QString AboutInfo::description() const
{
    return QStringLiteral("An audio player with a focus on internet radio.");
}

QString AboutInfo::versionLine(const PackageInfo &info)
{
    return QStringLiteral("Version ") + info.version;
}

QString AboutInfo::buildLine(const PackageInfo &info)
{
    return QStringLiteral("Build ") + info.revision + QStringLiteral(" \u00B7 ") + info.buildDate;
}

void AboutInfo::componentComplete()
{
    // Without a registry, load never runs: loading stays true and the texts stay empty.
    if (Registry *registry = Registry::instance())
        load(registry->platform().packageInfo());
}

void AboutInfo::load(const PackageInfo &info)
{
    // An empty appName falls back to the fixed product name.
    m_appName = info.appName.isEmpty() ? QStringLiteral("Halcyra Radio") : info.appName;
    m_versionText = versionLine(info);
    m_buildText = buildLine(info);
    m_loading = false;
    Q_EMIT loaded();
}

} // namespace halcyra
