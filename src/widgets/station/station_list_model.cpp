/*
 * Exposes a station list notifier as a QML list model with a single "item" role, and derives the
 * surrounding view layout from the notifier's state. rebind turns the source name into a provider
 * and opens a Watch on the registry, but only once the QML component is complete. attach swaps the
 * notifier, empties the rows and reconnects to it. onStateChanged copies each new value into the
 * rows and recomputes the layout. When the watch is invalidated, the refreshed notifier is
 * attached on a later turn of the event loop.
 */
#include "station_list_model.h"

#include "core/logging.h"
#include "core/start_detached.h"
#include "widgets/startup_marks.h"

namespace halcyra {

StationListModel::StationListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(Registry::instance())
{
    // Without a notifier this gives the progress-only layout, because loading defaults to true and
    // there is no value yet.
    onStateChanged();
}

StationListModel::~StationListModel()
{
    disconnect(m_connection);
}

const Provider<StationListNotifier> *StationListModel::providerNamed(const QString &name)
{
    for (const auto *provider : {&topVotedProvider, &topClickedProvider})
        if (provider->name == name)
            return provider;
    return nullptr;
}

void StationListModel::setRegistry(Registry *registry)
{
    m_registry = registry;
    rebind();
}

void StationListModel::setNotifier(std::shared_ptr<StationListNotifier> notifier)
{
    // Dropping the watch first means a pending queued refresh finds no watch and cannot replace
    // the caller's notifier.
    m_watch.reset();
    attach(std::move(notifier));
}

void StationListModel::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    rebind();
}

void StationListModel::componentComplete()
{
    m_complete = true;
    rebind();
}

void StationListModel::rebind()
{
    // m_complete starts true, so an object made in C++ binds at once. QML sets it false in
    // classBegin until componentComplete, so a source given before a registry waits for both.
    if (!m_complete || !m_registry || m_source.isEmpty())
        return;
    const auto *provider = providerNamed(m_source);
    if (!provider) {
        qCWarning(lcApp) << "StationListModel: no station list named" << m_source;
        m_watch.reset();
        // Attaching null empties the rows, so an unknown name shows the progress layout instead of
        // the previous list's rows.
        attach(nullptr);
        return;
    }
    m_watch = std::make_unique<Watch<StationListNotifier>>(*m_registry, *provider);
    m_watch->setOnInvalidated([this] {
        // The refresh is queued so it runs outside the invalidation callback. The m_watch check
        // skips it if the watch was dropped in between.
        QMetaObject::invokeMethod(this, [this] {
            if (m_watch)
                attach(m_watch->refresh());
        }, Qt::QueuedConnection);
    });
    attach(m_watch->get());
}

void StationListModel::attach(std::shared_ptr<StationListNotifier> notifier)
{
    disconnect(m_connection);
    m_notifier = std::move(notifier);
    beginResetModel();
    m_stations.clear();
    m_hasValue = false;
    endResetModel();
    // Connects only after the reset, so any state change arrives against the empty rows; the
    // direct call below then takes in the current state.
    if (m_notifier)
        m_connection = connect(m_notifier.get(), &NotifierBase::stateChanged, this, &StationListModel::onStateChanged);
    onStateChanged();
}

void StationListModel::onStateChanged()
{
    bool loading = true;
    bool hasError = false;
    QString errorText;
    if (m_notifier) {
        const auto &state = m_notifier->state();
        loading = state.isLoading();
        hasError = state.hasError();
        errorText = state.errorText();
        // A value replaces the rows even while a reload is running, which is how the old rows stay
        // until the new list arrives.
        if (state.hasValue()) {
            beginResetModel();
            m_stations = state.value();
            m_hasValue = true;
            endResetModel();
            markFirstListShown(int(m_stations.size()));
        } else if (hasError && m_hasValue) {
            // A failed reload replaces the list by its error.
            beginResetModel();
            m_stations.clear();
            m_hasValue = false;
            endResetModel();
        }
    }
    // Uses the row count after the update, so a received empty list gives the "No stations found"
    // or "Searching…" message.
    m_layout = stationListLayout(m_hasValue, loading, hasError, errorText, int(m_stations.size()));
    Q_EMIT layoutChanged();
}

int StationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_stations.size());
}

QVariant StationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != ItemRole)
        return {};
    // checkIndex has already rejected rows out of range, so at() cannot go past the end.
    return QVariant::fromValue(m_stations.at(index.row()));
}

QHash<int, QByteArray> StationListModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

void StationListModel::reload()
{
    if (m_notifier)
        startDetached(m_notifier->reload(), QStringLiteral("Could not reload stations: "));
}

} // namespace halcyra
