#include "cast_format.h"

namespace quor {

namespace {

// HLS playlists; plain "audio/mpegurl" is an M3U list and says nothing about HLS.
const QStringList hlsTypes{QStringLiteral("application/vnd.apple.mpegurl"), QStringLiteral("audio/x-mpegurl"),
                           QStringLiteral("application/x-mpegurl")};

// The first sink entry that takes one of the types over HTTP, and the type it takes.
std::optional<std::pair<ProtocolInfo, QString>> firstAccepting(const QList<ProtocolInfo> &sink,
                                                               const QStringList &types)
{
    // The order of our types is our preference; exact listings beat a wildcard.
    for (const QString &type : types) {
        for (const ProtocolInfo &entry : sink) {
            if (entry.protocol == u"http-get" && entry.contentFormat.compare(type, Qt::CaseInsensitive) == 0)
                return std::pair{entry, type};
        }
    }
    for (const ProtocolInfo &entry : sink) {
        if (entry.protocol == u"http-get" && entry.contentFormat == u"*")
            return std::pair{entry, types.first()};
    }
    return std::nullopt;
}

// The res protocolInfo for content of that type, keeping the sink's DLNA profile when it
// listed this very type (some renderers play only what matches a listed profile).
QString resourceInfo(const ProtocolInfo &entry, const QString &type)
{
    const bool exact = entry.contentFormat.compare(type, Qt::CaseInsensitive) == 0;
    return QStringLiteral("http-get:*:") + type + u':' + (exact && !entry.additionalInfo.isEmpty() ? entry.additionalInfo : QStringLiteral("*"));
}

} // namespace

QString ProtocolInfo::toString() const
{
    return protocol + u':' + network + u':' + contentFormat + u':' + additionalInfo;
}

QList<ProtocolInfo> parseProtocolInfoList(const QString &list)
{
    QList<ProtocolInfo> entries;
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        // The fourth field may itself hold colons (DLNA flags do not, but vendors vary).
        const QStringList fields = item.trimmed().split(u':');
        if (fields.size() < 4 || fields[0].isEmpty() || fields[2].isEmpty())
            continue;
        entries.append({.protocol = fields[0].toLower(),
                        .network = fields[1],
                        .contentFormat = fields[2],
                        .additionalInfo = fields.mid(3).join(u':')});
    }
    return entries;
}

QStringList contentTypesForCodec(const QString &codec)
{
    const QString name = codec.trimmed().toUpper();
    if (name.startsWith(QStringLiteral("AAC")) || name == u"HE-AAC")
        return {QStringLiteral("audio/aac"), QStringLiteral("audio/aacp"), QStringLiteral("audio/x-aac"),
                QStringLiteral("audio/mp4"), QStringLiteral("audio/vnd.dlna.adts")};
    if (name == u"OGG" || name == u"VORBIS" || name == u"OPUS")
        return {QStringLiteral("audio/ogg"), QStringLiteral("application/ogg"), QStringLiteral("audio/x-vorbis+ogg")};
    if (name == u"FLAC")
        return {QStringLiteral("audio/flac"), QStringLiteral("audio/x-flac")};
    return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp3"), QStringLiteral("audio/x-mpeg")};
}

std::optional<LiveCastChoice> chooseLiveCast(const QList<ProtocolInfo> &sink, const LiveSources &sources)
{
    if (sources.mirrorPlaylist) {
        // A wildcard entry says nothing about playlists: only an HLS type named outright counts.
        for (const QString &type : hlsTypes) {
            for (const ProtocolInfo &entry : sink) {
                if (entry.protocol == u"http-get" && entry.contentFormat.compare(type, Qt::CaseInsensitive) == 0)
                    return LiveCastChoice{LiveCastKind::mirror, *sources.mirrorPlaylist, resourceInfo(entry, type), true};
            }
        }
    }
    if (sources.relay) {
        if (const auto accepting = firstAccepting(sink, contentTypesForCodec(sources.codec)))
            return LiveCastChoice{LiveCastKind::relay, *sources.relay, resourceInfo(accepting->first, accepting->second), false};
    }
    return std::nullopt;
}

std::optional<QString> fileProtocolInfo(const QList<ProtocolInfo> &sink, const QString &contentType)
{
    const QString type = contentType.section(u';', 0, 0).trimmed();
    if (type.isEmpty())
        return std::nullopt;
    if (const auto accepting = firstAccepting(sink, {type}))
        return resourceInfo(accepting->first, accepting->second);
    return std::nullopt;
}

} // namespace quor
