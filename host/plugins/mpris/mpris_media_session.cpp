/*
 * Publishes the app's playback state on the session bus as an MPRIS player and passes bus requests
 * back to the app. startOnSessionBus exports the adaptors at the object path, then claims the
 * service name. publish diffs the new state against the stored one and sends a single
 * PropertiesChanged with only what changed, while attach toggles CanQuit and CanRaise. The
 * destructor unregisters only once the object export has succeeded.
 */
#include "mpris_media_session.h"

#include "mpris_adaptors.h"
#include "mpris_properties.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace halcyra::host {

MprisMediaSession::MprisMediaSession()
{
    // Both adaptors are children of this object and are freed with it; only the player adaptor is
    // kept, so that Seeked can be emitted.
    new MprisRootAdaptor(this);
    m_player = new MprisPlayerAdaptor(this);
}

std::unique_ptr<MprisMediaSession> MprisMediaSession::startOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcApp).noquote() << QStringLiteral("No session bus; media keys and desktop players will not see us: ")
                + bus.lastError().message();
        return nullptr;
    }
    std::unique_ptr<MprisMediaSession> session(new MprisMediaSession);
    // The objects first, so a controller that sees the name finds them.
    if (!bus.registerObject(mpris::objectPath(), session.get(), QDBusConnection::ExportAdaptors)) {
        qCWarning(lcApp).noquote() << QStringLiteral("Media controls not offered: the player object could not be registered");
        return nullptr;
    }
    // This is set before the name is claimed, so that when the claim fails and the session is
    // dropped, the destructor still unregisters the exported object.
    session->m_registered = true;
    const auto claimed = bus.interface()->registerService(mpris::serviceName(), QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    // DontQueueService together with DontAllowReplacement makes a taken name fail at once, instead
    // of waiting in line or taking over.
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
        // Another start raced this one to the name (a running one was handed over to before).
        qCWarning(lcApp).noquote() << QStringLiteral("Media controls not offered: ") + mpris::serviceName()
                + QStringLiteral(" is taken");
        return nullptr;
    }
    return session;
}

MprisMediaSession::~MprisMediaSession()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(mpris::serviceName());
    bus.unregisterObject(mpris::objectPath());
}

void MprisMediaSession::attach(MediaSessionCommands *commands)
{
    // Only a change between attached and detached is announced; swapping one commands object for
    // another sends nothing.
    const bool wasAttached = m_commands != nullptr;
    m_commands = commands;
    // Raising and quitting work only while the app is attached.
    if (wasAttached != (commands != nullptr)) {
        const bool attached = commands != nullptr;
        announce(mpris::rootInterface(), {{QStringLiteral("CanQuit"), attached}, {QStringLiteral("CanRaise"), attached}});
    }
}

void MprisMediaSession::publish(const MediaSessionState &state)
{
    // The diff must be taken before m_state is overwritten; in the other order both states would
    // compare equal and nothing would be sent.
    const QVariantMap changed = mpris::changedPlayerProperties(m_state, state);
    m_state = state;
    announce(mpris::playerInterface(), changed);
}

void MprisMediaSession::announce(const QString &interface, const QVariantMap &changed)
{
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(mpris::objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MprisMediaSession::positionJumped(std::chrono::milliseconds position)
{
    Q_EMIT m_player->Seeked(mpris::microseconds(position));
}

} // namespace halcyra::host
