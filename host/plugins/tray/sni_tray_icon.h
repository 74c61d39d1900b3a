#pragma once

#include "sni_types.h"

#include "platform/tray_icon.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <memory>

class QDBusServiceWatcher;

namespace halcyra::host {

class TrayMenu;

// The app's tray icon as a StatusNotifierItem (the freedesktop/KDE tray that GNOME's
// AppIndicator extension, KDE, XFCE and others show), with its menu as dbusmenu. It
// registers with the desktop's StatusNotifierWatcher while shown, and again whenever one
// appears; hidden, its name leaves the bus and the watcher drops it.
class SniTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    // An icon on the bus, or none when the objects cannot be registered there.
    static std::unique_ptr<SniTrayIcon> start(QDBusConnection bus = QDBusConnection::sessionBus());
    ~SniTrayIcon() override;

    bool isAvailable() const override { return m_registered; }
    void setVisible(bool visible) override;
    void attach(TrayCommands *commands) override;
    void publish(const TrayState &state) override;

    QString serviceName() const { return m_serviceName; }
    const TrayState &state() const { return m_state; }
    TrayCommands *commands() const { return m_commands; }
    static SniPixmaps iconPixmaps();

Q_SIGNALS:
    // Whether a watcher took the icon changed (tests wait for this).
    void availabilityChanged(bool available);

private:
    explicit SniTrayIcon(QDBusConnection bus);
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection m_bus;
    QString m_serviceName;
    TrayState m_state;
    TrayCommands *m_commands = nullptr;
    TrayMenu *m_menu = nullptr;
    QObject *m_item = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_visible = false;
    bool m_registered = false;
};

class SniItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(halcyra::host::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QString IconThemePath READ emptyName)
    Q_PROPERTY(halcyra::host::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    SniItemAdaptor(QObject *item, SniTrayIcon &icon);

    static QString category() { return QStringLiteral("ApplicationStatus"); }
    static QString id() { return QStringLiteral("halcyra-radio"); }
    static QString title() { return QStringLiteral("Halcyra Radio"); }
    static QString status() { return QStringLiteral("Active"); }
    static int windowId() { return 0; }
    static QString iconName() { return {}; }
    static QString emptyName() { return {}; }
    SniPixmaps iconPixmap() const;
    SniToolTip toolTip() const;
    static bool itemIsMenu() { return false; }
    static QDBusObjectPath menu() { return QDBusObjectPath(SniTrayIcon::menuPath); }

    void announceToolTip() { Q_EMIT NewToolTip(); }

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    SniTrayIcon &m_icon;
    SniPixmaps m_pixmaps;
};

} // namespace halcyra::host
