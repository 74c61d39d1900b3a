#pragma once

#include "providers/radio_providers.h"
#include "station_list_layout.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

// The rows of a whole station list loaded at once ("topVoted", "topClicked") and what its
// view shows around them. A reload keeps the rows it had until the new list arrives.
class StationListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool progressOnly READ progressOnly NOTIFY layoutChanged)
    Q_PROPERTY(bool reloading READ reloading NOTIFY layoutChanged)
    Q_PROPERTY(bool showMessage READ showMessage NOTIFY layoutChanged)
    Q_PROPERTY(QString message READ message NOTIFY layoutChanged)
public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit StationListModel(QObject *parent = nullptr);
    ~StationListModel() override;

    void setRegistry(Registry *registry);
    // Shows a list the caller holds instead of a named registry entry.
    void setNotifier(std::shared_ptr<StationListNotifier> notifier);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool progressOnly() const { return m_layout.progressOnly; }
    bool reloading() const { return m_layout.reloadBar; }
    bool showMessage() const { return m_layout.showMessage; }
    QString message() const { return m_layout.message; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void reload();

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

    // The entries a view can name; null for an unknown name.
    static const Provider<StationListNotifier> *providerNamed(const QString &name);

Q_SIGNALS:
    void sourceChanged();
    void layoutChanged();

private:
    void rebind();
    void attach(std::shared_ptr<StationListNotifier> notifier);
    void onStateChanged();

    QPointer<Registry> m_registry;
    std::unique_ptr<Watch<StationListNotifier>> m_watch;
    std::shared_ptr<StationListNotifier> m_notifier;
    QMetaObject::Connection m_connection;
    QString m_source;
    bool m_complete = true;
    bool m_hasValue = false;
    QList<RadioStation> m_stations;
    StationListLayout m_layout;
};

} // namespace halcyra
