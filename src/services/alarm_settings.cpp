/*
 * Reads and writes the alarm's settings in Preferences under "alarm/" keys. load starts from
 * AlarmSettings' defaults and replaces each field only when its stored value reads correctly, so
 * one bad entry does not disturb the others. save writes every field back, removing the station
 * key when no station is set. Weekdays are masked with everyDay in both directions.
 */
#include "alarm_settings.h"

#include "core/errors.h"
#include "platform/ports.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace halcyra {

namespace {
const QString alarmEnabledKey = QStringLiteral("alarm/enabled");
const QString alarmTimeKey = QStringLiteral("alarm/time");
const QString alarmWeekdaysKey = QStringLiteral("alarm/weekdays");
const QString alarmStationKey = QStringLiteral("alarm/station");
const QString alarmVolumeKey = QStringLiteral("alarm/volume");

std::optional<RadioStation> readAlarmStation(const QByteArray &kept)
{
    // Bytes that are not a JSON object, a FormatError from fromJson, or a station with an empty
    // playUrl all leave the alarm without a station.
    const QJsonDocument document = QJsonDocument::fromJson(kept);
    if (!document.isObject())
        return std::nullopt;
    try {
        RadioStation station = RadioStation::fromJson(document.object());
        if (station.playUrl().isEmpty())
            return std::nullopt;
        return station;
    } catch (const FormatError &) {
        return std::nullopt;
    }
}
} // namespace

AlarmSettings AlarmSettings::load(const Preferences &preferences)
{
    AlarmSettings settings;
    // A missing value reads as off.
    settings.enabled = preferences.value(alarmEnabledKey, false).toBool();
    // Anything unreadable falls back to the defaults, field by field.
    const QTime time = QTime::fromString(preferences.value(alarmTimeKey).toString(), QStringLiteral("HH:mm"));
    if (time.isValid())
        settings.time = time;
    bool isNumber = false;
    const int weekdays = preferences.value(alarmWeekdaysKey).toInt(&isNumber);
    // A non-number keeps the default weekdays; bits outside everyDay are cleared.
    if (isNumber)
        settings.weekdays = weekdays & everyDay;
    settings.station = readAlarmStation(preferences.value(alarmStationKey).toByteArray());
    bool isVolume = false;
    const double volume = preferences.value(alarmVolumeKey).toDouble(&isVolume);
    if (isVolume && volume == volume) // not NaN
        settings.volume = std::clamp(volume, 0.05, 1.0);
    return settings;
}

void AlarmSettings::save(Preferences &preferences) const
{
    preferences.setValue(alarmEnabledKey, enabled);
    preferences.setValue(alarmTimeKey, time.toString(QStringLiteral("HH:mm")));
    preferences.setValue(alarmWeekdaysKey, weekdays & everyDay);
    if (station)
        preferences.setValue(alarmStationKey, station->toJson());
    else
        preferences.remove(alarmStationKey);
    // The volume is written as held; the 0.05 to 1.0 clamp is applied only when it is read back.
    preferences.setValue(alarmVolumeKey, volume);
}

} // namespace halcyra
