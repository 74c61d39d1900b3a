#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace halcyra {

struct PlayerState;

// What another of the listener's devices played last, as the home screen offers it.
struct HandoffCandidate {
    QJsonObject nowPlaying; // the whole record, as received
    QString title;
    qint64 positionSeconds = 0;
    QString deviceName;
    bool operator==(const HandoffCandidate &) const = default;
};

namespace handoff {

// A record of another device is offered for this long after it was stored (later ones too).
inline constexpr std::chrono::seconds candidateLifetime{12 * 3600};
// Another device playing counts as a takeover only while its record is this fresh.
inline constexpr std::chrono::seconds takeoverFreshness{25};

// None unless "item" is an object, "device_id" a text other than this device's, and
// "updated_at" a date at most 12 hours before now.
std::optional<HandoffCandidate> candidateFrom(const QJsonObject &record, const QString &thisDeviceId, const QDateTime &now);

// "Continue “<title>” from m:ss — last played on <device>" (no " from …" under a second).
QString bannerText(const HandoffCandidate &candidate);

// What a heartbeat does with the service's record: report this device, or stop for the
// device that has taken over (its name, or "another device").
struct HeartbeatOutcome {
    bool takeOver = false;
    QString deviceName;
    bool operator==(const HeartbeatOutcome &) const = default;
};
HeartbeatOutcome heartbeatOutcome(const QJsonObject &record, const QString &thisDeviceId, const QDateTime &now);

QString takeoverNotice(const QString &deviceName);

// What this device reports as playing: the item's JSON text and the position in whole
// seconds. Live radio is reported with position 0; nothing else playing, nothing to report.
struct ReportedItem {
    QByteArray itemJson;
    qint64 positionSeconds = 0;
    bool operator==(const ReportedItem &) const = default;
};
std::optional<ReportedItem> reportedItem(const PlayerState &state);

} // namespace handoff
} // namespace halcyra
