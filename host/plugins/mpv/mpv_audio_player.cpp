#include "mpv_audio_player.h"

#include "hls_log_line.h"
#include "stream_title.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"

#include <QLoggingCategory>
#include <QPointer>

#include <mpv/client.h>

#include <cmath>

namespace halcyra::host {

namespace {

Q_LOGGING_CATEGORY(lcMpv, "halcyra.playback.mpv")

using namespace std::chrono_literals;

enum Observed : uint64_t { PausedForCache = 1, Seeking, TimePos, Duration, IcyTitle, Metadata };

constexpr qsizetype recentLogLimit = 12;
constexpr auto positionStep = 1s;

// libmpv's words when the audio output (sound server, device) cannot be opened.
bool isAudioOutputFailure(const QString &line)
{
    return line.contains(QLatin1StringView("Could not open/initialize audio device"), Qt::CaseInsensitive)
        || line.contains(QLatin1StringView("Failed to initialize audio driver"), Qt::CaseInsensitive);
}

std::chrono::milliseconds fromSeconds(double seconds)
{
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

QByteArray secondsText(std::chrono::milliseconds value)
{
    return QByteArray::number(double(value.count()) / 1000.0, 'f', 3);
}

} // namespace

MpvPlayerOptions MpvPlayerOptions::fromEnvironment()
{
    MpvPlayerOptions options;
    options.audioOutput = qgetenv("HALCYRA_AUDIO_OUTPUT");
    return options;
}

MpvAudioPlayer::MpvAudioPlayer(MpvPlayerOptions options, QObject *parent)
    : AudioPlayer(parent)
    , m_options(std::move(options))
{
    QList<QPair<QByteArray, QByteArray>> settings{
        // Nothing from the user's own mpv set-up: no config files, scripts or key bindings.
        {"config", "no"}, {"load-scripts", "no"}, {"terminal", "no"}, {"input-default-bindings", "no"},
        // Nor its built-in scripts: each is a Lua state and a thread of its own.
        {"load-stats-overlay", "no"}, {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
        {"idle", "yes"}, {"pause", "yes"}, {"vid", "no"}, {"audio-display", "no"},
        // Without this every failed open also runs yt-dlp, which adds seconds.
        {"ytdl", "no"},
        {"cache", "yes"}, {"demuxer-max-bytes", "16MiB"}, {"demuxer-max-back-bytes", "4MiB"},
        {"network-timeout", QByteArray::number(qint64(m_options.networkTimeout.count()))},
        {"audio-client-name", "Halcyra Radio"},
    };
    if (!m_options.audioOutput.isEmpty())
        settings.append({"ao", m_options.audioOutput});
    if (!m_options.audioDevice.isEmpty())
        settings.append({"audio-device", m_options.audioDevice});
    m_handle = createMpvHandle(settings);
    mpv_handle *h = m_handle.get();
    // Warnings explain failed opens; the verbose level also names each HLS segment FFmpeg
    // opens, which places a live playlist's position in its window.
    mpv_request_log_messages(h, "v");
    mpv_observe_property(h, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Seeking, "seeking", MPV_FORMAT_FLAG);
    mpv_observe_property(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    // Raw bytes: libmpv does not know the encoding either.
    mpv_observe_property(h, IcyTitle, "metadata/by-key/icy-title", MPV_FORMAT_STRING);
    mpv_observe_property(h, Metadata, "metadata", MPV_FORMAT_NODE);
    mpv_set_wakeup_callback(h, &MpvAudioPlayer::wakeUp, this);
}

MpvAudioPlayer::~MpvAudioPlayer()
{
    m_handle.reset();
    endPendingOpen(std::make_exception_ptr(AppError(QStringLiteral("The audio player was closed while opening"))));
}

void MpvAudioPlayer::wakeUp(void *context)
{
    // On one of libmpv's threads: only queue a drain on the main thread.
    auto *self = static_cast<MpvAudioPlayer *>(context);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvAudioPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvAudioPlayer::drainEvents()
{
    m_drainQueued = false;
    if (m_draining || !m_handle)
        return;
    // Handlers of our signals may destroy this player.
    QPointer<MpvAudioPlayer> self(this);
    m_draining = true;
    while (true) {
        const mpv_event *event = mpv_wait_event(m_handle.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
        if (!self)
            return;
    }
    m_draining = false;
    // The cause of a failed open is logged around its end-of-file event; by now it is read.
    if (m_failedOpen)
        finishFailedOpen();
}

QCoro::Task<> MpvAudioPlayer::open(QUrl url, AudioOpenOptions options)
{
    // Addresses come from station lists and feeds: libmpv would also open devices, local
    // files and its own pseudo-protocols. Live radio is always HTTP(S); files may be local.
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == u"http" || scheme == u"https" || (!options.live && scheme == u"file");
    if (!allowed || !url.isValid()) {
        // What was open before must not stay loaded: a later play() would bring it back.
        stop();
        throw ArgumentError(QStringLiteral("Not a playable address: ") + redactSecrets(url.toDisplayString()));
    }
    endPendingOpen(std::make_exception_ptr(AppError(QStringLiteral("Replaced by a newer address"))));
    m_openTimer.cancel();
    m_failedOpen.reset();
    m_recentLog.clear();
    m_live = options.live;
    m_url = url;
    m_opened = false;
    m_entryId = -1;
    m_pausedForCache = false;
    m_seeking = false;
    m_position = options.startAt.value_or(0ms);
    m_lastReportedPosition.reset();
    m_title.clear();
    if (std::exchange(m_duration, std::nullopt))
        Q_EMIT durationChanged(std::nullopt);

    setFlagAsync("pause", !m_playing);
    const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
    const uint64_t tag = ++m_loadTag;
    QByteArrayList fileOptions;
    // Items that may be played faster keep the pitch and do not click when the speed changes.
    // Live radio always plays at 1x and is spared the filter, which adds a third to libmpv's CPU
    // time even at 1x.
    if (!options.live)
        fileOptions.append("af=scaletempo");
    if (options.startAt)
        fileOptions.append("start=" + secondsText(*options.startAt));
    if (options.refillBeforeResume)
        fileOptions.append("cache-pause-wait=" + secondsText(*options.refillBeforeResume));
    if (options.liveStartIndex) {
        // mpv's "%length%" form: the value holds a "=" of its own.
        const QByteArray value = "live_start_index=" + QByteArray::number(*options.liveStartIndex);
        fileOptions.append("demuxer-lavf-o=%" + QByteArray::number(value.size()) + "%" + value);
    }
    if (fileOptions.isEmpty())
        commandAsync({"loadfile", address, "replace"}, tag);
    else
        commandAsync({"loadfile", address, "replace", fileOptions.join(',')}, tag);
    m_openStartedAt = Scheduler::current().elapsed();
    if (options.timeLimit)
        m_openTimer = Scheduler::current().singleShot(*options.timeLimit, [this] { onOpenTimeLimit(); });

    PendingCompletion pending;
    m_pendingOpen = pending;
    setStatus(ProcessingState::Loading, m_playing);
    // The awaiter holds the outcome itself: it ends even when this player is destroyed.
    co_await pending.wait();
}

void MpvAudioPlayer::endPendingOpen(std::exception_ptr error)
{
    if (m_pendingOpen)
        std::exchange(m_pendingOpen, std::nullopt)->complete(std::move(error));
}

void MpvAudioPlayer::onOpenTimeLimit()
{
    if (!m_pendingOpen)
        return;
    qCDebug(lcMpv) << "open time limit passed; stopping";
    m_entryId = -1;
    ++m_loadTag;
    commandAsync({"stop"});
    const double seconds = double((Scheduler::current().elapsed() - m_openStartedAt).count()) / 1000.0;
    endPendingOpen(std::make_exception_ptr(TimeoutError(QStringLiteral("No audio arrived within %1 s").arg(seconds, 0, 'f', 1))));
    setStatus(ProcessingState::Idle, false);
}

void MpvAudioPlayer::play()
{
    if (m_state == ProcessingState::Completed) {
        // libmpv unloads a file at its end; playing it again opens it again from the start.
        m_playing = true;
        reopenCompleted(0ms);
        return;
    }
    setFlagAsync("pause", false);
    setStatus(m_state, true);
}

void MpvAudioPlayer::reopenCompleted(std::chrono::milliseconds position)
{
    startDetached(open(m_url, {.live = false, .timeLimit = std::nullopt, .startAt = position}),
                  QStringLiteral("Could not open the finished item again: "), lcMpv());
}

void MpvAudioPlayer::pause()
{
    setFlagAsync("pause", true);
    setStatus(m_state, false);
}

// Leaves libmpv with nothing loaded; events of the item that was loaded are ignored from now.
void MpvAudioPlayer::unloadItem()
{
    m_openTimer.cancel();
    m_entryId = -1;
    ++m_loadTag;
    m_failedOpen.reset();
    m_opened = false;
    commandAsync({"stop"});
}

void MpvAudioPlayer::stop()
{
    unloadItem();
    endPendingOpen(std::make_exception_ptr(AppError(QStringLiteral("Stopped while opening"))));
    setStatus(ProcessingState::Idle, false);
}

void MpvAudioPlayer::seek(std::chrono::milliseconds position)
{
    if (m_state == ProcessingState::Completed) {
        reopenCompleted(position);
        return;
    }
    if (!m_opened)
        return;
    commandAsync({"seek", secondsText(position), "absolute"});
}

void MpvAudioPlayer::setVolume(double volume)
{
    setPropertyAsync("volume", std::clamp(volume, 0.0, 1.0) * 100.0);
}

void MpvAudioPlayer::setSpeed(double speed)
{
    if (speed > 0 && std::isfinite(speed))
        setPropertyAsync("speed", speed);
}

void MpvAudioPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto &message = *static_cast<const mpv_event_log_message *>(event.data);
        if (message.log_level > MPV_LOG_LEVEL_WARN) {
            if (const auto segment = hlsSegmentOpened(message.prefix, message.text); segment && m_live)
                Q_EMIT liveSegmentOpened(*segment);
            break;
        }
        const QString line = QString::fromUtf8(message.text).trimmed();
        qCDebug(lcMpv).noquote() << redactSecrets(QString::fromUtf8(message.prefix) + QStringLiteral(": ") + line);
        m_recentLog.append(line);
        if (m_recentLog.size() > recentLogLimit)
            m_recentLog.removeFirst();
        if (isAudioOutputFailure(line))
            failAudioOutput(line);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        // Only loadfile requests carry a tag; the reply names the playlist entry of the item.
        if (event.reply_userdata != 0 && event.reply_userdata == m_loadTag) {
            const auto &reply = *static_cast<const mpv_event_command *>(event.data);
            if (event.error < 0) {
                m_failedOpen = MpvOpenFailure{.errorCode = event.error, .logLines = m_recentLog, .networkLimitReached = false};
            } else if (reply.result.format == MPV_FORMAT_NODE_MAP) {
                const mpv_node_list &map = *reply.result.u.list;
                for (int i = 0; i < map.num; ++i) {
                    if (qstrcmp(map.keys[i], "playlist_entry_id") == 0 && map.values[i].format == MPV_FORMAT_INT64)
                        m_entryId = map.values[i].u.int64;
                }
            }
        }
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(*static_cast<const mpv_event_end_file *>(event.data));
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        handlePlaybackRestart();
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event.reply_userdata, *static_cast<const mpv_event_property *>(event.data));
        break;
    default:
        break;
    }
}

void MpvAudioPlayer::handlePlaybackRestart()
{
    // libmpv restarts playback after the open and after every seek; items that were
    // replaced or stopped have no entry any more.
    if (m_entryId < 0)
        return;
    m_seeking = false;
    if (!m_opened) {
        m_opened = true;
        m_openTimer.cancel();
        qCDebug(lcMpv) << "first audio after" << (Scheduler::current().elapsed() - m_openStartedAt).count() << "ms";
        endPendingOpen(nullptr);
    }
    m_lastReportedPosition.reset();
    updateBufferingState();
}

void MpvAudioPlayer::handleEndFile(const mpv_event_end_file &end)
{
    if (m_entryId < 0 || end.playlist_entry_id != m_entryId)
        return;
    if (end.reason == MPV_END_FILE_REASON_STOP || end.reason == MPV_END_FILE_REASON_QUIT
        || end.reason == MPV_END_FILE_REASON_REDIRECT)
        return;
    m_entryId = -1;
    const bool failed = end.reason == MPV_END_FILE_REASON_ERROR;
    if (!m_opened) {
        const bool networkLimit = Scheduler::current().elapsed() - m_openStartedAt >= m_options.networkTimeout - 500ms;
        m_failedOpen = MpvOpenFailure{.errorCode = failed ? end.error : 0, .logLines = {}, .networkLimitReached = networkLimit};
        return;  // decided once the log lines around it are read
    }
    m_opened = false;
    const bool brokeOff = std::any_of(m_recentLog.cbegin(), m_recentLog.cend(), [](const QString &line) {
        return line.contains(QLatin1StringView("ends prematurely"));
    });
    if (failed || m_live || brokeOff) {
        const QString cause = mostSpecificLine(m_recentLog);
        loseSource(failed ? QString::fromUtf8(mpv_error_string(end.error)) + (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause)
                          : m_live ? QStringLiteral("The live stream ended") : QStringLiteral("The transfer broke off"));
        return;
    }
    setStatus(ProcessingState::Completed, false);
}

void MpvAudioPlayer::finishFailedOpen()
{
    MpvOpenFailure failure = *std::exchange(m_failedOpen, std::nullopt);
    m_openTimer.cancel();
    if (!m_pendingOpen)
        return;
    failure.logLines = m_recentLog;
    endPendingOpen(classifyOpenFailure(failure));
    setStatus(ProcessingState::Idle, false);
}

void MpvAudioPlayer::failAudioOutput(const QString &reason)
{
    // Nothing will be heard from this item; the source is not to blame, so it is not
    // reported as lost (which would have it opened again and again).
    if (m_entryId < 0 && !m_pendingOpen)
        return;
    const bool wasOpened = m_opened;
    const bool opening = m_pendingOpen.has_value();
    unloadItem();
    const QString text = QStringLiteral("The audio output could not be opened (") + reason + u')';
    endPendingOpen(std::make_exception_ptr(AudioOutputError(text)));
    QPointer<MpvAudioPlayer> self(this);
    if (wasOpened && !opening)
        Q_EMIT audioOutputFailed(text);
    if (self)
        setStatus(ProcessingState::Idle, false);
}

void MpvAudioPlayer::loseSource(const QString &reason)
{
    qCDebug(lcMpv).noquote() << "source lost:" << redactSecrets(reason);
    const bool stateChanges = m_state != ProcessingState::Idle || m_playing;
    m_state = ProcessingState::Idle;
    m_playing = false;
    QPointer<MpvAudioPlayer> self(this);
    Q_EMIT sourceLost(redactSecrets(reason));
    if (self && stateChanges)
        Q_EMIT stateChanged(m_state, m_playing);
}

void MpvAudioPlayer::handlePropertyChange(uint64_t id, const mpv_event_property &property)
{
    const bool hasValue = property.format != MPV_FORMAT_NONE && property.data;
    switch (id) {
    case PausedForCache:
    case Seeking:
        (id == Seeking ? m_seeking : m_pausedForCache) = hasValue && *static_cast<const int *>(property.data) != 0;
        updateBufferingState();
        break;
    case TimePos:
        if (!hasValue || !m_opened)
            break;
        m_position = fromSeconds(*static_cast<const double *>(property.data));
        if (!m_lastReportedPosition || std::chrono::abs(m_position - *m_lastReportedPosition) >= positionStep) {
            m_lastReportedPosition = m_position;
            Q_EMIT positionChanged(m_position);
        }
        break;
    case Duration:
        // A live stream has no length; libmpv's estimate from the bytes so far is not one.
        if (m_live || !hasValue || m_entryId < 0)
            break;
        if (const auto duration = fromSeconds(*static_cast<const double *>(property.data)); m_duration != duration) {
            m_duration = duration;
            Q_EMIT durationChanged(duration);
        }
        break;
    case IcyTitle:
        // Titles of an item that was replaced or stopped may still arrive.
        if (m_entryId >= 0 && hasValue && property.format == MPV_FORMAT_STRING)
            reportTitle(decodeTitleBytes(QByteArray(*static_cast<char *const *>(property.data))));
        break;
    case Metadata:
        // Container tags name a file as a whole; only a live stream (chained Ogg) changes them per track.
        if (m_live && m_entryId >= 0 && hasValue && property.format == MPV_FORMAT_NODE)
            reportTitle(containerTitle(*static_cast<const mpv_node *>(property.data)));
        break;
    default:
        break;
    }
}

void MpvAudioPlayer::reportTitle(const QString &title)
{
    if (title.isEmpty() || title == m_title)
        return;
    m_title = title;
    Q_EMIT streamTitleChanged(title);
}

void MpvAudioPlayer::updateBufferingState()
{
    if (!m_opened)
        return;
    setStatus(m_pausedForCache || m_seeking ? ProcessingState::Buffering : ProcessingState::Ready, m_playing);
}

void MpvAudioPlayer::setStatus(ProcessingState state, bool playing)
{
    if (state == m_state && playing == m_playing)
        return;
    m_state = state;
    m_playing = playing;
    Q_EMIT stateChanged(state, playing);
}

void MpvAudioPlayer::setPropertyAsync(const char *name, double value)
{
    mpv_set_property_async(m_handle.get(), 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvAudioPlayer::setFlagAsync(const char *name, bool value)
{
    int flag = value ? 1 : 0;
    mpv_set_property_async(m_handle.get(), 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvAudioPlayer::commandAsync(std::initializer_list<QByteArray> arguments, uint64_t tag)
{
    std::vector<const char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    const int result = mpv_command_async(m_handle.get(), tag, argv.data());
    if (result < 0)
        qCWarning(lcMpv) << "libmpv refused" << *arguments.begin() << mpv_error_string(result);
}

} // namespace halcyra::host
