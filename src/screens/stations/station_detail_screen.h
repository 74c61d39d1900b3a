#pragma once

#include "models/station.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <memory>

namespace halcyra {

class MyStationsNotifier;
class Registry;

// The station detail screen's station and texts. The station shown is the listener's own
// copy from the loaded list when there is one, so an edit shows at once; deleting removes it
// from the list and then asks the screen to close.
class StationDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(halcyra::RadioStation station READ station WRITE setStation NOTIFY stationChanged)
    Q_PROPERTY(halcyra::RadioStation shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool userStation READ userStation NOTIFY shownChanged)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY shownChanged)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY shownChanged)
    Q_PROPERTY(QString ownerText READ ownerText CONSTANT)
    Q_PROPERTY(QString similarHeading READ similarHeading CONSTANT)
    Q_PROPERTY(QString similarEmptyText READ similarEmptyText CONSTANT)
    Q_PROPERTY(QString deleteTitle READ deleteTitle CONSTANT)
public:
    explicit StationDetailController(QObject *parent = nullptr);
    ~StationDetailController() override;

    void setRegistry(Registry *registry);

    RadioStation station() const { return m_station; }
    void setStation(const RadioStation &station);
    RadioStation shown() const { return m_shown; }
    bool userStation() const { return m_shown.hasVersion(); }
    QString detailLine() const;
    QString deleteQuestion() const;
    QString ownerText() const { return QStringLiteral("Your station"); }
    QString similarHeading() const { return QStringLiteral("More like this"); }
    QString similarEmptyText() const { return QStringLiteral("No similar stations found"); }
    QString deleteTitle() const { return QStringLiteral("Delete Station"); }

    // The play button's text and icon for a StationTileController::Action: "Stop" while this
    // station plays, else "Play" (also beside the progress while it loads).
    Q_INVOKABLE QString playLabel(int action) const;
    Q_INVOKABLE QString playIcon(int action) const;

    // After the "Delete" of the confirmation.
    Q_INVOKABLE void remove();
    QCoro::Task<> removeNow();

Q_SIGNALS:
    void stationChanged();
    void shownChanged();
    void closeRequested();

private:
    void follow();

    QPointer<Registry> m_registry;
    std::shared_ptr<MyStationsNotifier> m_stations;
    QMetaObject::Connection m_connection;
    RadioStation m_station;
    RadioStation m_shown;
};

} // namespace halcyra
