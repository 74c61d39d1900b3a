#pragma once

#include "models/station.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halcyra {

class AudioNotifier;
class Registry;

// Everything one station row shows and does: its subtitle and badge, and the trailing
// play / stop / progress that follows the playback engine for this station. The row's list
// (any model with an "item" role of stations) is the skip context handed to the engine.
class StationTileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(halcyra::RadioStation station READ station WRITE setStation NOTIFY stationChanged)
    Q_PROPERTY(QAbstractItemModel *list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stationChanged)
    Q_PROPERTY(bool userStation READ userStation NOTIFY stationChanged)
    Q_PROPERTY(QString userStationTip READ userStationTip CONSTANT)
    // A StationTileController::Action, as an int for Qt 6.4's compiled QML.
    Q_PROPERTY(int action READ action NOTIFY actionChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY actionChanged)
    // The screen that a tap on the row opens: the station's detail.
    Q_PROPERTY(QString detailRoute READ detailRoute CONSTANT)
public:
    enum Action { Play, Stop, Progress };
    Q_ENUM(Action)

    explicit StationTileController(QObject *parent = nullptr);
    ~StationTileController() override;

    // The registry whose engine to follow; defaults to the app's registry.
    void setRegistry(Registry *registry);

    RadioStation station() const { return m_station; }
    void setStation(const RadioStation &station);
    QAbstractItemModel *list() const { return m_list; }
    void setList(QAbstractItemModel *list);
    QString subtitle() const { return m_subtitle; }
    bool userStation() const { return m_station.hasVersion(); }
    QString userStationTip() const { return QStringLiteral("Your station"); }
    int action() const { return int(m_action); }
    QString actionLabel() const;
    QString detailRoute() const { return QStringLiteral("/station"); }

    // The trailing button: stops this station while it plays, else plays it.
    Q_INVOKABLE void activate();
    // Plays this station with its list as the skip context.
    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();

    // The stations of the row's list, in order.
    QList<RadioStation> context() const;

Q_SIGNALS:
    void stationChanged();
    void listChanged();
    void actionChanged();

private:
    void followEngine();
    void updateAction();

    QPointer<Registry> m_registry;
    std::shared_ptr<AudioNotifier> m_engine;
    QMetaObject::Connection m_engineConnection;
    RadioStation m_station;
    QString m_subtitle;
    QPointer<QAbstractItemModel> m_list;
    Action m_action = Play;
};

} // namespace halcyra
