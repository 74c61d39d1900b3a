#pragma once

#include "quor/src/core/track_info.h"
#include "quor/src/utils/ordered_set.h"

#include <QHash>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

namespace quor {

class AVTransport;
class ContentDirectory;
class DeviceProperties;
class RenderingControl;
class GroupRenderingControl;
class ZoneGroupTopology;
class AlarmClock;
class SystemProperties;
class MusicServices;
class AudioIn;
class MusicLibrary;
class ZoneGroupState;

// One Sonos speaker, by IPv4 address. Devices are registered per address for the life of
// the process: asking twice for an address yields the same object.
class Quor {
public:
    using AttributeValue = std::variant<std::monostate, QString, bool, Quor *>;

    // The registered device for the address, created on first use.
    // Throws halcyra::ArgumentError "Not a valid IPv4 address string: " + address.
    static Quor &forAddress(const QString &address);

    ~Quor();
    Quor(const Quor &) = delete;
    Quor &operator=(const Quor &) = delete;

    const QString &ipAddress() const { return m_ipAddress; }
    const std::optional<QString> &householdId() const { return m_householdId; }
    void setHouseholdId(std::optional<QString> householdId) { m_householdId = std::move(householdId); }
    // "<Quor object at ip 192.168.1.20>"
    QString toString() const;

    // Topology attributes ("_playerName", "_uid", "_isCoordinator", "_satelliteParent", ...).
    AttributeValue attribute(const QString &name) const { return m_attributes.value(name); }
    void setAttribute(const QString &name, AttributeValue value) { m_attributes.insert(name, std::move(value)); }
    std::optional<QString> textAttribute(const QString &name) const;
    bool flagAttribute(const QString &name) const;
    Quor *satelliteParent() const;

    AVTransport &avTransport() const { return *m_avTransport; }
    ContentDirectory &contentDirectory() const { return *m_contentDirectory; }
    DeviceProperties &deviceProperties() const { return *m_deviceProperties; }
    RenderingControl &renderingControl() const { return *m_renderingControl; }
    GroupRenderingControl &groupRenderingControl() const { return *m_groupRenderingControl; }
    ZoneGroupTopology &zoneGroupTopology() const { return *m_zoneGroupTopology; }
    AlarmClock &alarmClock() const { return *m_alarmClock; }
    SystemProperties &systemProperties() const { return *m_systemProperties; }
    MusicServices &musicServices() const { return *m_musicServices; }
    AudioIn &audioIn() const { return *m_audioIn; }
    MusicLibrary &musicLibrary() const { return *m_musicLibrary; }

    // The topology of this speaker's household ("default" without a household id).
    std::shared_ptr<ZoneGroupState> zoneGroupState() const;
    static std::shared_ptr<ZoneGroupState> zoneGroupStateFor(const QString &householdKey);
    // Forgets every household's topology; for tests that need a fresh start.
    static void resetZoneGroupStates();

    QCoro::Task<QString> playerName();
    QCoro::Task<OrderedSet<Quor *>> visibleZones();
    QCoro::Task<bool> isVisible();

    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    // timestamp as H:MM:SS or HH:MM:SS; anything else throws halcyra::ArgumentError.
    QCoro::Task<> seek(QString timestamp);
    // Clamped to 0...100.
    QCoro::Task<> setVolume(int volume);
    QCoro::Task<bool> playUri(QString uri, bool forceRadio = false, QString title = {});
    // The first half of playUri: the speaker takes the address but does not start it, so a
    // caller can decide after the reply whether it still wants it played.
    QCoro::Task<> setTransportUri(QString uri, bool forceRadio = false, QString title = {});
    QCoro::Task<TrackInfo> getCurrentTrackInfo();

    static bool isValidSeekTimestamp(const QString &timestamp);

private:
    explicit Quor(QString ipAddress);

    QString m_ipAddress;
    std::optional<QString> m_householdId;
    QHash<QString, AttributeValue> m_attributes;
    std::unique_ptr<AVTransport> m_avTransport;
    std::unique_ptr<ContentDirectory> m_contentDirectory;
    std::unique_ptr<DeviceProperties> m_deviceProperties;
    std::unique_ptr<RenderingControl> m_renderingControl;
    std::unique_ptr<GroupRenderingControl> m_groupRenderingControl;
    std::unique_ptr<ZoneGroupTopology> m_zoneGroupTopology;
    std::unique_ptr<AlarmClock> m_alarmClock;
    std::unique_ptr<SystemProperties> m_systemProperties;
    std::unique_ptr<MusicServices> m_musicServices;
    std::unique_ptr<AudioIn> m_audioIn;
    std::unique_ptr<MusicLibrary> m_musicLibrary;
};

} // namespace quor
