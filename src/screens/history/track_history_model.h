#pragma once

#include "models/track_play.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

class Registry;
class TrackHistoryStore;

// The rows of the history page, newest first, following the history as titles arrive; and
// what the page does with a row: copy it, search the web for it, or clear the whole list.
class TrackHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty READ empty NOTIFY countChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "1 title", "12 titles"
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString clearQuestion READ clearQuestion CONSTANT)
public:
    enum Role { TitleRole = Qt::UserRole + 1, StationRole, PlayedAtRole };

    explicit TrackHistoryModel(QObject *parent = nullptr);
    TrackHistoryModel(Registry &registry, QObject *parent);

    bool empty() const { return m_rows.isEmpty(); }
    int count() const { return int(m_rows.size()); }
    QString countText() const { return count() == 1 ? QStringLiteral("1 title") : QStringLiteral("%1 titles").arg(count()); }
    static QString emptyText() { return QStringLiteral("Titles you hear on the radio will show up here."); }
    static QString clearQuestion() { return QStringLiteral("Clear the track history?"); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Puts "Title — Station" on the clipboard.
    Q_INVOKABLE void copy(int row);
    // Opens the browser on a web search for the row's title.
    Q_INVOKABLE void searchWeb(int row);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void countChanged();

private:
    void onAdded(const TrackPlay &play);
    void onCleared();
    void showNotice(const QString &text);

    Registry *m_registry = nullptr;
    std::shared_ptr<TrackHistoryStore> m_store;
    QList<TrackPlay> m_rows;
};

} // namespace halcyra
