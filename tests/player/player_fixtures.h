#pragma once

#include "platform/pending_completion.h"
#include "providers/sonos_provider.h"
#include "screens/now_playing/user_stations_access.h"

#include <QSet>

#include <memory>

namespace halcyra::test {

// A speaker search the test controls: it finds `found`, or fails; while held it waits until
// the test releases it, so the sheet's spinner can be seen.
struct ScriptedSpeakerSearch {
    QList<OutputTarget> found;
    bool hold = false;
    bool fails = false;
    int calls = 0;
    QList<PendingCompletion> waiting;
    // When set, the search is the speaker library's real scan of this network (loopback
    // simulators), named as the app names speakers; `found` is then not used.
    std::optional<QString> simulatedNetwork;
    // Descriptions of generic renderers read alongside that scan, at these addresses.
    QList<QUrl> rendererLocations;

    // Lets every held search finish.
    void release();
    static SpeakerSearch searchFor(const std::shared_ptr<ScriptedSpeakerSearch> &script);
};

// The account and the user's stations, in memory.
class FakeUserStations final : public UserStationsAccess {
public:
    bool isSignedIn() const override { return signedIn; }
    bool contains(const QString &stationuuid) const override { return stationuuids.contains(stationuuid); }
    QCoro::Task<> add(RadioStation station) override;
    QCoro::Task<> remove(QString stationuuid) override;

    void setSignedIn(bool in);

    bool signedIn = false;
    QSet<QString> stationuuids;
};

// A speaker at a loopback address, as discovery would list it.
OutputTarget loopbackSpeaker(const QString &name, int lastOctet = 1);

} // namespace halcyra::test
