/*
 * Exposes a paged list from the registry to QML as a one-role list model, plus a layout for
 * headings, footer and message. The list is chosen by family and key, bound once QML construction
 * completes, and re-bound through the watch whenever the registry invalidates the entry. Each list
 * change either appends rows or resets the model, and the layout is recomputed after every change.
 */
#include "paged_list_model.h"

#include "core/logging.h"
#include "core/notifier.h"
#include "core/registry.h"
#include "widgets/startup_marks.h"

namespace halcyra {

// Footers reach QML as ints, so both enum orders must match.
static_assert(int(PagedFooter::None) == PagedListModel::NoFooter && int(PagedFooter::RetryButton) == PagedListModel::RetryButton
              && int(PagedFooter::Progress) == PagedListModel::Progress
              && int(PagedFooter::TrailingRows) == PagedListModel::TrailingRows);

PagedListModel::PagedListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(Registry::instance())
{
    updateLayout();
}

PagedListModel::~PagedListModel()
{
    disconnect(m_listConnection);
    // Our reference first, so that releasing the watch really disposes the list.
    m_list.reset();
    m_watch.reset();
}

void PagedListModel::setRegistry(Registry *registry)
{
    m_registry = registry;
    rebind();
}

void PagedListModel::setList(std::shared_ptr<PagedListAccess> list)
{
    // A list set directly is not watched, so invalidations cannot replace it.
    m_watch.reset();
    attach(std::move(list));
}

void PagedListModel::setFamily(const QString &family)
{
    if (family == m_family)
        return;
    m_family = family;
    Q_EMIT sourceChanged();
    rebind();
}

void PagedListModel::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT sourceChanged();
    rebind();
}

void PagedListModel::setEmptyText(const QString &text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    updateLayout();
}

void PagedListModel::setHasLeadingRows(bool has)
{
    if (has == m_hasLeadingRows)
        return;
    m_hasLeadingRows = has;
    updateLayout();
}

void PagedListModel::setHasTrailingRows(bool has)
{
    if (has == m_hasTrailingRows)
        return;
    m_hasTrailingRows = has;
    updateLayout();
}

void PagedListModel::componentComplete()
{
    m_complete = true;
    rebind();
}

void PagedListModel::rebind()
{
    // Inside QML construction family and key arrive one by one; bind once both are known.
    if (!m_complete || !m_registry || m_family.isEmpty())
        return;
    auto previous = std::move(m_watch);
    m_watch = watchPagedList(*m_registry, m_family, m_key);
    if (!m_watch)
        qCWarning(lcApp) << "PagedListModel: no paged list named" << m_family;
    else
        m_watch->setOnInvalidated([this] {
            // Queued: the registry is still dropping entries when it reports one.
            QMetaObject::invokeMethod(this, [this] {
                if (m_watch)
                    attach(m_watch->refresh()); // re-reading builds the entry afresh
            }, Qt::QueuedConnection);
        });
    // With no list of that family the model holds nothing and shows the empty layout.
    attach(m_watch ? m_watch->current() : nullptr);
    previous.reset(); // after attach: the old list is no longer referenced and can go
}

void PagedListModel::attach(std::shared_ptr<PagedListAccess> list)
{
    disconnect(m_listConnection);
    beginResetModel();
    m_list = std::move(list);
    m_summary = m_list ? m_list->summary() : PagedSummary{};
    m_rows = m_summary.itemCount;
    endResetModel();
    if (m_list)
        m_listConnection = connect(m_list->notifier(), &NotifierBase::stateChanged, this, &PagedListModel::onListChanged);
    updateLayout();
}

void PagedListModel::onListChanged()
{
    const PagedSummary next = m_list->summary();
    // Growth outside a first load is announced as inserted rows; a shrink or a new first load
    // resets the model, and equal counts change no rows.
    if (next.itemCount >= m_rows && !next.loading) {
        // Pages only ever append to the held items.
        if (next.itemCount > m_rows) {
            // The new rows are m_rows up to count - 1: 20 held and 35 reported inserts rows 20 to
            // 34.
            beginInsertRows({}, m_rows, next.itemCount - 1);
            m_summary = next;
            m_rows = next.itemCount;
            endInsertRows();
            markFirstListShown(m_rows);
        }
    } else {
        beginResetModel();
        m_rows = next.itemCount;
        m_summary = next;
        endResetModel();
    }
    // Set even when no rows changed, since flags such as hasMore and loadingMore feed the layout.
    m_summary = next;
    updateLayout();
}

void PagedListModel::updateLayout()
{
    m_layout = pagedListLayout(m_summary, m_hasLeadingRows, m_hasTrailingRows, m_emptyText);
    Q_EMIT listStateChanged();
}

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    // Only the item role is answered; an invalid row, another role or no list gives an empty
    // QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_list
        || role != ItemRole)
        return {};
    return m_list->itemAt(index.row());
}

QHash<int, QByteArray> PagedListModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

void PagedListModel::scrolled(double scrollOffset, double maxScrollExtent)
{
    // At offset 1700 with extent 2000 this asks for more; it asks again on every call while the
    // condition holds.
    if (wantsMoreAt(scrollOffset, maxScrollExtent))
        loadMore();
}

void PagedListModel::loadMore()
{
    if (m_list)
        m_list->requestMore();
}

void PagedListModel::reload()
{
    // Asks for the first page again; if the summary then reports loading, onListChanged resets the
    // rows.
    if (m_list)
        m_list->requestInitial();
}

} // namespace halcyra
