/*
 * Runs the recording editor. setRecording copies the record into editable fields and loads it into
 * the shared audio player, paused, then fetches its waveform. The trim range is kept in seconds
 * between 0 and the known total. crop sends that range to the recordings library and reloads the
 * player with the result, and save sends the trimmed fields and then asks the screen to close.
 * Each coroutine keeps a QPointer to the controller and checks m_left after awaiting, so an editor
 * that has been left is not updated.
 */
#include "recording_edit_screen.h"

#include "recording_rules.h"

#include "app/notice_controller.h"
#include "core/errors.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/recordings_library.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

RecordingEditController::RecordingEditController(QObject *parent)
    : QObject(parent)
{
    // Every trim change redraws both timelines, so each trimChanged emit also covers barsChanged.
    connect(this, &RecordingEditController::trimChanged, this, &RecordingEditController::barsChanged);
    setRegistry(Registry::instance());
}

RecordingEditController::~RecordingEditController()
{
    // Stops playback updates from reaching this object once it is destroyed.
    disconnect(m_playbackConnection);
}

void RecordingEditController::setRegistry(Registry *registry)
{
    m_registry = registry;
    // The player is read once here. Without one, loadPlayer reports "Not logged in." instead of
    // loading.
    m_audio = registry ? registry->read(audioPlayerProvider) : nullptr;
    watchPlayback();
}

void RecordingEditController::setRecordingValue(const QVariant &value)
{
    // A value that is not a Recording is ignored, and the editor stays as it was.
    if (value.canConvert<Recording>())
        setRecording(value.value<Recording>());
}

void RecordingEditController::setRecording(const Recording &recording)
{
    m_recording = recording;
    m_title = recording.trackTitle;
    m_station = recording.stationName;
    m_description = recording.description;
    m_tags = recording.tags;
    // Clears any half-typed tag left from the previous recording.
    m_tagInput.clear();
    Q_EMIT recordingChanged();
    Q_EMIT fieldsChanged();
    startDetached(loadPlayer(), QStringLiteral("Loading the recording failed: "));
}

std::optional<QString> RecordingEditController::accessToken() const
{
    if (!m_registry)
        return std::nullopt;
    std::optional<QString> token = m_registry->read(storeProvider)->state().accessToken;
    // An empty stored token counts as no token.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

void RecordingEditController::notify(const QString &text)
{
    if (m_registry)
        m_registry->read(noticeControllerProvider)->showSnackBar(text);
}

QCoro::Task<> RecordingEditController::loadPlayer()
{
    const std::optional<QString> token = accessToken();
    if (!token || !m_audio) {
        m_loading = false;
        m_errorText = QStringLiteral("Not logged in.");
        Q_EMIT trimChanged();
        co_return;
    }
    m_loading = true;
    m_errorText.clear();
    Q_EMIT trimChanged();
    QPointer<RecordingEditController> self(this);
    // Local copies are taken for use across the awaits; the player is held by shared_ptr so it
    // stays alive until the calls finish.
    std::shared_ptr<AudioNotifier> audio = m_audio;
    const Recording recording = m_recording;
    std::optional<double> total;
    try {
        const QUrl address = m_registry->read(recordingsApiProvider)->audioUrl(token, recording.id);
        // Loads the recording as a one-item queue, then pauses, so the editor opens without
        // playing.
        QCoro::Task<> opening = audio->playRecording(recording, address, {recording});
        co_await std::move(opening);
        co_await audio->pause();
        // The recording's own duration comes first, and the player's is the fallback. Both are in
        // milliseconds, so 90500 gives 90.5 s. With neither, total stays empty and trimming is
        // refused.
        if (const auto length = recording.duration())
            total = double(length->count()) / 1000;
        else if (audio->state().duration)
            total = double(audio->state().duration->count()) / 1000;
    } catch (...) {
        if (self && !self->m_left) {
            self->m_loading = false;
            self->m_errorText = QStringLiteral("Could not load audio: ") + errorText(std::current_exception());
            Q_EMIT self->trimChanged();
        }
        co_return;
    }
    if (!self || self->m_left)
        co_return;
    m_loading = false;
    m_total = total;
    m_trimStart = 0;
    // A fresh load selects the whole recording; an unknown total gives a range of 0–0.
    m_trimEnd = total.value_or(0);
    m_peaks.clear();
    m_playing = false;
    m_pausedAt = 0;
    Q_EMIT trimChanged();
    Q_EMIT headChanged();
    // The waveform is optional and loads after the player, so the bars appear first as a plain
    // track.
    startDetached(loadWaveform(*token), QStringLiteral("Loading the waveform failed: "));
}

QCoro::Task<> RecordingEditController::loadWaveform(QString token)
{
    QPointer<RecordingEditController> self(this);
    std::shared_ptr<RecordingsApi> api = m_registry->read(recordingsApiProvider);
    QList<double> peaks;
    try {
        peaks = co_await api->waveform(token, m_recording.id);
    } catch (...) {
        co_return; // the bars show a plain track
    }
    // An empty peak list also leaves the plain track.
    if (!self || self->m_left || peaks.isEmpty())
        co_return;
    self->m_peaks = QList<qreal>(peaks.begin(), peaks.end());
    Q_EMIT self->trimChanged();
}

QString RecordingEditController::trimMessage() const
{
    // No message shows while loading, and an error takes precedence over the missing-duration
    // note.
    if (m_loading)
        return {};
    if (!m_errorText.isEmpty())
        return m_errorText;
    if (!m_total)
        return QStringLiteral("This recording has no known duration and can't be trimmed.");
    return {};
}

QString RecordingEditController::startText() const { return trimTimeText(m_trimStart); }
QString RecordingEditController::lengthText() const { return trimTimeText(m_trimEnd - m_trimStart); }
QString RecordingEditController::endText() const { return trimTimeText(m_trimEnd); }
QString RecordingEditController::totalText() const { return trimTimeText(total()); }

bool RecordingEditController::canCrop() const
{
    // A crop needs a real cut: a range of 0–90.5 on a 90.5 s recording removes nothing, so crop
    // stays off.
    return trimmable() && !busy() && (m_trimStart > 0 || m_trimEnd < *m_total);
}

void RecordingEditController::moveTrimStart(double seconds)
{
    // Ignored without a known total and for NaN or infinity; otherwise kept between 0 and the end,
    // so 95 with an end of 60 gives 60.
    if (!m_total || !std::isfinite(seconds))
        return;
    m_trimStart = std::clamp(seconds, 0.0, m_trimEnd);
    Q_EMIT trimChanged();
}

void RecordingEditController::moveTrimEnd(double seconds)
{
    if (!m_total || !std::isfinite(seconds))
        return;
    // Kept between the start and the total, so the end never passes the start.
    m_trimEnd = std::clamp(seconds, m_trimStart, *m_total);
    Q_EMIT trimChanged();
}

void RecordingEditController::addTag()
{
    // tagsWith decides how the typed tag joins the list, and the input is cleared either way.
    m_tags = tagsWith(m_tags, m_tagInput);
    m_tagInput.clear();
    Q_EMIT fieldsChanged();
}

void RecordingEditController::removeTag(const QString &tag)
{
    // Removes every copy of the tag.
    m_tags.removeAll(tag);
    Q_EMIT fieldsChanged();
}

QString RecordingEditController::cropQuestion() const
{
    return halcyra::cropQuestion(m_trimStart, m_trimEnd);
}

void RecordingEditController::crop()
{
    startDetached(cropNow(), QStringLiteral("Failed to crop: "));
}

QCoro::Task<> RecordingEditController::cropNow()
{
    // Returns at once while busy, so a second press does not start another crop.
    if (busy() || !m_registry || !m_audio)
        co_return;
    QPointer<RecordingEditController> self(this);
    std::shared_ptr<RecordingsLibraryNotifier> library = m_registry->read(recordingsLibraryProvider);
    // Playback is paused before cutting; the await may outlive the screen, hence the check after
    // it.
    m_playing = false;
    co_await m_audio->pause();
    if (!self || self->m_left)
        co_return;
    m_cropping = true;
    Q_EMIT busyChanged();
    Q_EMIT trimChanged();
    try {
        // Sends the current trim range in seconds; the library returns the cropped recording.
        QCoro::Task<Recording> cutting = library->cropRecording(m_recording.id, m_trimStart, m_trimEnd);
        const Recording cropped = co_await std::move(cutting);
        if (!self || self->m_left)
            co_return;
        self->m_recording = cropped;
        Q_EMIT self->recordingChanged();
        // Reloading the player also resets the trim to the whole new length.
        co_await self->loadPlayer();
        if (!self || self->m_left)
            co_return;
        // Busy is cleared only after the reload, so the controls stay locked until the new audio
        // is ready.
        self->m_cropping = false;
        Q_EMIT self->busyChanged();
        Q_EMIT self->trimChanged();
        self->notify(QStringLiteral("Recording cropped"));
    } catch (...) {
        if (self && !self->m_left) {
            self->m_cropping = false;
            Q_EMIT self->busyChanged();
            Q_EMIT self->trimChanged();
            self->notify(QStringLiteral("Failed to crop: ") + errorText(std::current_exception()));
        }
    }
}

void RecordingEditController::save()
{
    startDetached(saveNow(), QStringLiteral("Failed to save: "));
}

QCoro::Task<> RecordingEditController::saveNow()
{
    if (busy() || !m_registry)
        co_return;
    QPointer<RecordingEditController> self(this);
    std::shared_ptr<RecordingsLibraryNotifier> library = m_registry->read(recordingsLibraryProvider);
    m_saving = true;
    Q_EMIT busyChanged();
    try {
        // The text fields are trimmed before sending, and the tags go as they are.
        QCoro::Task<> saving = library->updateRecording(m_recording.id, m_title.trimmed(), m_station.trimmed(),
                                                        m_description.trimmed(), m_tags);
        co_await std::move(saving);
        // On success m_saving stays true while the screen closes, so the controls stay locked.
        if (self && !self->m_left)
            Q_EMIT self->closeRequested();
    } catch (...) {
        if (self && !self->m_left) {
            self->m_saving = false;
            Q_EMIT self->busyChanged();
            self->notify(QStringLiteral("Failed to save: ") + errorText(std::current_exception()));
        }
    }
}

} // namespace halcyra
