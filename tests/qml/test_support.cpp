#include "test_support.h"

#include "core/registry.h"
#include "theme/theme_mode.h"

#include <QDir>

void TestSupport::setThemeMode(const QString &mode)
{
    halcyra::Registry::instance()->read(halcyra::themeModeProvider)->setMode(halcyra::themeModeFromName(mode));
}

QString TestSupport::screenshotPath(const QString &name) const
{
    QDir dir(QStringLiteral(HALCYRA_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}
