#pragma once

#include "quor/src/utils/ordered_set.h"

#include <QString>

namespace quor {

class Quor;

// One zone group of a household: its coordinator and every member and satellite.
class ZoneGroup {
public:
    ZoneGroup(QString uid, Quor *coordinator, OrderedSet<Quor *> members);

    const QString &uid() const { return m_uid; }
    Quor *coordinator() const { return m_coordinator; }
    const OrderedSet<Quor *> &members() const { return m_members; }

    auto begin() const { return m_members.begin(); }
    auto end() const { return m_members.end(); }
    bool contains(Quor *speaker) const { return m_members.contains(speaker); }

    // "ZoneGroup(uid: 'X', coordinator: <Quor object at ip ...>, members: {<Quor ...>, ...})"
    QString toString() const;

    bool operator==(const ZoneGroup &other) const = default;

private:
    QString m_uid;
    Quor *m_coordinator;
    OrderedSet<Quor *> m_members;
};

// "{<Quor object at ip a>, <Quor object at ip b>}"
QString speakersText(const OrderedSet<Quor *> &speakers);

} // namespace quor
