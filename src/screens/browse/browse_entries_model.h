#pragma once

#include "browse_entries.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace halcyra {

class NotifierBase;
class Registry;
class WatchBase;

// The countries or the tags of the directory as rows (label, count) with their loading and
// failure, and the paged station list that a row opens.
class BrowseEntriesModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // "countries" or "tags"
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // The paged list family of an entry's stations: "stationsByCountry" or "stationsByTag".
    Q_PROPERTY(QString entryFamily READ entryFamily NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, CountRole };
    // One look at the watched list.
    struct Reading {
        bool loading = true;
        QString errorText; // empty unless the load failed
        QList<BrowseEntry> entries;
    };

    explicit BrowseEntriesModel(QObject *parent = nullptr);
    ~BrowseEntriesModel() override;

    void setRegistry(Registry *registry);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString entryFamily() const;
    bool loading() const { return m_loading; }
    QString message() const { return m_message; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void stateChanged();

private:
    void rebind();
    void update();

    QPointer<Registry> m_registry;
    std::unique_ptr<WatchBase> m_watch;
    NotifierBase *m_notifier = nullptr;
    std::function<Reading()> m_read;
    QMetaObject::Connection m_connection;
    QString m_source;
    bool m_complete = true;
    bool m_loading = true;
    QString m_message;
    QList<BrowseEntry> m_entries;
};

} // namespace halcyra
