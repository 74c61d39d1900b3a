/*
 * Loads the demo podcasts and writes each show as an RSS 2.0 feed with itunes elements. `load`
 * reads podcasts/demo_podcasts.json under the demo folder and each episode's MP3 from
 * podcasts/<slug>/<index>.mp3, keeping only shows with a slug whose episodes could all be read.
 * The path methods build addresses relative to this service from the slug, and `feedDocument`
 * prefixes them with a node's base address. The episode's list index ties the file on disk, the
 * guid and the enclosure path together, so the episode order has to stay as it was loaded.
 */
#include "demo/demo_podcasts.h"
#include "podcasts/feed_values.h"
#include "util/small_file.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QXmlStreamWriter>

#include <cstdio>

namespace halcyra::server {

namespace {

constexpr qint64 maxDemoFeedFileBytes = 16 * 1024 * 1024;

QString rfc822FromIso(const QString &iso)
{
    // The ISO text is converted to UTC before formatting, so the " GMT" suffix is correct even
    // when the source names an offset.
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODate).toUTC();
    // The C locale keeps the day and month names in English whatever the system locale is, as RSS
    // pubDate expects.
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" GMT");
}

} // namespace

QString DemoPodcast::feedPath() const
{
    return QStringLiteral("/demo/podcasts/") + slug + QStringLiteral("/feed.xml");
}

QString DemoPodcast::episodePath(qsizetype index) const
{
    // Slug "talk" and index 3 give "/demo/podcasts/talk/episodes/3.mp3"; this address differs in
    // layout from the file path that `load` reads.
    return QStringLiteral("/demo/podcasts/%1/episodes/%2.mp3").arg(slug).arg(index);
}

QString DemoPodcast::coverPath() const
{
    return QStringLiteral("/demo/podcasts/") + slug + QStringLiteral("/cover.svg");
}

QByteArray DemoPodcast::feedDocument(const QString &base) const
{
    QByteArray document;
    // The whole feed is built in memory; with an empty `base` every address in it is one of the
    // node-independent paths.
    QXmlStreamWriter xml(&document);
    xml.writeStartDocument();
    // Declaring the prefix before the first element puts the xmlns:itunes declaration on the rss
    // root, so every later itunes element can use it.
    xml.writeNamespace(itunesNs, QStringLiteral("itunes"));
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeTextElement(QStringLiteral("description"), description);
    xml.writeTextElement(itunesNs, QStringLiteral("author"), author);
    // Attributes attach to the element written last, so each `writeAttribute` call must directly
    // follow its `writeEmptyElement`.
    xml.writeEmptyElement(itunesNs, QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("href"), base + coverPath());
    for (const QString &category : categories) {
        xml.writeEmptyElement(itunesNs, QStringLiteral("category"));
        xml.writeAttribute(QStringLiteral("text"), category);
    }
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        const DemoEpisode &episode = episodes.at(i);
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeTextElement(QStringLiteral("title"), episode.title);
        // The GUID, not the address, names the episode: the same on every node.
        xml.writeStartElement(QStringLiteral("guid"));
        xml.writeAttribute(QStringLiteral("isPermaLink"), QStringLiteral("false"));
        // The guid is built from slug and index alone, so it stays the same whatever `base` is.
        xml.writeCharacters(QStringLiteral("halcyra-demo/%1/%2").arg(slug).arg(i));
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("enclosure"));
        xml.writeAttribute(QStringLiteral("url"), base + episodePath(i));
        // The enclosure length is the byte size of the loaded MP3.
        xml.writeAttribute(QStringLiteral("length"), QString::number(episode.audio.size()));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("audio/mpeg"));
        xml.writeTextElement(itunesNs, QStringLiteral("duration"), QString::number(episode.seconds));
        xml.writeTextElement(QStringLiteral("pubDate"), rfc822FromIso(episode.publishedAt));
        xml.writeTextElement(QStringLiteral("description"), episode.summary);
        xml.writeEndElement();
    }
    // This closes the elements still open, here channel and rss.
    xml.writeEndDocument();
    return document;
}

DemoPodcasts DemoPodcasts::load(const QString &demoDirectory)
{
    DemoPodcasts library;
    const QString directory = demoDirectory + QStringLiteral("/podcasts");
    const QJsonObject root = QJsonDocument::fromJson(
        readSmallFile(directory + QStringLiteral("/demo_podcasts.json"), maxDemoFeedFileBytes)).object();
    for (const QJsonValue &value : root.value(QStringLiteral("podcasts")).toArray()) {
        const QJsonObject p = value.toObject();
        DemoPodcast podcast{.slug = p.value(QStringLiteral("slug")).toString(),
                            .title = p.value(QStringLiteral("title")).toString(),
                            .author = p.value(QStringLiteral("author")).toString(),
                            .description = p.value(QStringLiteral("description")).toString(),
                            .color = p.value(QStringLiteral("color")).toString(),
                            .categories = {},
                            .episodes = {}};
        for (const QJsonValue &category : p.value(QStringLiteral("categories")).toArray())
            podcast.categories << category.toString();
        const QJsonArray episodes = p.value(QStringLiteral("episodes")).toArray();
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            const QJsonObject e = episodes.at(i).toObject();
            // The episode file is found by its position in the JSON array: slug "talk", index 0
            // gives "<demo>/podcasts/talk/0.mp3".
            const QString path = QStringLiteral("%1/%2/%3.mp3").arg(directory, podcast.slug).arg(i);
            DemoEpisode episode{.title = e.value(QStringLiteral("title")).toString(),
                                .summary = e.value(QStringLiteral("summary")).toString(),
                                .publishedAt = e.value(QStringLiteral("published")).toString(),
                                .seconds = e.value(QStringLiteral("seconds")).toInt(),
                                .audio = readSmallFile(path, maxDemoFeedFileBytes)};
            // One unreadable episode drops the whole show instead of leaving a gap in the indexes.
            if (episode.audio.isEmpty()) {
                std::fprintf(stderr, "halcyra-server: demo episode missing: %s\n", qPrintable(path));
                podcast.episodes.clear();
                break;
            }
            podcast.episodes << episode;
        }
        if (!podcast.slug.isEmpty() && !podcast.episodes.isEmpty())
            library.m_podcasts << podcast;
    }
    return library;
}

// A linear search where the first show with the slug wins.
const DemoPodcast *DemoPodcasts::find(const QString &slug) const
{
    for (const DemoPodcast &podcast : m_podcasts) {
        if (podcast.slug == slug)
            return &podcast;
    }
    return nullptr;
}

} // namespace halcyra::server
