#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halcyra {

// One episode of a show; immutable.
struct PodcastEpisode {
    Q_GADGET
    QML_VALUE_TYPE(podcastEpisode)
    QML_UNCREATABLE("Episodes come from the service.")
    Q_PROPERTY(QString episodeId MEMBER episodeId CONSTANT)
    Q_PROPERTY(QString showId MEMBER showId CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString audioUrl MEMBER audioUrl CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(bool hasDuration READ hasDuration CONSTANT)
    Q_PROPERTY(int durationSeconds READ durationSecondsOrZero CONSTANT)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl CONSTANT)
    // Invalid when the service has no date.
    Q_PROPERTY(QDateTime publishedAt READ publishedAtOrInvalid CONSTANT)
    // "" when there is no label.
    Q_PROPERTY(QString durationLabel READ durationLabelOrEmpty CONSTANT)

public:
    QString episodeId;
    QString showId;
    QString title;
    QString audioUrl;
    QString description;
    std::optional<int> durationSeconds;
    QString imageUrl;
    std::optional<QDateTime> publishedAt;

    // FormatError when a field has the wrong type; missing or null texts read as "".
    static PodcastEpisode fromJson(const QJsonObject &json);
    // All eight keys in their fixed order; no duration or date is null.
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;

    // "59m", "1h 05m"; none without a positive duration. Seconds are dropped.
    std::optional<QString> durationLabel() const;

    bool hasDuration() const { return durationSeconds.has_value(); }
    int durationSecondsOrZero() const { return durationSeconds.value_or(0); }
    QDateTime publishedAtOrInvalid() const { return publishedAt.value_or(QDateTime()); }
    QString durationLabelOrEmpty() const { return durationLabel().value_or(QString()); }

    bool operator==(const PodcastEpisode &) const = default;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::PodcastEpisode)
