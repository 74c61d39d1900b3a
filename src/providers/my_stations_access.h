#pragma once

#include "screens/now_playing/user_stations_access.h"

#include <memory>

namespace halcyra {

class MarlowenNotifier;
class MyStationsNotifier;

// The now-playing star over the account and the listener's own stations. The list is loaded
// when the account is signed in at creation and each time it becomes signed in, so the star
// knows which stations are already the listener's.
class AccountUserStations final : public UserStationsAccess {
public:
    AccountUserStations(std::shared_ptr<MarlowenNotifier> account, std::shared_ptr<MyStationsNotifier> stations);

    bool isSignedIn() const override;
    bool contains(const QString &stationuuid) const override;
    QCoro::Task<> add(RadioStation station) override;
    QCoro::Task<> remove(QString stationuuid) override;

private:
    void loadInBackground();

    std::shared_ptr<MarlowenNotifier> m_account;
    std::shared_ptr<MyStationsNotifier> m_stations;
};

} // namespace halcyra
