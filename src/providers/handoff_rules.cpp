/*
 * Pure functions that turn the service's now-playing record into what the home screen and the
 * playback engine act on, and the player state into what this device reports. candidateFrom
 * filters a record by device, age and shape into banner data, which bannerText formats.
 * heartbeatOutcome decides whether another device's fresh, playing record means stopping here.
 * reportedItem builds the item JSON and whole-second position that go out. None of them keeps
 * state; each reads only its arguments.
 */
#include "handoff_rules.h"

#include "core/json_read.h"
#include "player_state.h"
#include "services/podcast_api.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace halcyra::handoff {

namespace {

QString deviceNameOf(const QJsonObject &record)
{
    const QJsonValue name = record.value(u"device_name");
    // A missing, non-text or empty name falls back to a generic phrase, so the banner and the
    // takeover notice always read as a sentence.
    return name.isString() && !name.toString().isEmpty() ? name.toString() : QStringLiteral("another device");
}

std::optional<QDateTime> updatedAt(const QJsonObject &record)
{
    const QJsonValue value = record.value(u"updated_at");
    if (!value.isString())
        return std::nullopt;
    // A missing or non-text updated_at yields none, which makes both candidateFrom and
    // heartbeatOutcome reject the record.
    return json::parseDate(value.toString());
}

QString titleOf(const QJsonObject &item)
{
    const QString type = item.value(u"type").toString();
    // A podcast item takes its episode's title and a radio item its station's name; a non-text
    // title gives a fixed word, and an unknown type or missing sub-object gives "last played".
    if (type == u"podcast" && item.value(u"episode").isObject()) {
        const QJsonValue title = item.value(u"episode").toObject().value(u"title");
        return title.isString() ? title.toString() : QStringLiteral("episode");
    }
    if (type == u"radio" && item.value(u"station").isObject()) {
        const QJsonValue name = item.value(u"station").toObject().value(u"name");
        return name.isString() ? name.toString() : QStringLiteral("station");
    }
    return QStringLiteral("last played");
}

} // namespace

std::optional<HandoffCandidate> candidateFrom(const QJsonObject &record, const QString &thisDeviceId, const QDateTime &now)
{
    const QJsonValue item = record.value(u"item");
    const QJsonValue device = record.value(u"device_id");
    const std::optional<QDateTime> updated = updatedAt(record);
    // This device's own record is never offered, and a record without a readable date is rejected
    // too.
    if (!item.isObject() || !device.isString() || device.toString() == thisDeviceId || !updated)
        return std::nullopt;
    // secsTo is positive when the stored time lies before now, so a record stored 13 h ago (46800
    // > 43200) is dropped, while one dated after now gives a negative value and passes.
    if (updated->secsTo(now) > candidateLifetime.count())
        return std::nullopt;
    const QJsonValue position = record.value(u"position_seconds");
    // trunc drops the fraction, so 125.9 becomes 125; a position that is not a number counts as 0.
    const double seconds = position.isDouble() ? std::trunc(position.toDouble()) : 0;
    // Negative, NaN, infinite or huge (1e12 or more) positions become 0, which keeps the qint64
    // cast in range and leaves the " from" part out of the banner.
    return HandoffCandidate{.nowPlaying = record,
                            .title = titleOf(item.toObject()),
                            .positionSeconds = std::isfinite(seconds) && seconds > 0 && seconds < 1e12 ? qint64(seconds) : 0,
                            .deviceName = deviceNameOf(record)};
}

QString bannerText(const HandoffCandidate &candidate)
{
    QString text = QStringLiteral("Continue \u201C") + candidate.title + QStringLiteral("\u201D");
    // Example: 125 s gives " from 2:05"; only the seconds are zero-padded, so 3725 s gives
    // "62:05".
    if (candidate.positionSeconds >= 1)
        text += QStringLiteral(" from %1:%2").arg(candidate.positionSeconds / 60).arg(candidate.positionSeconds % 60, 2, 10, QLatin1Char('0'));
    return text + QStringLiteral(" \u2014 last played on ") + candidate.deviceName;
}

HeartbeatOutcome heartbeatOutcome(const QJsonObject &record, const QString &thisDeviceId, const QDateTime &now)
{
    const QJsonValue device = record.value(u"device_id");
    // A record without a device id, or this device's own record, never stops playback here.
    if (!device.isString() || device.toString() == thisDeviceId)
        return {};
    // Only a literal JSON true counts as playing; a string "true" or the number 1 does not.
    const bool playing = record.value(u"is_playing") == QJsonValue(true);
    const std::optional<QDateTime> updated = updatedAt(record);
    // abs tolerates clock skew both ways: a record 24 s before or after now is fresh, one 25 s
    // away is not.
    const bool fresh = updated && std::abs(updated->secsTo(now)) < takeoverFreshness.count();
    if (!playing || !fresh)
        return {};
    return {.takeOver = true, .deviceName = deviceNameOf(record)};
}

QString takeoverNotice(const QString &deviceName)
{
    return QStringLiteral("Playback moved to ") + deviceName;
}

std::optional<ReportedItem> reportedItem(const PlayerState &state)
{
    // An episode is reported with its place, so another device can show where it stands.
    if (state.episode && state.show) {
        // Integer division truncates, so 61999 ms is reported as 61 s; a negative position is
        // clamped to 0 below.
        const qint64 seconds = state.position ? state.position->count() / 1000 : 0;
        return ReportedItem{.itemJson = podcastNowPlayingItem(*state.episode, *state.show),
                            .positionSeconds = std::max<qint64>(seconds, 0)};
    }
    if (!state.station)
        return std::nullopt;
    // The radio item is assembled as text: the station's JSON follows a fixed type prefix and is
    // closed with a brace, giving the type and station keys that playFromNowPlaying reads back.
    return ReportedItem{.itemJson = QByteArray(R"({"type":"radio","station":)") + state.station->toJson() + '}',
                        .positionSeconds = 0};
}

} // namespace halcyra::handoff
