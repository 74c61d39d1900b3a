/*
 * Writes each new track title from the playback engine into a TrackHistoryStore, stamped with the
 * scheduler's current time. The recorder reacts only to the entry derived from the player state
 * and records the entry already playing when it is built. A startup hook reads its provider so
 * that it exists from launch. If the database fails to open, a warning is logged and the store
 * gets a default QSqlDatabase.
 */
#include "track_history.h"

#include "audio_provider.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/scheduler.h"
#include "main/startup_hooks.h"
#include "platform/platform.h"
#include "services/track_history_rules.h"

namespace halcyra {

TrackHistoryRecorder::TrackHistoryRecorder(std::shared_ptr<Notifier<PlayerState>> engine, std::shared_ptr<TrackHistoryStore> store)
    : m_engine(std::move(engine))
    , m_store(std::move(store))
{
    // Only what decides an entry: position ticks and volume changes do not reach the database.
    const auto entryNow = [](const PlayerState &player) { return TrackHistoryRules::entryFor(player, QDateTime()); };
    // A nullopt next (no title) writes nothing. playedAt is taken from now, because entryFor was
    // given a null time.
    const auto record = [this](const std::optional<TrackPlay> &, const std::optional<TrackPlay> &next) {
        if (next)
            m_store->add(TrackPlay{.title = next->title,
                                   .stationName = next->stationName,
                                   .stationUuid = next->stationUuid,
                                   .playedAt = Scheduler::current().now()});
    };
    listen(m_engine.get(), entryNow, record, this);
    // A title already playing when the recorder is made.
    record(std::nullopt, entryNow(m_engine->state()));
}

const Provider<TrackHistoryStore> trackHistoryStoreProvider{
    .name = QStringLiteral("trackHistoryStore"),
    .create = [](Ref &ref) {
        QSqlDatabase database;
        try {
            database = ref.platform().openDatabase(QStringLiteral("history"));
        } catch (...) {
            qCWarning(lcApp).noquote() << QStringLiteral("Track history is not kept: ") + errorText(std::current_exception());
        }
        return std::make_shared<TrackHistoryStore>(database);
    },
};

const Provider<TrackHistoryRecorder> trackHistoryRecorderProvider{
    .name = QStringLiteral("trackHistoryRecorder"),
    .create = [](Ref &ref) {
        return std::make_shared<TrackHistoryRecorder>(ref.read(audioPlayerProvider), ref.read(trackHistoryStoreProvider));
    },
};

namespace {
// The static initialiser registers the hook once, when this translation unit loads. The bool only
// carries the lambda's result.
const bool historyHookAdded = [] {
    addStartupHook({.name = QStringLiteral("keep the track history"),
                    .run = [](Registry &registry) { registry.read(trackHistoryRecorderProvider); }});
    return true;
}();
} // namespace

} // namespace halcyra
