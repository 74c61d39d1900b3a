// The podcasts screen's OPML import: the file picker, the import and its notices.
#include "podcasts_controller.h"

#include "podcast_library.h"

#include "app/notice_controller.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "platform/platform.h"

#include <QFile>
#include <QLoggingCategory>

namespace halcyra {

namespace {
// The picked file's text, decoded as UTF-8 with malformed bytes replaced (empty for an empty
// file); none when it cannot be read or is larger than the import takes.
std::optional<QString> readOpmlFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}
} // namespace

void PodcastsController::importOpml()
{
    if (!m_registry || m_importing)
        return;
    if (!signedIn()) {
        showNotice(podcastTexts::signInToImport());
        return;
    }
    startDetached(runImport(), QStringLiteral("OPML import failed: "), lcPodcastScreens());
}

void PodcastsController::setImporting(bool importing)
{
    if (importing == m_importing)
        return;
    m_importing = importing;
    Q_EMIT importingChanged();
}

QCoro::Task<> PodcastsController::runImport()
{
    QPointer<PodcastsController> self(this);
    QPointer<Registry> registry = m_registry;
    setImporting(true);
    std::optional<QString> path;
    try {
        auto pick = registry->platform().filePicker().pickFile(
            podcastTexts::importOpml(), {FileFilter{QStringLiteral("OPML files"), {QStringLiteral("*.opml"), QStringLiteral("*.xml")}}});
        path = co_await std::move(pick);
    } catch (const std::exception &error) {
        qCDebug(lcPodcastScreens) << "The file picker failed:" << error.what();
    }
    if (!self || !registry) {
        co_return;
    }
    if (!path || path->isEmpty()) {
        setImporting(false);
        co_return;
    }
    const std::optional<QString> opml = readOpmlFile(*path, maxOpmlBytes);
    if (!opml || opml->isEmpty()) {
        setImporting(false);
        // A file that cannot be read is a failed import; an empty one is nothing to import.
        if (!opml)
            showNotice(podcastTexts::importFailed());
        co_return;
    }
    showNotice(podcastTexts::importing());
    std::optional<QJsonObject> answer;
    try {
        auto import = importSubscriptions(*registry, *opml);
        answer = co_await std::move(import);
        dropCatalogueLists(*registry, {QString(), self ? self->m_appliedText : QString()});
    } catch (const std::exception &error) {
        qCDebug(lcPodcastScreens) << "The OPML import failed:" << error.what();
    }
    if (!self || !registry)
        co_return;
    setImporting(false);
    auto notices = registry->read(noticeControllerProvider);
    notices->hideCurrentSnackBar();
    notices->replaceSnackBar(answer ? opmlImportResultText(*answer) : podcastTexts::importFailed());
}

} // namespace halcyra
