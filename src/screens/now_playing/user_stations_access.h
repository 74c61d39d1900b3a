#pragma once

#include "core/registry.h"
#include "models/station.h"

#include <QObject>

#include <qcorotask.h>

namespace halcyra {

// What the now-playing star needs from the account and the user's own stations: whether
// somebody is signed in, and whether a station is theirs. The account and the user's
// stations provide the real one (AccountUserStations); this one, for tests, reads signed out.
class UserStationsAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isSignedIn() const = 0;
    virtual bool contains(const QString &stationuuid) const = 0;
    virtual QCoro::Task<> add(RadioStation station) = 0;
    virtual QCoro::Task<> remove(QString stationuuid) = 0;

Q_SIGNALS:
    // The signed-in state or the list changed.
    void changed();
};

class SignedOutUserStations final : public UserStationsAccess {
public:
    using UserStationsAccess::UserStationsAccess;
    bool isSignedIn() const override { return false; }
    bool contains(const QString &) const override { return false; }
    QCoro::Task<> add(RadioStation) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

extern const Provider<UserStationsAccess> userStationsAccessProvider;

} // namespace halcyra
