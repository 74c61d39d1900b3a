#pragma once

#include "core/notifier.h"
#include "core/registry.h"
#include "providers/player_state.h"
#include "services/track_history_store.h"

#include <memory>

namespace halcyra {

// Writes each new title that the playback engine plays into the track history, with its
// station and the time it was first heard.
class TrackHistoryRecorder : public QObject {
    Q_OBJECT
public:
    TrackHistoryRecorder(std::shared_ptr<Notifier<PlayerState>> engine, std::shared_ptr<TrackHistoryStore> store);

    TrackHistoryStore &store() const { return *m_store; }

private:
    std::shared_ptr<Notifier<PlayerState>> m_engine;
    std::shared_ptr<TrackHistoryStore> m_store;
};

// The history's database, "history" of the SQL database plug-in. Without the plug-in the
// history keeps nothing and says so once in the log.
extern const Provider<TrackHistoryStore> trackHistoryStoreProvider;
// Made at start, so the history records whether or not its page was ever opened.
extern const Provider<TrackHistoryRecorder> trackHistoryRecorderProvider;

} // namespace halcyra
