#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halcyra {

// How far the listener got in one episode, on any of their devices; immutable.
struct EpisodeProgress {
    Q_GADGET
    QML_VALUE_TYPE(episodeProgress)
    QML_UNCREATABLE("Progress comes from the service.")
    Q_PROPERTY(QString episodeId MEMBER episodeId CONSTANT)
    Q_PROPERTY(int positionSeconds MEMBER positionSeconds CONSTANT)
    Q_PROPERTY(bool hasDuration READ hasDuration CONSTANT)
    Q_PROPERTY(int durationSeconds READ durationSecondsOrZero CONSTANT)
    Q_PROPERTY(bool completed MEMBER completed CONSTANT)
    Q_PROPERTY(bool hasFraction READ hasFraction CONSTANT)
    // 0 when there is no fraction.
    Q_PROPERTY(double fraction READ fractionOrZero CONSTANT)

public:
    QString episodeId;
    int positionSeconds = 0;
    std::optional<int> durationSeconds;
    bool completed = false;

    // FormatError when a field has the wrong type. Only a JSON true completes: the service
    // may send anything there, and a stray value must not hide an unfinished episode.
    static EpisodeProgress fromJson(const QJsonObject &json);

    // position / duration clamped to 0..1; none without a positive duration.
    std::optional<double> fraction() const;

    bool hasDuration() const { return durationSeconds.has_value(); }
    int durationSecondsOrZero() const { return durationSeconds.value_or(0); }
    bool hasFraction() const { return fraction().has_value(); }
    double fractionOrZero() const { return fraction().value_or(0.0); }

    bool operator==(const EpisodeProgress &) const = default;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::EpisodeProgress)
