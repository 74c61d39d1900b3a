/*
 * Holds the signed-in listener's recordings list. load publishes a loading state, then the list or
 * the error; delete, update and crop each reload after the service answers. Uploads listed in a
 * JSON file in the recordings folder are retried on sign-in, after a list the service answers, and
 * at startup through a hook registered during static initialisation. The token and the client are
 * fetched from the registry at each call.
 */
#include "recordings_library.h"

#include "app_settings_provider.h"
#include "recordings_library_pending.h"

#include "core/errors.h"
#include "core/start_detached.h"
#include "main/startup_hooks.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "platform/platform.h"

#include <QPointer>

// Info messages and above are logged by default; failures of detached loads and uploads are logged
// here.
Q_LOGGING_CATEGORY(lcRecordingsLibrary, "halcyra.recordings", QtInfoMsg)

namespace halcyra {

using namespace std::chrono_literals;

RecordingsLibraryNotifier::RecordingsLibraryNotifier(Registry &registry, std::shared_ptr<PendingUploads> pending)
    : Notifier(RecordingsLibraryState::data({}))
    , m_registry(registry)
    , m_pending(std::move(pending))
    , m_retryDelay(firstRetryDelay)
{
    // A sign-in (or the account read back from storage after start) sends what waits.
    const auto signedIn = [](const MarlowenState &state) { return state.accessToken && !state.accessToken->isEmpty(); };
    // A retry starts only on a change to signed in while something is pending; signing out does
    // nothing.
    listen(registry.read(storeProvider).get(), signedIn, [this](bool, bool nowSignedIn) {
        if (nowSignedIn && !m_pending->all().isEmpty())
            startDetached(retryPendingUploads(), QStringLiteral("Failed to upload recording: "), lcRecordingsLibrary());
    }, this);
}

RecordingsLibraryNotifier::~RecordingsLibraryNotifier() = default;

std::optional<QString> RecordingsLibraryNotifier::accessToken() const
{
    std::optional<QString> token = m_registry.read(storeProvider)->state().accessToken;
    // An empty token counts as signed out, the same as no token.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

std::shared_ptr<RecordingsApi> RecordingsLibraryNotifier::api() const
{
    return m_registry.read(recordingsApiProvider);
}

QCoro::Task<> RecordingsLibraryNotifier::load()
{
    const std::optional<QString> token = accessToken();
    if (!token) {
        publish(RecordingsLibraryState::data({}));
        co_return;
    }
    publish(RecordingsLibraryState::loading());
    QPointer<RecordingsLibraryNotifier> self(this);
    // The client is taken before the wait, so this request keeps the same client even if the
    // provider is rebuilt meanwhile.
    std::shared_ptr<RecordingsApi> client = api();
    RecordingsLibraryState next;
    // Only a real answer triggers the retry below; an error publishes the failed state and sends
    // nothing.
    bool answered = false;
    try {
        next = RecordingsLibraryState::data(co_await client->list(token));
        answered = true;
    } catch (...) {
        next = RecordingsLibraryState::error(std::current_exception());
    }
    // The notifier may have been destroyed while the request ran; then nothing is published.
    if (!self)
        co_return;
    self->publish(std::move(next));
    // The service answers again: whatever waits on this computer goes now.
    if (answered && !self->m_pending->all().isEmpty())
        startDetached(self->retryPendingUploads(), QStringLiteral("Failed to upload recording: "), lcRecordingsLibrary());
}

QCoro::Task<> RecordingsLibraryNotifier::deleteRecording(QString id)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<RecordingsLibraryNotifier> self(this);
    std::shared_ptr<RecordingsApi> client = api();
    // A failure throws to the caller and skips the reload.
    co_await client->remove(token, std::move(id));
    if (self)
        co_await self->load();
}

QCoro::Task<> RecordingsLibraryNotifier::updateRecording(QString id, QString trackTitle, QString stationName,
                                                         QString description, QStringList tags)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<RecordingsLibraryNotifier> self(this);
    std::shared_ptr<RecordingsApi> client = api();
    QCoro::Task<Recording> updating = client->updateMetadata(token, std::move(id), std::move(trackTitle),
                                                            std::move(stationName), std::move(description), std::move(tags));
    co_await std::move(updating);
    if (self)
        co_await self->load();
}

QCoro::Task<Recording> RecordingsLibraryNotifier::cropRecording(QString id, double startSec, double endSec)
{
    const std::optional<QString> token = accessToken();
    // Crop returns a value, so being signed out throws instead of returning quietly.
    if (!token)
        throw StateError(QStringLiteral("Not logged in"));
    QPointer<RecordingsLibraryNotifier> self(this);
    std::shared_ptr<RecordingsApi> client = api();
    Recording cropped = co_await client->crop(token, std::move(id), startSec, endSec);
    // The cropped recording is still returned if the notifier is gone, just without a reload.
    if (self)
        co_await self->load();
    co_return cropped;
}

const Provider<RecordingsApi> recordingsApiProvider{
    .name = QStringLiteral("recordingsApi"),
    .create = [](Ref &ref) {
        // Watching the user and token pair rebuilds the client when either one changes.
        const auto account = ref.watch(storeProvider, [](const MarlowenState &state) {
            return std::make_pair(state.user, state.accessToken);
        });
        auto api = std::make_shared<RecordingsApi>(ref.read(appSettingsProvider)->serviceUrl, ref.watch(authClientProvider));
        // Only the token goes to the client; the user is watched just to trigger rebuilds.
        api->setBearerToken(account.second);
        return api;
    },
};

const Provider<RecordingsLibraryNotifier> recordingsLibraryProvider{
    .name = QStringLiteral("recordingsLibrary"),
    .create = [](Ref &ref) {
        // The pending list sits in the same recordings folder the recorder writes to.
        auto pending = std::make_shared<PendingUploads>(ref.platform().directories().dataDir()
                                                        + QStringLiteral("/recordings/pending-uploads.json"));
        return std::make_shared<RecordingsLibraryNotifier>(ref.registry(), std::move(pending));
    },
};

namespace {
// Runs during static initialisation and only registers the hook; the work happens when the startup
// hooks run with the registry.
const bool libraryHookAdded = [] {
    addStartupHook({.name = QStringLiteral("load the recordings library"), .run = [](Registry &registry) {
                        RecordingsLibraryNotifier *library = registry.read(recordingsLibraryProvider).get();
                        // Both tasks start without waiting. An answered list may start another
                        // retry, which sends only uploads that are not already under way.
                        startDetached(library->load(), QStringLiteral("Failed to load recordings: "), lcRecordingsLibrary());
                        startDetached(library->retryPendingUploads(), QStringLiteral("Failed to upload recording: "),
                                      lcRecordingsLibrary());
                    }});
    return true;
}();
} // namespace

} // namespace halcyra
