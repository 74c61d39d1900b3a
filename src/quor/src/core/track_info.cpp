/*
 * Turns GetPositionInfo output into a TrackInfo. Plain fields are copied, with TrackInfo's
 * defaults for missing keys; the DIDL-Lite metadata is then parsed, stream text is tried first
 * when the duration is zero, and fields still empty are filled from dc and upnp elements, skipping
 * a title that only repeats the URI.
 */
#include "track_info.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/core/music_source.h"
#include "quor/src/music_library/music_library.h"
#include "quor/src/xml/dom_helpers.h"
#include "quor/src/xml/namespaces.h"

#include "core/errors.h"

#include <QUrl>

namespace quor {

namespace {

// Looks for item before container, each first in the DIDL-Lite namespace and then in none; with
// neither present it returns the root, so later lookups search the root's children.
QDomElement itemElement(const QDomElement &root)
{
    // Sonos writes DIDL-Lite with its default namespace; accept documents without one as well.
    for (const QString &name : {QStringLiteral("item"), QStringLiteral("container")}) {
        for (const QString &uri : {ns::didlLite, QString()}) {
            const QDomElement found = firstChild(root, uri, name);
            if (!found.isNull())
                return found;
        }
    }
    return root;
}

// Earlier sources win: a field already filled, for example by stream parsing, is not overwritten.
void keepOrTake(QString &field, const QString &read)
{
    if (field.isEmpty())
        field = read;
}

} // namespace

bool titleInUri(const QString &title, const QString &uri)
{
    // An empty address is in every text; it says nothing about the title.
    if (title.isEmpty() || uri.isEmpty())
        return false;
    if (musicSourceFromUri(uri) == u"LIBRARY")
        return false;
    return title.contains(uri) || title.contains(QUrl::fromPercentEncoding(uri.toUtf8()));
}

RadioFields parseRadioMetadata(const QDomElement &item, const QString &uri)
{
    RadioFields fields;
    const QString content = childText(item, ns::rincon, QStringLiteral("streamContent"));
    // Structured form "TYPE=SNG|TITLE t|ARTIST a|ALBUM b": each part is split at its first space
    // into key and value; parts without a space and unknown keys are skipped.
    if (content.contains(QStringLiteral("TYPE=SNG|"))) {
        for (const QString &part : content.split(u'|')) {
            const qsizetype space = part.indexOf(u' ');
            if (space < 0)
                continue;
            const QString key = part.left(space);
            const QString value = part.mid(space + 1);
            if (key == u"TITLE")
                fields.title = value;
            else if (key == u"ARTIST")
                fields.artist = value;
            else if (key == u"ALBUM")
                fields.album = value;
        }
    } else if (!content.contains(QStringLiteral(" - "))) {
        // The stream text replaces dc:title only when that title just repeats the URI, so in this
        // branch the title is always set, possibly to an empty string.
        const QString title = childText(item, ns::dc, QStringLiteral("title"));
        fields.title = titleInUri(title, uri) ? content : title;
    } else {
        // Example: "Band - Song" gives artist "Band" and title "Song"; only the first " - "
        // splits, so "A - B - C" gives title "B - C".
        const qsizetype dash = content.indexOf(QStringLiteral(" - "));
        fields.artist = content.left(dash).trimmed();
        fields.title = content.mid(dash + 3).trimmed();
    }
    return fields;
}

TrackInfo trackInfoFromPositionInfo(const Response &positionInfo, const MusicLibrary &library)
{
    TrackInfo track;
    // Missing keys keep TrackInfo's defaults, such as "0:00:00" for position and duration.
    track.position = positionInfo.value(QStringLiteral("RelTime"), track.position);
    track.playlistPosition = positionInfo.value(QStringLiteral("Track"), track.playlistPosition);
    track.duration = positionInfo.value(QStringLiteral("TrackDuration"), track.duration);
    track.uri = positionInfo.value(QStringLiteral("TrackURI"), track.uri);
    if (const auto found = positionInfo.constFind(QStringLiteral("TrackMetaData")); found != positionInfo.constEnd())
        track.metadata = *found;

    // Absent, empty or NOT_IMPLEMENTED metadata returns just the plain fields.
    if (!track.metadata || track.metadata->isEmpty() || *track.metadata == u"NOT_IMPLEMENTED")
        return track;
    QDomDocument document;
    try {
        document = parseXml(*track.metadata);
    } catch (const halcyra::FormatError &error) {
        qCWarning(lcQuorCore).noquote() << QStringLiteral("Failed to parse track metadata XML: ") + error.message();
        return track;
    }
    const QDomElement item = itemElement(document.documentElement());

    // A zero duration marks a stream, whose fields are applied before the DIDL ones.
    if (track.duration == u"0:00:00") {
        const RadioFields radio = parseRadioMetadata(item, track.uri);
        track.title = radio.title.value_or(track.title);
        track.artist = radio.artist.value_or(track.artist);
        track.album = radio.album.value_or(track.album);
    }
    // Once an artist is known, the DIDL fields are not read at all, album art included.
    if (!track.artist.isEmpty())
        return track;

    QString title = childText(item, ns::dc, QStringLiteral("title"));
    if (titleInUri(title, track.uri))
        title.clear();
    keepOrTake(track.title, title);
    keepOrTake(track.artist, childText(item, ns::dc, QStringLiteral("creator")));
    keepOrTake(track.album, childText(item, ns::upnp, QStringLiteral("album")));
    const QString albumArt = childText(item, ns::upnp, QStringLiteral("albumArtURI"));
    // The art path is made absolute through the library; without one albumArt stays empty.
    if (!albumArt.isEmpty())
        track.albumArt = library.buildAlbumArtFullUri(albumArt);
    return track;
}

} // namespace quor
