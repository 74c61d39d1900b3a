#pragma once

#include "core/scheduler.h"
#include "models/station.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class MarlowenNotifier;
class MyStationsNotifier;
class Registry;

// The "My Stations" tab: the listener's own stations that match the filter, as rows with an
// "item" role (the station tiles' skip context), and the one centred text the tab shows
// instead when signed out, loading, failed, empty or without a match. The list loads on the
// next turn of the event loop after the tab appears signed in, and each time the account
// becomes signed in.
class MyStationsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString message READ message NOTIFY viewChanged)
    Q_PROPERTY(bool showFilter READ showFilter NOTIFY viewChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(QString filterHint READ filterHint CONSTANT)
public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit MyStationsModel(QObject *parent = nullptr);
    ~MyStationsModel() override;

    void setRegistry(Registry *registry);

    bool signedIn() const;
    bool loading() const;
    QString message() const;
    bool showFilter() const;
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    QString filterHint() const { return QStringLiteral("Filter your stations\u2026"); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Pull to refresh.
    Q_INVOKABLE void reload();

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void viewChanged();
    void filterTextChanged();

private:
    void bind();
    void refilter();
    void scheduleLoad();

    QPointer<Registry> m_registry;
    std::shared_ptr<MarlowenNotifier> m_account;
    std::shared_ptr<MyStationsNotifier> m_stations;
    QList<QMetaObject::Connection> m_connections;
    QList<RadioStation> m_rows;
    QString m_filterText;
    TimerHandle m_pendingLoad;
    bool m_complete = true;
};

} // namespace halcyra
