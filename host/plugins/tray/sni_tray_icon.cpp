/*
 * Publishes a tray icon as a StatusNotifierItem object on a D-Bus connection, with a dbusmenu
 * object beside it. start registers both objects and watches the watcher service. setVisible
 * claims or releases a per-process bus name and asks the watcher to take it, and the watcher's
 * asynchronous reply sets the availability that availabilityChanged reports. publish pushes player
 * state into the menu and tooltip, and attach supplies the commands that clicks call.
 */
#include "sni_tray_icon.h"

#include "dbus_menu.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

namespace halcyra::host {

// The name format uses the process id, so pid 4242 gives org.kde.StatusNotifierItem-4242-1.
SniTrayIcon::SniTrayIcon(QDBusConnection bus)
    : m_bus(std::move(bus))
    , m_serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
{
    // The custom types must be registered before any adaptor property or reply that uses them is
    // marshalled.
    registerSniTypes();
    m_item = new QObject(this);
    m_menu = new TrayMenu(this);
    // Each adaptor is parented to its object, so registering that object with ExportAdaptors
    // exports the interface.
    new SniItemAdaptor(m_item, *this);
    new DBusMenuAdaptor(m_menu);
}

std::unique_ptr<SniTrayIcon> SniTrayIcon::start(QDBusConnection bus)
{
    // A disconnected bus yields no icon at all.
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<SniTrayIcon> icon(new SniTrayIcon(bus));
    if (!bus.registerObject(itemPath, icon->m_item, QDBusConnection::ExportAdaptors)
        || !bus.registerObject(menuPath, icon->m_menu, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcApp) << "No tray icon: its objects could not be registered on the session bus";
        // Both paths are unregistered, since the first registration may have succeeded before the
        // second failed.
        bus.unregisterObject(itemPath);
        bus.unregisterObject(menuPath);
        return nullptr;
    }
    // The desktop's watcher may start after us, or restart with the panel.
    icon->m_watcher = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, icon.get());
    connect(icon->m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, icon.get(),
            [raw = icon.get()](const QString &, const QString &, const QString &newOwner) {
                // Any owner change, whether gained or lost, drops the old registration; a new
                // owner is asked again only while the icon is visible.
                raw->setRegistered(false);
                if (!newOwner.isEmpty() && raw->m_visible)
                    raw->registerWithWatcher();
            });
    return icon;
}

void SniTrayIcon::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!visible) {
        m_bus.unregisterService(m_serviceName);
        setRegistered(false);
        return;
    }
    // If the name is taken, m_visible stays true but the icon is never registered, so it stays
    // unavailable.
    if (!m_bus.registerService(m_serviceName)) {
        qCWarning(lcApp).noquote() << QStringLiteral("No tray icon: ") + m_serviceName + QStringLiteral(" is taken");
        return;
    }
    registerWithWatcher();
}

SniTrayIcon::~SniTrayIcon()
{
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(itemPath);
    m_bus.unregisterObject(menuPath);
}

void SniTrayIcon::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // The call is asynchronous so a missing watcher cannot block. Its pending watcher is a child
    // of the icon and deletes itself once finished.
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError())
            qCInfo(lcApp).noquote() << QStringLiteral("No tray on this desktop: ") + reply.error().message();
        // Hidden again while the call was under way: the watcher has nothing to show.
        setRegistered(!reply.isError() && m_visible);
    });
}

void SniTrayIcon::setRegistered(bool registered)
{
    // availabilityChanged fires only on a real change, so repeated losses emit once.
    if (registered == m_registered)
        return;
    m_registered = registered;
    Q_EMIT availabilityChanged(registered);
}

void SniTrayIcon::attach(TrayCommands *commands)
{
    m_commands = commands;
    m_menu->setCommands(commands);
}

void SniTrayIcon::publish(const TrayState &state)
{
    if (state == m_state)
        return;
    // This is computed before m_state is overwritten, so NewToolTip goes out only when the title
    // or text changed.
    const bool tooltipChanged = state.tooltipTitle != m_state.tooltipTitle || state.tooltipText != m_state.tooltipText;
    m_state = state;
    m_menu->setState(state);
    if (tooltipChanged)
        m_item->findChild<SniItemAdaptor *>()->announceToolTip();
}

SniPixmaps SniTrayIcon::iconPixmaps()
{
    SniPixmaps pixmaps;
    for (const int size : {22, 32, 48}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline scales with size: 22 pixels gives 1.375 and 48 gives 3.
        const qreal outline = size / 16.0;
        painter.setPen(QPen(QColor(0x1B, 0x1B, 0x1F), outline));
        painter.setBrush(QColor(0xFF, 0xC8, 0x3D));
        painter.drawEllipse(QRectF(outline, outline, size - 2 * outline, size - 2 * outline));
        // A play triangle, the sign of a player.
        QPainterPath triangle;
        // Points are fractions of the size; at 32 pixels the triangle runs from (12.8, 9.6) to
        // (23.04, 16) to (12.8, 22.4).
        triangle.moveTo(size * 0.40, size * 0.30);
        triangle.lineTo(size * 0.72, size * 0.50);
        triangle.lineTo(size * 0.40, size * 0.70);
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1B, 0x1B, 0x1F));
        painter.drawPath(triangle);
        painter.end();
        QByteArray argb(size * size * 4, Qt::Uninitialized);
        auto *out = reinterpret_cast<quint32 *>(argb.data());
        // Format_ARGB32 stores each pixel as a native-endian 32-bit word, and converting it to
        // big-endian lays the bytes out as A, R, G, B.
        for (int y = 0; y < size; ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                out[y * size + x] = qToBigEndian(line[x]);
        }
        pixmaps.append({size, size, argb});
    }
    return pixmaps;
}

// The pixmaps are drawn once per adaptor, and each IconPixmap read returns that copy.
SniItemAdaptor::SniItemAdaptor(QObject *item, SniTrayIcon &icon)
    : QDBusAbstractAdaptor(item)
    , m_icon(icon)
    , m_pixmaps(SniTrayIcon::iconPixmaps())
{
}

SniPixmaps SniItemAdaptor::iconPixmap() const
{
    return m_pixmaps;
}

SniToolTip SniItemAdaptor::toolTip() const
{
    // Only the text is HTML-escaped; the title is sent as it stands.
    return {.iconName = QString(), .pixmaps = {}, .title = m_icon.state().tooltipTitle, .text = m_icon.state().tooltipText.toHtmlEscaped()};
}

void SniItemAdaptor::Activate(int, int)
{
    // A primary click shows the window, and does nothing until commands are attached.
    if (TrayCommands *commands = m_icon.commands())
        commands->showWindow();
}

void SniItemAdaptor::SecondaryActivate(int, int)
{
    // A middle click plays or pauses, as in most players' tray icons.
    if (TrayCommands *commands = m_icon.commands(); commands && m_icon.state().canPlayPause)
        commands->playPause();
}

void SniItemAdaptor::ContextMenu(int, int)
{
    // The tray draws the menu from dbusmenu itself.
}

void SniItemAdaptor::Scroll(int, const QString &)
{
}

} // namespace halcyra::host
