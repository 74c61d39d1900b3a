#include "mpv_module_loader.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace halcyra::host {

namespace {

using CreatePlayer = AudioPlayer *(*)();

const QString moduleFile = QStringLiteral(HALCYRA_MPV_MODULE_FILE);

CreatePlayer loadCreatePlayer()
{
    // Never unloaded (QLibrary's destructor leaves it loaded): players made by it may live
    // until the program ends.
    static QLibrary library;
    QStringList failures;
    for (const QString &path : mpvModuleCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        library.setFileName(path);
        if (auto create = reinterpret_cast<CreatePlayer>(library.resolve("halcyraCreateMpvAudioPlayer")))
            return create;
        failures << library.errorString();
    }
    if (failures.isEmpty())
        failures << QStringLiteral("%1 was not found in %2").arg(moduleFile, mpvModuleCandidates().join(QStringLiteral(", ")));
    throw AppError(QStringLiteral("The audio player could not be loaded: ") + failures.join(QStringLiteral("; ")));
}

} // namespace

QStringList mpvModuleCandidates()
{
    QStringList candidates;
    const QString builtDir = QStringLiteral(HALCYRA_MPV_MODULE_DIR);
    bool fromBuildTree = true;
    if (QCoreApplication::instance()) {
        const QDir programDir(QCoreApplication::applicationDirPath());
        candidates << programDir.filePath(moduleFile)
                   << QDir::cleanPath(programDir.filePath(QStringLiteral(HALCYRA_MPV_MODULE_INSTALL_DIR) + u'/' + moduleFile));
        // An installed program uses its own module only: one from a build tree on the same
        // machine may belong to another version.
        const QString buildRoot = QDir::cleanPath(QStringLiteral(HALCYRA_BUILD_ROOT)) + u'/';
        fromBuildTree = QString(programDir.absolutePath() + u'/').startsWith(buildRoot);
    }
    const QString built = QDir(builtDir).filePath(moduleFile);
    if (fromBuildTree && !candidates.contains(built))
        candidates << built;
    return candidates;
}

std::unique_ptr<AudioPlayer> makeMpvAudioPlayer()
{
    // A failed load is tried again at the next open: the listener may install what was missing.
    static CreatePlayer create = nullptr;
    if (!create)
        create = loadCreatePlayer();
    return std::unique_ptr<AudioPlayer>(create());
}

} // namespace halcyra::host
