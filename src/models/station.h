#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halcyra {

// One station, from the directory or from the user's own list; immutable.
struct RadioStation {
    Q_GADGET
    QML_VALUE_TYPE(radioStation)
    QML_UNCREATABLE("Stations come from the service.")
    Q_PROPERTY(QString stationuuid MEMBER stationuuid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString urlResolved MEMBER urlResolved CONSTANT)
    Q_PROPERTY(QString favicon MEMBER favicon CONSTANT)
    Q_PROPERTY(QString homepage MEMBER homepage CONSTANT)
    Q_PROPERTY(QString country MEMBER country CONSTANT)
    Q_PROPERTY(QString countrycode MEMBER countrycode CONSTANT)
    Q_PROPERTY(QString tags MEMBER tags CONSTANT)
    Q_PROPERTY(QString codec MEMBER codec CONSTANT)
    Q_PROPERTY(int bitrate MEMBER bitrate CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(bool hasVersion READ hasVersion CONSTANT)
    Q_PROPERTY(QString version READ versionText CONSTANT)
    Q_PROPERTY(QString playUrl READ playUrl CONSTANT)
    Q_PROPERTY(QStringList tagList READ tagList CONSTANT)

public:
    QString stationuuid;
    QString name;
    QString url;          // as registered
    QString urlResolved;  // after the directory resolved playlists and redirects
    QString favicon;
    QString homepage;
    QString country;
    QString countrycode;
    QString tags;         // comma-separated
    QString codec;
    int bitrate = 0;      // kbit/s
    QString description;
    std::optional<QString> version; // revision marker of a user station

    // Fields that copyWith may replace; the identifier and the version always stay.
    struct Changes {
        std::optional<QString> name;
        std::optional<QString> url;
        std::optional<QString> urlResolved;
        std::optional<QString> favicon;
        std::optional<QString> homepage;
        std::optional<QString> country;
        std::optional<QString> countrycode;
        std::optional<QString> tags;
        std::optional<QString> codec;
        std::optional<int> bitrate;
        std::optional<QString> description;
    };

    // FormatError when a field has the wrong type; missing or null texts read as "".
    static RadioStation fromJson(const QJsonObject &json);
    // Compact JSON with the service's keys in their fixed order; "version" last, only when set.
    QByteArray toJson() const;
    RadioStation copyWith(const Changes &changes) const;

    // The address to play: the resolved one when the directory has it.
    QString playUrl() const { return urlResolved.isEmpty() ? url : urlResolved; }
    QStringList tagList() const;
    bool hasVersion() const { return version.has_value(); }
    QString versionText() const { return version.value_or(QString()); }

    bool operator==(const RadioStation &) const = default;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::RadioStation)
