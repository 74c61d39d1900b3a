#pragma once

#include "models/podcast.h"
#include "models/podcast_episode.h"
#include "models/station.h"

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace halcyra {

enum class PlayStatus { stopped, loading, playing, paused };

// What the playback engine is doing, as every screen sees it. Immutable: the engine
// publishes a new value for every change.
struct PlayerState {
    Q_GADGET
    QML_VALUE_TYPE(playerState)
    QML_UNCREATABLE("The playback engine publishes its state.")
    // Compiled QML on Qt 6.4 cannot read an enum property of a value type: status is an int.
    Q_PROPERTY(int status READ statusValue CONSTANT)
    Q_PROPERTY(bool hasStation READ hasStation CONSTANT)
    Q_PROPERTY(RadioStation station READ stationValue CONSTANT)
    Q_PROPERTY(bool hasEpisode READ hasEpisode CONSTANT)
    Q_PROPERTY(double volume MEMBER volume CONSTANT)
    Q_PROPERTY(double speed MEMBER speed CONSTANT)
    Q_PROPERTY(QString streamTitle READ streamTitleText CONSTANT)
    Q_PROPERTY(qint64 positionMs READ positionMs CONSTANT)
    Q_PROPERTY(qint64 durationMs READ durationMs CONSTANT)
    Q_PROPERTY(bool liveSeekable MEMBER liveSeekable CONSTANT)
    Q_PROPERTY(bool liveDvrAvailable READ liveDvrAvailable CONSTANT)
    Q_PROPERTY(QString rewindNotice READ rewindNoticeText CONSTANT)

public:
    std::optional<RadioStation> station;
    std::optional<PodcastEpisode> episode;
    std::optional<Podcast> show;   // the show of that episode
    PlayStatus status = PlayStatus::stopped;
    double volume = 0.33;
    double speed = 1.0;
    std::optional<QString> streamTitle;
    std::optional<std::chrono::milliseconds> position;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QString> takeoverNotice;
    std::optional<QString> errorNotice;
    bool liveSeekable = false;
    bool sonosDvrActive = false;
    int sonosDvrBackSec = 0;
    int sonosDvrWindowSec = 0;
    // Said on the now-playing screen when the output plays the station without its window.
    std::optional<QString> rewindNotice;

    // Values not given are kept. The item being played and the takeover notice are never
    // set here: a new item starts from a new record.
    struct Changes {
        std::optional<PlayStatus> status;
        std::optional<double> volume;
        std::optional<double> speed;
        std::optional<QString> streamTitle;
        std::optional<std::chrono::milliseconds> position;
        std::optional<std::chrono::milliseconds> duration;
        std::optional<QString> errorNotice;
        std::optional<bool> liveSeekable;
        std::optional<bool> sonosDvrActive;
        std::optional<int> sonosDvrBackSec;
        std::optional<int> sonosDvrWindowSec;
        std::optional<QString> rewindNotice;
        bool clearErrorNotice = false;
        bool clearTakeoverNotice = false;
    };

    PlayerState copyWith(const Changes &changes) const;

    // Live radio (nothing on demand) is being played.
    bool isLiveRadio() const { return station.has_value(); }
    // An item with an end of its own is being played (an episode or a recording).
    bool isOnDemand() const { return episode.has_value(); }
    // A rewindable live window of at least 20 whole seconds is known.
    bool liveDvrAvailable() const;

    int statusValue() const { return int(status); }
    bool hasStation() const { return station.has_value(); }
    bool hasEpisode() const { return episode.has_value(); }
    RadioStation stationValue() const { return station.value_or(RadioStation{}); }
    QString streamTitleText() const { return streamTitle.value_or(QString()); }
    qint64 positionMs() const { return position ? position->count() : -1; }
    QString rewindNoticeText() const { return rewindNotice.value_or(QString()); }
    qint64 durationMs() const { return duration ? duration->count() : -1; }

    bool operator==(const PlayerState &) const = default;
};

} // namespace halcyra
