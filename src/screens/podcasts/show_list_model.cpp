/*
 * Holds a short list of Podcast records for QML and replaces it whole: setShows resets the model,
 * and countChanged fires only when the size changes. Each row exposes its record under one role.
 */
#include "show_list_model.h"

namespace halcyra {

void ShowListModel::setShows(QList<Podcast> shows)
{
    if (shows == m_shows)
        return;
    // The size is compared before the move, because m_shows then takes the new list.
    const bool countChanges = shows.size() != m_shows.size();
    beginResetModel();
    m_shows = std::move(shows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int ShowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shows.size());
}

QVariant ShowListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != ShowRole)
        return {};
    return QVariant::fromValue(m_shows.at(index.row()));
}

QHash<int, QByteArray> ShowListModel::roleNames() const
{
    return {{ShowRole, "show"}};
}

} // namespace halcyra
