#pragma once

#include "mpv_handle.h"
#include "mpv_open_failure.h"

#include "core/scheduler.h"
#include "platform/audio_player.h"
#include "platform/pending_completion.h"

#include <QStringList>

#include <atomic>
#include <cstdint>

struct mpv_event;
struct mpv_event_end_file;
struct mpv_event_property;

namespace halcyra::host {

struct MpvPlayerOptions {
    // libmpv's audio output ("null" plays nothing: tests and machines without sound);
    // empty lets libmpv choose.
    QByteArray audioOutput;
    // The device of that output (libmpv's "audio-device"); empty: the output's default.
    QByteArray audioDevice;
    // How long libmpv waits on a silent connection before it gives up on it; a live stream
    // that stalls this long is lost.
    std::chrono::seconds networkTimeout{15};

    // HALCYRA_AUDIO_OUTPUT chooses the audio output.
    static MpvPlayerOptions fromEnvironment();
};

// The audio player on libmpv. libmpv runs on its own threads and only wakes us up; every
// event is read on the main thread, and every request to libmpv is asynchronous, so
// nothing here waits for libmpv.
class MpvAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    explicit MpvAudioPlayer(MpvPlayerOptions options = MpvPlayerOptions::fromEnvironment(), QObject *parent = nullptr);
    ~MpvAudioPlayer() override;

    QCoro::Task<> open(QUrl url, AudioOpenOptions options) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;

    ProcessingState processingState() const override { return m_state; }
    bool isPlaying() const override { return m_playing; }
    std::chrono::milliseconds position() const override { return m_position; }
    std::optional<std::chrono::milliseconds> duration() const override { return m_duration; }

private:
    static void wakeUp(void *context);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleEndFile(const mpv_event_end_file &end);
    void handlePropertyChange(uint64_t id, const mpv_event_property &property);
    void handlePlaybackRestart();
    void finishFailedOpen();
    void onOpenTimeLimit();
    void unloadItem();
    void endPendingOpen(std::exception_ptr error);
    void updateBufferingState();
    void setStatus(ProcessingState state, bool playing);
    void setPropertyAsync(const char *name, double value);
    void setFlagAsync(const char *name, bool value);
    void commandAsync(std::initializer_list<QByteArray> arguments, uint64_t tag = 0);
    void reportTitle(const QString &title);
    void loseSource(const QString &reason);
    void failAudioOutput(const QString &reason);
    void reopenCompleted(std::chrono::milliseconds position);

    MpvPlayerOptions m_options;
    MpvHandle m_handle;
    std::atomic_bool m_drainQueued{false};
    bool m_draining = false;

    // The current item: the tag of its loadfile request and the playlist entry libmpv gave it.
    uint64_t m_loadTag = 0;
    int64_t m_entryId = -1;
    QUrl m_url;
    bool m_live = false;
    bool m_opened = false;   // the first audio of the current item was decoded
    std::optional<PendingCompletion> m_pendingOpen;
    std::optional<MpvOpenFailure> m_failedOpen;
    TimerHandle m_openTimer;
    std::chrono::milliseconds m_openStartedAt{0};
    QStringList m_recentLog;

    ProcessingState m_state = ProcessingState::Idle;
    bool m_playing = false;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    std::chrono::milliseconds m_position{0};
    std::optional<std::chrono::milliseconds> m_lastReportedPosition;
    std::optional<std::chrono::milliseconds> m_duration;
    QString m_title;
};

} // namespace halcyra::host
