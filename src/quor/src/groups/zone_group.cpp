/*
 * Builds a zone group from a uid, a coordinator and its members, and renders groups and speaker
 * sets as brace-wrapped text through each speaker's own toString.
 */
#include "zone_group.h"

#include "quor/src/core/quor.h"

#include <QStringList>

namespace quor {

ZoneGroup::ZoneGroup(QString uid, Quor *coordinator, OrderedSet<Quor *> members)
    : m_uid(std::move(uid))
    , m_coordinator(coordinator)
    , m_members(std::move(members))
{
}

QString ZoneGroup::toString() const
{
    // A group without a coordinator prints "None" in its place instead of dereferencing a null
    // pointer.
    return QStringLiteral("ZoneGroup(uid: '") + m_uid + QStringLiteral("', coordinator: ")
        + (m_coordinator ? m_coordinator->toString() : QStringLiteral("None")) + QStringLiteral(", members: ")
        + speakersText(m_members) + u')';
}

QString speakersText(const OrderedSet<Quor *> &speakers)
{
    QStringList texts;
    for (const Quor *speaker : speakers)
        texts << speaker->toString();
    return u'{' + texts.join(QStringLiteral(", ")) + u'}';
}

} // namespace quor
