/*
 * Keeps one household's zone-group topology. poll asks a speaker for GetZoneGroupState at most
 * once per cache window. processPayload normalizes the answer and drops it when it equals the last
 * processed text. updateQuorInstances clears the zone sets and groups and rebuilds them, writing
 * each member's attributes into its speaker object. The cache deadline, the last payload and both
 * counters are shared by these steps, and the duplicate check relies on processPayload seeing only
 * normalized text.
 */
#include "zone_group_state.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/core/quor.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/services/concrete_services.h"
#include "quor/src/xml/dom_helpers.h"
#include "quor/src/zonegroupstate/zgs_normalize.h"

#include "core/errors.h"
#include "core/scheduler.h"

namespace quor {

namespace {

double nowSeconds()
{
    // Time comes from the scheduler's clock, not the system clock, so the cache follows whatever
    // time the scheduler reports.
    return double(halcyra::Scheduler::current().now().toMSecsSinceEpoch()) / 1000.0;
}

// The only source of payloads: the system subscribes to no topology events.
const QString payloadSource = QStringLiteral("poll");

} // namespace

QCoro::Task<> ZoneGroupState::poll(Quor &speaker)
{
    // Keeps the state alive across the co_await. This needs the object to be owned by a
    // shared_ptr; otherwise shared_from_this throws std::bad_weak_ptr.
    const auto self = shared_from_this();
    // A cached hit still counts as a request, but it leaves the payload and the cache window
    // alone.
    if (nowSeconds() < m_cacheUntil) {
        ++m_totalRequests;
        qCDebug(lcQuorZoneGroupState).noquote()
            << QStringLiteral("Cache still active (GetZoneGroupState) during poll for ") + speaker.ipAddress();
        co_return;
    }
    Response response;
    try {
        response = co_await speaker.zoneGroupTopology().sendCommand(QStringLiteral("GetZoneGroupState"));
    } catch (const QuorUPnPException &error) {
        qCDebug(lcQuorZoneGroupState).noquote()
            << QStringLiteral("Exception (") + error.message() + QStringLiteral(") raised on 'GetZoneGroupState()'");
        qCWarning(lcQuorZoneGroupState).noquote()
            << QStringLiteral("Falling back to topology events is not implemented; the poll failed");
        // The error is logged and rethrown. m_cacheUntil is not extended, so the next poll asks
        // again.
        throw;
    }
    const auto payload = response.constFind(QStringLiteral("ZoneGroupState"));
    // An answer without a ZoneGroupState field ends the poll without extending the cache.
    if (payload == response.constEnd())
        co_return;
    processPayload(*payload, speaker.ipAddress());
    // The window restarts after every processed answer, duplicates included. For example,
    // processing at t=100.0 s sets the deadline to 105.0, and polls before then return early. If
    // processPayload throws, this line is not reached.
    m_cacheUntil = nowSeconds() + cacheSeconds;
    qCDebug(lcQuorZoneGroupState).noquote() << QStringLiteral("Extending ZGS cache by 5s");
}

void ZoneGroupState::processPayload(const QString &xml, const QString &address)
{
    ++m_totalRequests;
    const QString normalized = normalizeZgsXml(xml);
    // On the first payload m_lastPayload is nullopt, which compares unequal to any text.
    if (m_lastPayload == normalized) {
        qCDebug(lcQuorZoneGroupState).noquote() << QStringLiteral("Duplicate ZGS received from ") + address
                + QStringLiteral(" (") + payloadSource + QStringLiteral("), ignoring");
        return;
    }
    ++m_processedCount;
    qCDebug(lcQuorZoneGroupState).noquote()
        << QStringLiteral("Updating ZGS with ") + payloadSource + QStringLiteral(" payload from ") + address
            + QStringLiteral(" (") + QString::number(m_processedCount) + u'/' + QString::number(m_totalRequests)
            + QStringLiteral(" processed)");
    // If this throws, m_lastPayload keeps the previous text, so the same payload is tried again
    // next time; the sets have already been cleared by then.
    updateQuorInstances(normalized);
    m_lastPayload = normalized;
}

void ZoneGroupState::clearZoneGroups()
{
    m_allZones.clear();
    m_groups.clear();
    m_visibleZones.clear();
}

void ZoneGroupState::updateQuorInstances(const QString &xml)
{
    clearZoneGroups();
    const QDomDocument document = parseXml(xml);
    const QDomElement root = document.documentElement();
    if (root.isNull())
        throw halcyra::FormatError(QStringLiteral("Zone group topology without a root element"));
    // ZoneGroups is looked for only among the root's direct, un-namespaced children. When it is
    // absent, the root itself is used as the container.
    QDomElement zoneGroups = firstChild(root, QString(), QStringLiteral("ZoneGroups"));
    if (zoneGroups.isNull())
        zoneGroups = root;
    for (QDomElement group = zoneGroups.firstChildElement(); !group.isNull(); group = group.nextSiblingElement()) {
        // Only un-namespaced ZoneGroup children become groups; any other element is skipped.
        if (group.localName() == u"ZoneGroup" && group.namespaceURI().isEmpty())
            addGroup(group);
    }
}

void ZoneGroupState::addGroup(const QDomElement &group)
{
    if (!group.hasAttribute(QStringLiteral("Coordinator")) || !group.hasAttribute(QStringLiteral("ID")))
        throw halcyra::FormatError(QStringLiteral("ZoneGroup without Coordinator or ID attribute"));
    const QString coordinatorUid = group.attribute(QStringLiteral("Coordinator"));
    const QString groupId = group.attribute(QStringLiteral("ID"));
    Quor *coordinator = nullptr;
    OrderedSet<Quor *> members;
    for (QDomElement member = group.firstChildElement(); !member.isNull(); member = member.nextSiblingElement()) {
        if (member.localName() != u"ZoneGroupMember" || !member.namespaceURI().isEmpty())
            continue;
        Quor &speaker = parseZoneGroupMember(member);
        speaker.setAttribute(QStringLiteral("_isSatellite"), false);
        speaker.setAttribute(QStringLiteral("_satelliteParent"), Quor::AttributeValue());
        // The optional is compared with the text, so a speaker without _uid is never the
        // coordinator.
        const bool isCoordinator = speaker.textAttribute(QStringLiteral("_uid")) == coordinatorUid;
        speaker.setAttribute(QStringLiteral("_isCoordinator"), isCoordinator);
        if (isCoordinator)
            coordinator = &speaker;
        speaker.setAttribute(QStringLiteral("_isBridge"), member.attribute(QStringLiteral("IsZoneBridge")) == u"1");
        members.insert(&speaker);
        // Iteration starts at the first Satellite child, so earlier siblings are skipped; later
        // non-Satellite siblings are filtered inside the loop.
        const QDomElement firstSatellite = firstChild(member, QString(), QStringLiteral("Satellite"));
        speaker.setAttribute(QStringLiteral("_hasSatellites"), !firstSatellite.isNull());
        for (QDomElement satellite = firstSatellite; !satellite.isNull(); satellite = satellite.nextSiblingElement()) {
            if (satellite.localName() != u"Satellite" || !satellite.namespaceURI().isEmpty())
                continue;
            Quor &satelliteSpeaker = parseZoneGroupMember(satellite);
            satelliteSpeaker.setAttribute(QStringLiteral("_isSatellite"), true);
            // The satellite points back at the member it sits under and joins the same group's
            // members.
            satelliteSpeaker.setAttribute(QStringLiteral("_satelliteParent"), &speaker);
            members.insert(&satelliteSpeaker);
        }
    }
    // A group whose Coordinator uid matches none of its members is not added. Its speakers still
    // stay in m_allZones and, unless invisible, in m_visibleZones.
    if (coordinator)
        m_groups.append(ZoneGroup(groupId, coordinator, members));
}

} // namespace quor
