/*
 * Keeps the tray menu's fixed entries (ids 0 to 5, with root as 0) together with the player state
 * they reflect, and serves them over D-Bus through an adaptor. setState raises a revision and
 * emits layoutChanged, which the adaptor forwards as LayoutUpdated so that the tray reads the
 * layout again. Clicks arrive through Event or EventGroup and reach activate, which calls the
 * attached commands.
 */
#include "dbus_menu.h"

namespace halcyra::host {

TrayMenu::TrayMenu(QObject *parent)
    : QObject(parent)
{
}

void TrayMenu::setState(const TrayState &state)
{
    // An unchanged state keeps the revision, so the tray is not told to refresh.
    if (state == m_state)
        return;
    m_state = state;
    // The revision is raised before the emit, so the sent number matches what revision() and
    // GetLayout report afterwards; starting from 1, the first change sends 2.
    Q_EMIT layoutChanged(++m_revision);
}

QVariantMap TrayMenu::properties(int id) const
{
    switch (id) {
    case root:
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    case playPause:
        return {{QStringLiteral("label"), m_state.playing ? QStringLiteral("Pause") : QStringLiteral("Play")},
                {QStringLiteral("icon-name"), m_state.playing ? QStringLiteral("media-playback-pause") : QStringLiteral("media-playback-start")},
                {QStringLiteral("enabled"), m_state.canPlayPause}};
    case stop:
        return {{QStringLiteral("label"), QStringLiteral("Stop")},
                {QStringLiteral("icon-name"), QStringLiteral("media-playback-stop")},
                {QStringLiteral("enabled"), m_state.canStop}};
    case separator:
        return {{QStringLiteral("type"), QStringLiteral("separator")}};
    case showWindow:
        return {{QStringLiteral("label"), QStringLiteral("Show Halcyra Radio")}};
    case quit:
        return {{QStringLiteral("label"), QStringLiteral("Quit")}, {QStringLiteral("icon-name"), QStringLiteral("application-exit")}};
    // Any id outside the enum gets an empty map.
    default:
        return {};
    }
}

DBusMenuItem TrayMenu::layout() const
{
    DBusMenuItem top{.id = root, .properties = properties(root), .children = {}};
    for (int id : {playPause, stop, separator, showWindow, quit})
        top.children.append({.id = id, .properties = properties(id), .children = {}});
    return top;
}

bool TrayMenu::activate(int id)
{
    // Root is refused here, while the separator is accepted and does nothing.
    if (id < playPause || id > quit)
        return false;
    // With no commands attached, a known entry still counts as handled.
    if (!m_commands)
        return true;
    switch (id) {
    case playPause:
        // A click is obeyed only when the current state allows it, whatever the tray has drawn.
        if (m_state.canPlayPause)
            m_commands->playPause();
        break;
    case stop:
        if (m_state.canStop)
            m_commands->stop();
        break;
    case showWindow:
        m_commands->showWindow();
        break;
    case quit:
        m_commands->quit();
        break;
    default:
        break;
    }
    return true;
}

DBusMenuAdaptor::DBusMenuAdaptor(TrayMenu *menu)
    : QDBusAbstractAdaptor(menu)
    , m_menu(*menu)
{
    connect(menu, &TrayMenu::layoutChanged, this, [this](uint revision) { Q_EMIT LayoutUpdated(revision, TrayMenu::root); });
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList &, DBusMenuItem &layout)
{
    // The menu is one level deep: a request for an entry gives that entry alone.
    const DBusMenuItem whole = m_menu.layout();
    if (parentId == TrayMenu::root) {
        layout = whole;
        if (recursionDepth == 0)
            layout.children.clear();
    } else {
        // Any other id, known or not, gets a bare entry with its properties and no children.
        layout = {.id = parentId, .properties = m_menu.properties(parentId), .children = {}};
    }
    return m_menu.revision();
}

QList<DBusMenuItemProperties> DBusMenuAdaptor::GetGroupProperties(const QList<int> &ids, const QStringList &)
{
    DBusMenuItemPropertiesList list;
    for (int id : ids) {
        // Ids outside 0 to 5 are skipped silently.
        if (id >= TrayMenu::root && id <= TrayMenu::quit)
            list.append({.id = id, .properties = m_menu.properties(id)});
    }
    return list;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString &name)
{
    return QDBusVariant(m_menu.properties(id).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    // Only "clicked" acts; every other event id is ignored.
    if (eventId == u"clicked")
        m_menu.activate(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const QList<DBusMenuEvent> &events)
{
    QList<int> unknown;
    for (const DBusMenuEvent &event : events) {
        if (event.eventId != u"clicked")
            continue;
        // Ids that activate rejects go back to the caller as the unknown ones.
        if (!m_menu.activate(event.id))
            unknown.append(event.id);
    }
    return unknown;
}

bool DBusMenuAdaptor::AboutToShow(int)
{
    // Returning false means no layout refresh is needed before showing, because each change has
    // already emitted LayoutUpdated.
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int> &, QList<int> &idErrors)
{
    idErrors.clear();
    return {};
}

} // namespace halcyra::host
