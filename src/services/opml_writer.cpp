/*
 * Builds an OPML 2.0 document from a list of podcasts with QXmlStreamWriter and writes it to disk
 * through QSaveFile. Every text put into an attribute passes through xmlSafe first, and the
 * creation date through rfc822; exportOpml turns a file: address into a local path and takes the
 * date from Scheduler::current().
 */
#include "opml_writer.h"

#include "core/scheduler.h"

#include <QLocale>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamWriter>

namespace halcyra {

namespace opml_writer_local {
// XML 1.0 cannot carry control characters (other than tab and line ends) or unpaired
// surrogates, even escaped; feeds do contain them, so they are dropped.
QString xmlSafe(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied whole; a lone surrogate of either kind falls to the
        // next branch and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
        } else if (c.isSurrogate() || c.unicode() == 0xfffe || c.unicode() == 0xffff
                   || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
            continue;
        } else {
            clean += c;
        }
    }
    return clean;
}

// RFC 822 dates, as OPML asks: "Thu, 17 Dec 2026 21:40:00 GMT".
QString rfc822(const QDateTime &time)
{
    // The C locale keeps weekday and month names in English whatever the system language, and
    // toUTC makes the "GMT" suffix true.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" GMT");
}
} // namespace opml_writer_local
using namespace opml_writer_local;

QByteArray opmlDocument(const QList<Podcast> &shows, const QDateTime &created)
{
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("opml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Halcyra Radio podcast subscriptions"));
    xml.writeTextElement(QStringLiteral("dateCreated"), rfc822(created));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("body"));
    for (const Podcast &show : shows) {
        // A feed address that is empty after trimming and cleaning leaves the show out.
        const QString feed = xmlSafe(show.feedUrl.trimmed());
        if (feed.isEmpty())
            continue;
        const QString title = xmlSafe(show.title.trimmed());
        // The attributes written next belong to this empty element, which closes when the next
        // element starts.
        xml.writeEmptyElement(QStringLiteral("outline"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rss"));
        // "text" is required; a show without a title is named by its address.
        xml.writeAttribute(QStringLiteral("text"), title.isEmpty() ? feed : title);
        if (!title.isEmpty())
            xml.writeAttribute(QStringLiteral("title"), title);
        xml.writeAttribute(QStringLiteral("xmlUrl"), feed);
        const QString homepage = xmlSafe(show.homepage.trimmed());
        if (!homepage.isEmpty())
            xml.writeAttribute(QStringLiteral("htmlUrl"), homepage);
    }
    // Closes "body", then "opml".
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

std::optional<QString> exportOpml(const QList<Podcast> &shows, const QString &path)
{
    // A file dialog in QML hands over an address ("file:///home/...").
    const QString localPath = path.startsWith(u"file:") ? QUrl(path).toLocalFile() : path;
    // QSaveFile writes to a temporary file; the target is replaced only by commit().
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write %1: %2").arg(localPath, file.errorString());
    const QByteArray document = opmlDocument(shows, Scheduler::current().now());
    // A short write or a failed commit gives the error text; an uncommitted QSaveFile is
    // discarded, leaving any old file as it was.
    if (file.write(document) != document.size() || !file.commit())
        return QStringLiteral("Could not write %1: %2").arg(localPath, file.errorString());
    return std::nullopt;
}

} // namespace halcyra
