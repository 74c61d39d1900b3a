/*
 * Classifies a track URI by matching it against an ordered table of start-anchored patterns and
 * returning the name of the first source that matches, or "UNKNOWN" when none does.
 */
#include "music_source.h"

#include <QList>
#include <QRegularExpression>

namespace quor {

// The table is built once, on the first call, and reused by later calls. An empty string matches
// "^$" and yields NONE; an "x-sonos-vli:" URI carrying neither ",airplay:" nor ",spotify:" falls
// through to UNKNOWN.
QString musicSourceFromUri(const QString &uri)
{
    struct Source {
        QRegularExpression pattern;
        QString name;
    };
    // Tried in this order; the first match wins.
    static const QList<Source> sources{
        {QRegularExpression(QStringLiteral("^$")), QStringLiteral("NONE")},
        {QRegularExpression(QStringLiteral("^x-file-cifs:")), QStringLiteral("LIBRARY")},
        {QRegularExpression(QStringLiteral("^x-rincon-mp3radio:")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^x-sonosapi-stream:")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^x-sonosapi-radio:")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^x-sonosapi-hls:")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^x-sonos-http:sonos")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^aac:")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^hls-radio:")), QStringLiteral("RADIO")},
        {QRegularExpression(QStringLiteral("^https?:")), QStringLiteral("WEB_FILE")},
        {QRegularExpression(QStringLiteral("^x-rincon-stream:")), QStringLiteral("LINE_IN")},
        {QRegularExpression(QStringLiteral("^x-sonos-htastream:")), QStringLiteral("TV")},
        {QRegularExpression(QStringLiteral("^x-sonos-vli:.*,airplay:")), QStringLiteral("AIRPLAY")},
        {QRegularExpression(QStringLiteral("^x-sonos-vli:.*,spotify:")), QStringLiteral("SPOTIFY_CONNECT")},
    };
    for (const auto &source : sources) {
        if (source.pattern.match(uri).hasMatch())
            return source.name;
    }
    // Reached only by a nonempty URI with none of the listed prefixes.
    return QStringLiteral("UNKNOWN");
}

} // namespace quor
