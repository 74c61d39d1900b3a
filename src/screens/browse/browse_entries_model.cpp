/*
 * Serves the countries or tags list to QML as a list model. rebind runs after componentComplete
 * and whenever the source or registry changes. It builds a Watch on the matching provider, keeps a
 * type-erased reader for it and connects the notifier's stateChanged to update. update reads
 * loading, error and rows through that reader, resets the whole model and emits stateChanged for
 * the loading and message properties.
 */
#include "browse_entries_model.h"

#include "core/logging.h"
#include "core/registry.h"
#include "providers/radio_providers.h"

namespace halcyra {

namespace {
template<typename T>
std::function<BrowseEntriesModel::Reading()> readerOf(const Watch<AsyncValueNotifier<QList<T>>> &watch)
{
    // The watch is captured by reference, so the reader is only usable while m_watch owns that
    // watch; rebind clears m_read together with m_watch.
    return [&watch] {
        const auto &state = watch->state();
        // Error text and entries stay empty unless the state carries them.
        return BrowseEntriesModel::Reading{.loading = state.isLoading(),
                                           .errorText = state.hasError() ? state.errorText() : QString(),
                                           .entries = state.hasValue() ? browseEntries(state.value()) : QList<BrowseEntry>()};
    };
}
} // namespace

BrowseEntriesModel::BrowseEntriesModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(Registry::instance())
{
}

BrowseEntriesModel::~BrowseEntriesModel()
{
    disconnect(m_connection);
}

void BrowseEntriesModel::setRegistry(Registry *registry)
{
    m_registry = registry;
    rebind();
}

void BrowseEntriesModel::setSource(const QString &source)
{
    // An unchanged source is ignored, so the watch is not rebuilt for nothing.
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    rebind();
}

QString BrowseEntriesModel::entryFamily() const
{
    if (m_source == u"countries")
        return stationsByCountryProvider.name;
    if (m_source == u"tags")
        return stationsByTagProvider.name;
    return QString();
}

void BrowseEntriesModel::componentComplete()
{
    m_complete = true;
    rebind();
}

void BrowseEntriesModel::rebind()
{
    // Nothing is bound between classBegin and componentComplete, or without a registry, so
    // property assignments during QML creation read no provider. m_complete starts true, so an
    // object built in C++ binds at once.
    if (!m_complete || !m_registry)
        return;
    // The old connection is cut before the watch holding its notifier is released.
    disconnect(m_connection);
    m_read = nullptr;
    m_notifier = nullptr;
    m_watch.reset();
    if (m_source == u"countries") {
        auto watch = std::make_unique<Watch<AsyncValueNotifier<QList<RadioCountry>>>>(*m_registry, countriesProvider);
        // m_notifier is a raw pointer into the notifier held by the watch, valid only as long as
        // m_watch.
        m_notifier = watch->get().get();
        m_read = readerOf(*watch);
        m_watch = std::move(watch);
    } else if (m_source == u"tags") {
        auto watch = std::make_unique<Watch<AsyncValueNotifier<QList<RadioTag>>>>(*m_registry, tagsProvider);
        m_notifier = watch->get().get();
        m_read = readerOf(*watch);
        m_watch = std::move(watch);
    } else if (!m_source.isEmpty()) {
        qCWarning(lcApp) << "BrowseEntriesModel: no list named" << m_source;
    }
    if (m_notifier)
        m_connection = connect(m_notifier, &NotifierBase::stateChanged, this, &BrowseEntriesModel::update);
    update();
}

void BrowseEntriesModel::update()
{
    // Without a reader, the model shows no rows, is not loading and has no message.
    const Reading reading = m_read ? m_read() : Reading{.loading = false};
    // The whole list is reset on every notification rather than compared row by row.
    beginResetModel();
    m_entries = reading.entries;
    endResetModel();
    m_loading = reading.loading;
    m_message = reading.errorText.isEmpty() ? QString() : QStringLiteral("Error: ") + reading.errorText;
    Q_EMIT stateChanged();
}

int BrowseEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant BrowseEntriesModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects invalid, out-of-range and parented indexes, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BrowseEntry &entry = m_entries.at(index.row());
    switch (role) {
    case LabelRole:
        return entry.label;
    case CountRole:
        // The count reaches QML as text, not as a number.
        return QString::number(entry.count);
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowseEntriesModel::roleNames() const
{
    return {{LabelRole, "label"}, {CountRole, "count"}};
}

} // namespace halcyra
