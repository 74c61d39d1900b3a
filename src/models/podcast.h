#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halcyra {

// One show of the service's catalogue or of the listener's subscriptions; immutable.
struct Podcast {
    Q_GADGET
    QML_VALUE_TYPE(podcast)
    QML_UNCREATABLE("Shows come from the service.")
    Q_PROPERTY(QString showId MEMBER showId CONSTANT)
    Q_PROPERTY(QString feedUrl MEMBER feedUrl CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString author MEMBER author CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl CONSTANT)
    Q_PROPERTY(QString homepage MEMBER homepage CONSTANT)
    Q_PROPERTY(QString categories MEMBER categories CONSTANT)
    Q_PROPERTY(int episodeCount MEMBER episodeCount CONSTANT)
    // Invalid when the service has no date.
    Q_PROPERTY(QDateTime lastPublishedAt READ lastPublishedAtOrInvalid CONSTANT)

public:
    QString showId;
    QString feedUrl;
    QString title;
    QString author;
    QString description;
    QString imageUrl;
    QString homepage;
    QString categories; // one text as the feed gives it, not a list
    int episodeCount = 0;
    std::optional<QDateTime> lastPublishedAt;

    // FormatError when a field has the wrong type; missing or null texts read as "".
    static Podcast fromJson(const QJsonObject &json);
    // All ten keys in their fixed order; no date is null.
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;

    QDateTime lastPublishedAtOrInvalid() const { return lastPublishedAt.value_or(QDateTime()); }

    bool operator==(const Podcast &) const = default;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::Podcast)

#include "podcast_episode.h"
#include "podcast_progress.h"
