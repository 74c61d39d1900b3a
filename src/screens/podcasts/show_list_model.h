#pragma once

#include "models/podcast.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// A short list of shows for a Repeater: the subscriptions, or the discovery rows. Each row
// gives its record as "show".
class ShowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The podcast screens fill their show lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ShowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_shows.size()); }
    const QList<Podcast> &shows() const { return m_shows; }
    // Replaces the rows; nothing happens when they are the same.
    void setShows(QList<Podcast> shows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Podcast> m_shows;
};

} // namespace halcyra
