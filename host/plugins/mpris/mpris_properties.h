#pragma once

#include "platform/media_session.h"

#include <QString>
#include <QVariantMap>

// The MPRIS 2 names and values of a media session's state. Only translation: what each value
// is was decided by the app.
namespace halcyra::host::mpris {

inline QString serviceName() { return QStringLiteral("org.mpris.MediaPlayer2.halcyra"); }
inline QString objectPath() { return QStringLiteral("/org/mpris/MediaPlayer2"); }
inline QString rootInterface() { return QStringLiteral("org.mpris.MediaPlayer2"); }
inline QString playerInterface() { return QStringLiteral("org.mpris.MediaPlayer2.Player"); }
// The name of the program's .desktop file, without ".desktop".
inline QString desktopEntry() { return QStringLiteral("org.halcyra.Radio"); }

QString playbackStatusText(MediaSessionState::Status status);
// MPRIS counts time in microseconds.
qlonglong microseconds(std::chrono::milliseconds time);
std::chrono::milliseconds fromMicroseconds(qlonglong time);
QVariantMap metadata(const MediaSessionState &state);
// The Player properties whose values differ, for PropertiesChanged. Position is never among
// them: controllers read it when they need it, and Seeked tells of jumps.
QVariantMap changedPlayerProperties(const MediaSessionState &before, const MediaSessionState &after);

} // namespace halcyra::host::mpris
