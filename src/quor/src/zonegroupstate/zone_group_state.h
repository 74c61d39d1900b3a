#pragma once

#include "quor/src/groups/zone_group.h"
#include "quor/src/utils/ordered_set.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QDomElement;

namespace quor {

class Quor;

// The zone-group topology of one household, polled through any of its speakers. Repeated
// identical answers are dropped; processed answers are written into the speaker devices.
class ZoneGroupState : public std::enable_shared_from_this<ZoneGroupState> {
public:
    static constexpr double cacheSeconds = 5.0;

    // Brings the state up to date through the speaker, unless the last answer is under 5 s old.
    QCoro::Task<> poll(Quor &speaker);
    // Processes one topology text received from the speaker at address.
    void processPayload(const QString &xml, const QString &address);
    void clearZoneGroups();
    // The next poll asks the speaker again, however recent the last answer.
    void expireCache() { m_cacheUntil = -1200; }

    const OrderedSet<Quor *> &allZones() const { return m_allZones; }
    const QList<ZoneGroup> &groups() const { return m_groups; }
    const OrderedSet<Quor *> &visibleZones() const { return m_visibleZones; }
    double cacheUntil() const { return m_cacheUntil; }
    const std::optional<QString> &lastPayload() const { return m_lastPayload; }
    int totalRequests() const { return m_totalRequests; }
    int processedCount() const { return m_processedCount; }

    // Rebuilds the sets from a (normalised) topology text; throws halcyra::FormatError on a
    // text that does not parse or lacks a required attribute.
    void updateQuorInstances(const QString &xml);
    // The speaker of a ZoneGroupMember or Satellite element, with its attributes updated.
    Quor &parseZoneGroupMember(const QDomElement &member);

private:
    void addGroup(const QDomElement &group);

    OrderedSet<Quor *> m_allZones;
    QList<ZoneGroup> m_groups;
    OrderedSet<Quor *> m_visibleZones;
    double m_cacheUntil = -1200;
    std::optional<QString> m_lastPayload;
    int m_totalRequests = 0;
    int m_processedCount = 0;
};

} // namespace quor
