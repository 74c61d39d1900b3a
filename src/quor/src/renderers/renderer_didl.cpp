/*
 * Writes the DIDL-Lite metadata for one RendererItem into a QString with QXmlStreamWriter. The
 * output is a DIDL-Lite root holding one item with a title, a class, an optional channel name or
 * album, optional artwork and a res element carrying the protocolInfo and the address. Free text
 * goes through xmlSafe before the writer's own escaping.
 */
#include "renderer_didl.h"

#include "quor/src/xml/namespaces.h"

#include <QXmlStreamWriter>

namespace quor {

namespace {

// Artwork with an invalid address or another scheme is left out of the document.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https");
}

// Leaves out what XML 1.0 cannot carry (control characters, lone surrogates, U+FFFE/FFFF)
// and keeps everything else, characters beyond the first plane included.
QString xmlSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is copied as one character, so a character beyond
        // the first plane, such as an emoji stored as a pair, survives.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe += c;
            safe += text.at(++i);
            continue;
        }
        const char16_t code = c.unicode();
        // A surrogate reaching here is unpaired; tab, newline and carriage return are the only
        // characters below 0x20 that XML 1.0 allows.
        if (c.isSurrogate() || code == 0xFFFE || code == 0xFFFF || (code < 0x20 && code != u'\t' && code != u'\n' && code != u'\r'))
            continue;
        safe += c;
    }
    return safe;
}

} // namespace

QString rendererDidl(const RendererItem &item)
{
    QString text;
    QXmlStreamWriter writer(&text);
    // Declared before the root element is started, so the root carries the declarations and the
    // children are written with the dc and upnp prefixes.
    writer.writeDefaultNamespace(ns::didlLite);
    writer.writeNamespace(ns::dc, QStringLiteral("dc"));
    writer.writeNamespace(ns::upnp, QStringLiteral("upnp"));
    writer.writeStartElement(ns::didlLite, QStringLiteral("DIDL-Lite"));
    writer.writeStartElement(ns::didlLite, QStringLiteral("item"));
    // Every item carries the same id, parentID and restricted values, whatever is being cast.
    writer.writeAttribute(QStringLiteral("id"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("parentID"), QStringLiteral("-1"));
    writer.writeAttribute(QStringLiteral("restricted"), QStringLiteral("1"));
    writer.writeTextElement(ns::dc, QStringLiteral("title"), xmlSafe(item.title));
    // The class follows isBroadcast; episodes and recordings are written as music tracks.
    writer.writeTextElement(ns::upnp, QStringLiteral("class"),
                            item.isBroadcast ? QStringLiteral("object.item.audioItem.audioBroadcast")
                                             : QStringLiteral("object.item.audioItem.musicTrack"));
    if (!item.station.isEmpty()) {
        // Renderers show a broadcast's channel name, and a track's album.
        writer.writeTextElement(ns::upnp, item.isBroadcast ? QStringLiteral("channelName") : QStringLiteral("album"),
                                xmlSafe(item.station));
    }
    if (isWebAddress(item.artworkUrl))
        writer.writeTextElement(ns::upnp, QStringLiteral("albumArtURI"), item.artworkUrl.toString(QUrl::FullyEncoded));
    writer.writeStartElement(ns::didlLite, QStringLiteral("res"));
    writer.writeAttribute(QStringLiteral("protocolInfo"), xmlSafe(item.protocolInfo));
    // FullyEncoded percent-encodes anything unsafe, so the address does not need xmlSafe.
    writer.writeCharacters(item.url.toString(QUrl::FullyEncoded));
    // Closes res, item and DIDL-Lite in that order; the QString holds the document only once all
    // three are closed.
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    return text;
}

} // namespace quor
