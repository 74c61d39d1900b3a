/*
 * Shows the history store's recent plays as a list model, newest at row 0. It follows the store
 * through its added and cleared signals instead of re-reading it. Row actions copy a play to the
 * clipboard, open a web search for its title, or clear the store. Their results are reported
 * through the registry's notice controller.
 */
#include "track_history_model.h"

#include "app/notice_controller.h"
#include "core/registry.h"
#include "core/scheduler.h"
#include "core/start_detached.h"
#include "platform/platform.h"
#include "providers/track_history.h"
#include "services/track_history_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace halcyra {

TrackHistoryModel::TrackHistoryModel(QObject *parent)
    : TrackHistoryModel(*Registry::instance(), parent)
{
}

// m_rows is seeded from the store's recent list; it relies on m_store being declared, and so
// initialised, before it.
TrackHistoryModel::TrackHistoryModel(Registry &registry, QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(&registry)
    , m_store(registry.read(trackHistoryStoreProvider))
    , m_rows(m_store->recent())
{
    connect(m_store.get(), &TrackHistoryStore::added, this, &TrackHistoryModel::onAdded);
    connect(m_store.get(), &TrackHistoryStore::cleared, this, &TrackHistoryModel::onCleared);
}

int TrackHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TrackHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TrackPlay &play = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return play.title;
    case StationRole:
        return play.stationName;
    case PlayedAtRole:
        // The relative text is worked out at each read against the scheduler's current time, so it
        // changes only when the view asks again.
        return TrackHistoryRules::playedAtText(play.playedAt, Scheduler::current().now(), QTimeZone::systemTimeZone());
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackHistoryModel::roleNames() const
{
    return {{TitleRole, "title"}, {StationRole, "station"}, {PlayedAtRole, "playedAt"}};
}

void TrackHistoryModel::copy(int row)
{
    // A row out of range is ignored without a notice.
    if (row < 0 || row >= m_rows.size())
        return;
    QGuiApplication::clipboard()->setText(TrackHistoryRules::clipboardText(m_rows.at(row)));
    showNotice(QStringLiteral("Copied"));
}

void TrackHistoryModel::searchWeb(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The coroutine gets the model as a QPointer so its failure notice is skipped if the model is
    // gone when the launcher answers. The URL is built now, from the row as it stands at the call.
    QPointer<TrackHistoryModel> self(this);
    startDetached(
            [](QPointer<TrackHistoryModel> model, UrlLauncher &launcher, QUrl search) -> QCoro::Task<> {
                const bool opened = co_await launcher.open(search);
                if (!opened && model)
                    model->showNotice(QStringLiteral("No web browser could open the search"));
            }(self, m_registry->platform().urlLauncher(), TrackHistoryRules::webSearchUrl(m_rows.at(row).title)),
            QStringLiteral("Could not open the web search: "));
}

void TrackHistoryModel::clear()
{
    // Only the store is cleared here; the rows follow in onCleared, which is connected to the
    // store's cleared signal.
    m_store->clear();
}

void TrackHistoryModel::onAdded(const TrackPlay &play)
{
    beginInsertRows({}, 0, 0);
    m_rows.prepend(play);
    endInsertRows();
    // The new play is inserted first, and then the oldest row is dropped if the list has outgrown
    // the store's capacity. With a capacity of 50, the 51st play removes row 50.
    if (m_rows.size() > m_store->capacity()) {
        const int last = int(m_rows.size()) - 1;
        beginRemoveRows({}, last, last);
        m_rows.removeLast();
        endRemoveRows();
    }
    Q_EMIT countChanged();
}

void TrackHistoryModel::onCleared()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    Q_EMIT countChanged();
}

void TrackHistoryModel::showNotice(const QString &text)
{
    m_registry->read(noticeControllerProvider)->showSnackBar(text);
}

} // namespace halcyra
