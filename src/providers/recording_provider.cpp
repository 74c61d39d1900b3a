/*
 * Runs the app's one stream recording. The provider builds the notifier and forwards each finished
 * file to the recordings library for upload. Each start creates a recorder whose callbacks are
 * bound to a generation number. A stop, a self-ended recording and destruction all raise that
 * number, so late progress from a dropped recorder is ignored, while finished files are still
 * handed over.
 */
#include "recording_provider.h"

#include "app/notice_controller.h"
#include "core/scheduler.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "platform/platform.h"
#include "recordings_library.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>

namespace halcyra {

const Provider<RecordingNotifier> activeRecordingProvider{
    .name = QStringLiteral("activeRecording"),
    .create =
        [](Ref &ref) {
            // The http member uses shared_ptr's aliasing constructor with an empty owner, so it
            // points at the platform's client without owning it.
            auto notifier = std::make_shared<RecordingNotifier>(RecordingDependencies{
                .account = ref.read(storeProvider),
                // The platform's client outlives the registry; its connections are per request.
                .http = std::shared_ptr<HttpClient>(std::shared_ptr<HttpClient>(), &ref.platform().http()),
                .recordingsDir = ref.platform().directories().dataDir() + QStringLiteral("/recordings"),
                .notices = ref.read(noticeControllerProvider),
            });
            // Each finished file goes to the library, which keeps it until the service has it.
            std::weak_ptr<RecordingsLibraryNotifier> library = ref.read(recordingsLibraryProvider);
            // The notifier is the context object, so the connection ends with it; the weak pointer
            // lets a library that is already gone receive nothing.
            QObject::connect(notifier.get(), &RecordingNotifier::recordingComplete, notifier.get(),
                             [library](const Recording &recording) {
                                 if (std::shared_ptr<RecordingsLibraryNotifier> target = library.lock())
                                     startDetached(target->uploadRecording(recording),
                                                   QStringLiteral("Failed to upload recording: "));
                             });
            return notifier;
        },
};

// Only fields set in changes are replaced: copyWith({.bytesWritten = 4096}) keeps the title, the
// station and the start time.
ActiveRecordingState ActiveRecordingState::copyWith(const Changes &changes) const
{
    ActiveRecordingState next = *this;
    if (changes.bytesWritten)
        next.bytesWritten = *changes.bytesWritten;
    if (changes.currentTrackTitle)
        next.currentTrackTitle = changes.currentTrackTitle;
    return next;
}

RecordingNotifier::RecordingNotifier(RecordingDependencies dependencies, QObject *parent)
    : Notifier<ActiveRecordingState>(ActiveRecordingState::idle(), parent)
    , m_dependencies(std::move(dependencies))
{
}

RecordingNotifier::~RecordingNotifier()
{
    // Stops without waiting; the last file is still reported while this is whole.
    ++m_generation;
    // The generation is raised first, so progress from the recorder being reset is ignored.
    m_recorder.reset();
}

RecordingNotifier *RecordingNotifier::create(QQmlEngine *, QJSEngine *)
{
    // Gives QML the registry's instance, so QML and C++ share one notifier; CppOwnership stops the
    // QML engine from deleting it.
    auto *notifier = Registry::instance()->read(activeRecordingProvider).get();
    QQmlEngine::setObjectOwnership(notifier, QQmlEngine::CppOwnership);
    return notifier;
}

QCoro::Task<> RecordingNotifier::startRecording(RadioStation station)
{
    QPointer<RecordingNotifier> self(this);
    // With no account or no token, nothing starts and the state stays as it was.
    if (!m_dependencies.account || !m_dependencies.account->state().accessToken)
        co_return;
    if (isRecording()) {
        // The old recording is fully stopped before the new one is set up; if the notifier died
        // during the wait, return.
        co_await stopRecording();
        if (!self)
            co_return;
    }
    // This recorder's callbacks carry the new generation, so any earlier recorder's progress now
    // fails the check.
    const quint64 generation = ++m_generation;
    QDir().mkpath(m_dependencies.recordingsDir);
    StreamRecorderSettings settings{.stationName = station.name,
                                    .stationUuid = station.stationuuid,
                                    .codec = station.codec,
                                    .bitrate = station.bitrate,
                                    .outputDir = m_dependencies.recordingsDir};
    m_recorder = std::make_unique<StreamRecorderService>(m_dependencies.http, settings,
                                                         callbacksFor(generation, settings), m_dependencies.openSink);
    publish(ActiveRecordingState{.status = RecordingStatus::recording,
                                 .stationUuid = station.stationuuid,
                                 .currentTrackTitle = std::nullopt,
                                 .bytesWritten = 0,
                                 .startedAt = Scheduler::current().now().toLocalTime()});
    // Prefers the resolved stream address and falls back to the listed one when it is empty.
    const QString address = station.urlResolved.isEmpty() ? station.url : station.urlResolved;
    // A stop meanwhile drops the recorder; its start then returns without touching it.
    auto started = m_recorder->start(QUrl(address));
    co_await std::move(started);
}

QCoro::Task<> RecordingNotifier::stopRecording()
{
    // Raised before the wait, so progress and a self-stop that arrive while the recorder stops are
    // both ignored.
    ++m_generation;
    // Moving the recorder out empties m_recorder at once, while this frame keeps it alive until
    // its stop finishes.
    if (auto recorder = std::move(m_recorder)) {
        QPointer<RecordingNotifier> self(this);
        auto stopping = recorder->stop();
        co_await std::move(stopping);
        if (!self)
            co_return;
    }
    // Also reached when nothing was recording, so a second stop just publishes idle again.
    publish(ActiveRecordingState::idle());
}

StreamRecorderCallbacks RecordingNotifier::callbacksFor(quint64 generation, const StreamRecorderSettings &settings)
{
    QPointer<RecordingNotifier> self(this);
    return StreamRecorderCallbacks{
        // Every file is handed over, even one that ends after its recording was replaced.
        .onRecordingComplete =
            [self, settings](const RecordedFile &file) {
                if (self)
                    Q_EMIT self->recordingComplete(recordingOf(file, settings));
            },
        .onFileStarted =
            [self, generation](const QString &, const QString &title) {
                // The first argument is ignored; only the title is published.
                if (self && generation == self->m_generation)
                    self->publish(self->state().copyWith({.currentTrackTitle = title}));
            },
        .onBytesWritten =
            [self, generation](qint64 total) {
                if (self && generation == self->m_generation)
                    self->publish(self->state().copyWith({.bytesWritten = total}));
            },
        .onStoppedByItself = [self, generation](const QString &notice) {
            if (self)
                self->onStoppedByItself(generation, notice);
        },
    };
}

void RecordingNotifier::onStoppedByItself(quint64 generation, const QString &notice)
{
    // A self-stop from a recorder that was already replaced is dropped.
    if (generation != m_generation)
        return;
    // Raised before the reset, so callbacks fired while the recorder is destroyed are ignored.
    ++m_generation;
    m_recorder.reset();
    publish(ActiveRecordingState::idle());
    // Notices may be null; then the reason is not shown.
    if (m_dependencies.notices)
        m_dependencies.notices->showSnackBar(notice);
}

} // namespace halcyra
