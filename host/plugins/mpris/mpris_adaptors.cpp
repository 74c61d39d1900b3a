/*
 * Exposes the media session as the two MPRIS D-Bus interfaces, root and Player, through Qt
 * adaptors parented to an MprisMediaSession. Property getters read the session's last published
 * state and translate it with the mpris helpers. Method calls become MediaSessionCommands calls
 * through forward, so they do nothing while no commands object is attached. Requests that move the
 * position are checked against the published state before they are passed on.
 */
#include "mpris_adaptors.h"

#include "mpris_media_session.h"
#include "mpris_properties.h"

#include <QUrl>

namespace halcyra::host {

namespace {
// Runs a request when the app is attached; before and after, requests do nothing.
template<typename Request>
void forward(const MprisMediaSession &session, Request request)
{
    // commands() is null until attach is given an object, and again after attach(nullptr); in both
    // cases the request is dropped.
    if (MediaSessionCommands *commands = session.commands())
        request(*commands);
}
} // namespace

// QDBusAbstractAdaptor takes the session as its parent, so the adaptor is freed with it; m_session
// refers to that same parent.
MprisRootAdaptor::MprisRootAdaptor(MprisMediaSession *session)
    : QDBusAbstractAdaptor(session)
    , m_session(*session)
{
}

// Follows attachment; MprisMediaSession::attach announces CanQuit and CanRaise whenever this
// changes.
bool MprisRootAdaptor::canQuit() const
{
    return m_session.commands() != nullptr;
}

bool MprisRootAdaptor::canRaise() const
{
    return m_session.commands() != nullptr;
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Halcyra Radio");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return mpris::desktopEntry();
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/aac"), QStringLiteral("audio/ogg"),
            QStringLiteral("application/vnd.apple.mpegurl")};
}

void MprisRootAdaptor::Raise()
{
    forward(m_session, [](MediaSessionCommands &c) { c.raise(); });
}

void MprisRootAdaptor::Quit()
{
    forward(m_session, [](MediaSessionCommands &c) { c.quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisMediaSession *session)
    : QDBusAbstractAdaptor(session)
    , m_session(*session)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return mpris::playbackStatusText(m_session.state().status);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return mpris::metadata(m_session.state());
}

double MprisPlayerAdaptor::volume() const
{
    // Returns the published volume; setVolume only asks the app, and the value here changes once
    // the app publishes it.
    return m_session.state().volume;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    forward(m_session, [volume](MediaSessionCommands &c) { c.setVolume(volume); });
}

qlonglong MprisPlayerAdaptor::position() const
{
    // Milliseconds in the state become microseconds: 1500 ms is reported as 1500000.
    return mpris::microseconds(m_session.state().position);
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_session.state().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_session.state().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_session.state().canPlay;
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_session.state().canPause;
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_session.state().canSeek;
}

void MprisPlayerAdaptor::Next()
{
    forward(m_session, [](MediaSessionCommands &c) { c.next(); });
}

void MprisPlayerAdaptor::Previous()
{
    forward(m_session, [](MediaSessionCommands &c) { c.previous(); });
}

void MprisPlayerAdaptor::Pause()
{
    forward(m_session, [](MediaSessionCommands &c) { c.pause(); });
}

void MprisPlayerAdaptor::PlayPause()
{
    forward(m_session, [](MediaSessionCommands &c) { c.playPause(); });
}

void MprisPlayerAdaptor::Stop()
{
    forward(m_session, [](MediaSessionCommands &c) { c.stop(); });
}

void MprisPlayerAdaptor::Play()
{
    forward(m_session, [](MediaSessionCommands &c) { c.play(); });
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    // Offset is relative and in microseconds: at 10 s, an Offset of -5000000 gives a target of 5
    // s.
    const MediaSessionState &state = m_session.state();
    if (!state.canSeek)
        return;
    const auto target = state.position + mpris::fromMicroseconds(Offset);
    forward(m_session, [target](MediaSessionCommands &c) { c.seekTo(target); });
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    const MediaSessionState &state = m_session.state();
    // A request meant for an item that has since changed is dropped, as MPRIS asks.
    if (!state.canSeek || TrackId.path() != state.trackId || Position < 0)
        return;
    // Position is absolute and in microseconds: with a length of 180 s, 200000000 (200 s) is
    // dropped by the next check.
    const auto target = mpris::fromMicroseconds(Position);
    if (state.length && target > *state.length)
        return;
    forward(m_session, [target](MediaSessionCommands &c) { c.seekTo(target); });
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    // StrictMode parsing marks malformed input as invalid; the address goes to openAddress whether
    // or not it is valid.
    const QUrl address(Uri, QUrl::StrictMode);
    forward(m_session, [&address](MediaSessionCommands &c) { c.openAddress(address); });
}

} // namespace halcyra::host
