#pragma once

#include "sni_types.h"

#include "platform/tray_icon.h"

#include <QDBusAbstractAdaptor>
#include <QObject>

namespace halcyra::host {

// The tray icon's menu as com.canonical.dbusmenu, which the desktop's tray draws itself:
// play or pause, stop, show the window, quit. Every change of state is a new layout.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    enum Entry { root = 0, playPause = 1, stop = 2, separator = 3, showWindow = 4, quit = 5 };

    explicit TrayMenu(QObject *parent = nullptr);

    void setState(const TrayState &state);
    void setCommands(TrayCommands *commands) { m_commands = commands; }
    uint revision() const { return m_revision; }
    DBusMenuItem layout() const;
    QVariantMap properties(int id) const;
    // A click on an entry; false for an entry that does not exist.
    bool activate(int id);

Q_SIGNALS:
    void layoutChanged(uint revision);

private:
    TrayState m_state;
    TrayCommands *m_commands = nullptr;
    uint m_revision = 1;
};

class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(TrayMenu *menu);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, halcyra::host::DBusMenuItem &layout);
    QList<halcyra::host::DBusMenuItemProperties> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const QList<halcyra::host::DBusMenuEvent> &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

Q_SIGNALS:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    TrayMenu &m_menu;
};

} // namespace halcyra::host
