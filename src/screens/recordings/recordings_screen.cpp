/*
 * Lists the signed-in listener's recordings for QML as a list model, keeping the rows in step with
 * the account and recordings-library notifiers from the registry. bind connects to both notifiers
 * and schedules the first load. Each change runs refilter, which rebuilds the rows from the
 * library's list, the filter text and the ids removed by swipe, and resets the model only when the
 * rows differ. A delete either waits for the library to reload, or drops the row at once and hides
 * its id until the library next changes.
 */
#include "recordings_screen.h"

#include "recording_rules.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "providers/recordings_library.h"

namespace halcyra {

namespace {
// The coroutine holds the notifier by value, so it stays alive until the load finishes even if the
// model goes first.
QCoro::Task<> loadRecordings(std::shared_ptr<RecordingsLibraryNotifier> library)
{
    co_await library->load(); // a failure shows in the tab
}

QCoro::Task<> deleteRecordingNow(std::shared_ptr<RecordingsLibraryNotifier> library, QString id)
{
    co_await library->deleteRecording(std::move(id));
}

} // namespace

RecordingsModel::RecordingsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    setRegistry(Registry::instance());
}

RecordingsModel::~RecordingsModel()
{
    // Drops each connection that bind made.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
}

void RecordingsModel::setRegistry(Registry *registry)
{
    m_registry = registry;
    // While QML is still building the item (classBegin cleared m_complete), binding waits for
    // componentComplete; a model made outside QML binds at once.
    if (m_complete)
        bind();
}

void RecordingsModel::componentComplete()
{
    m_complete = true;
    bind();
}

void RecordingsModel::bind()
{
    // Old connections and any pending load go first, so rebinding to another registry never leaves
    // two sets of listeners or a load aimed at the old library.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pendingLoad.cancel();
    m_account = m_registry ? m_registry->read(storeProvider) : nullptr;
    m_library = m_registry ? m_registry->read(recordingsLibraryProvider) : nullptr;
    if (m_account && m_library) {
        m_connections << listen(
                m_account.get(), [](const MarlowenState &state) { return state.isOidcAuthenticated(); },
                [this](bool, bool) { refilter(); }, this);
        m_connections << connect(m_library.get(), &NotifierBase::stateChanged, this, [this] {
            m_removedAtOnce.clear(); // the reloaded list decides again
            refilter();
        });
        // Next turn of the event loop; dropped with this model when the tab goes away first.
        m_pendingLoad = Scheduler::current().singleShot(std::chrono::milliseconds(0), [this] {
            if (m_library)
                startDetached(loadRecordings(m_library), QStringLiteral("Loading recordings failed: "));
        });
    }
    // This runs even without both notifiers, so the rows empty out and the view signals are still
    // sent.
    refilter();
}

bool RecordingsModel::signedIn() const
{
    return m_account && m_account->state().isOidcAuthenticated();
}

bool RecordingsModel::loading() const
{
    return signedIn() && m_library && m_library->state().isLoading();
}

QString RecordingsModel::message() const
{
    // The texts are checked in order: signed out, loading (no text), error, no recordings at all,
    // then nothing matching the filter.
    if (!signedIn())
        return QStringLiteral("Please log in to view recordings.");
    const auto &state = m_library->state();
    if (state.isLoading())
        return {};
    if (state.hasError())
        return QStringLiteral("Error: ") + state.errorText();
    if (state.value().isEmpty())
        return QStringLiteral("No recordings yet.\nTap the record button while playing a station.");
    if (m_rows.isEmpty())
        return QStringLiteral("No matches");
    return {};
}

bool RecordingsModel::showFilter() const
{
    if (!signedIn())
        return false;
    const QList<Recording> *recordings = m_library->state().valueOrNull();
    return recordings && !recordings->isEmpty();
}

void RecordingsModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    Q_EMIT filterTextChanged();
    refilter();
}

QString RecordingsModel::playingId() const
{
    return {}; // the engine does not play recordings yet
}

void RecordingsModel::refilter()
{
    QList<Recording> rows;
    if (m_library && signedIn()) {
        if (const QList<Recording> *recordings = m_library->state().valueOrNull()) {
            // Rows keep recordingsShown's order, minus ids deleted by swipe that are still held in
            // m_removedAtOnce.
            for (const Recording &recording : recordingsShown(*recordings, m_filterText)) {
                if (!m_removedAtOnce.contains(recording.id))
                    rows.append(recording);
            }
        }
    }
    const QString playing = playingId();
    // Comparing before resetting keeps the view and its scroll position when a library change
    // leaves the rows equal. If only the playing id moved, just the PlayingRole of every row is
    // refreshed.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = std::move(rows);
        m_playingId = playing;
        endResetModel();
    } else if (playing != m_playingId) {
        m_playingId = playing;
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {PlayingRole});
    }
    // This is sent every time, because loading, message and showFilter can change without the rows
    // changing.
    Q_EMIT viewChanged();
}

int RecordingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Recording &recording = m_rows.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(recording);
    case TitleRole:
        return recording.displayTitle();
    case SubtitleRole:
        return recordingSubtitle(recording);
    case PlayingRole:
        // An empty playing id marks no row, even a row whose id is empty.
        return !m_playingId.isEmpty() && recording.id == m_playingId;
    case IdRole:
        return recording.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordingsModel::roleNames() const
{
    return {{ItemRole, "item"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {PlayingRole, "playing"}, {IdRole, "recordingId"}};
}

void RecordingsModel::activate(int row)
{
    // Playing a recording waits for the engine's player of recordings; until then a tap
    // does nothing rather than start something half-made.
    Q_UNUSED(row);
}

QString RecordingsModel::deleteQuestion(int row) const
{
    // Out-of-range rows give an empty text rather than an error.
    if (row < 0 || row >= m_rows.size())
        return {};
    return halcyra::deleteQuestion(m_rows.at(row).displayTitle());
}

void RecordingsModel::remove(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_library)
        return;
    // The row stays in place until the library's state changes and refilter runs.
    startDetached(deleteRecordingNow(m_library, m_rows.at(row).id), QStringLiteral("Deleting the recording failed: "));
}

void RecordingsModel::removeAtOnce(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_library)
        return;
    const QString id = m_rows.at(row).id;
    // The id goes into m_removedAtOnce so that a refilter before the library drops the recording
    // does not bring the row back. The delete starts only after the view has been told.
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_removedAtOnce.insert(id);
    endRemoveRows();
    Q_EMIT viewChanged();
    startDetached(deleteRecordingNow(m_library, id), QStringLiteral("Deleting the recording failed: "));
}

QVariant RecordingsModel::recordingAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return QVariant::fromValue(m_rows.at(row));
}

} // namespace halcyra
