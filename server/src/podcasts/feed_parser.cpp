/*
 * Turns feed and OPML documents into plain values in one forward pass of QXmlStreamReader. Reader
 * wraps the stream so that every token is checked for a stop request, a DTD and nesting depth. The
 * RSS and Atom readers walk one element's children with nextChild and must consume each child
 * (text, skip or a nested loop) before asking for the next, so the first end tag nextChild meets
 * belongs to the current element. parseFeed picks a reader from the root element and rejects a
 * result with neither title nor episodes. withWebAddressesOnly then resolves and filters the
 * addresses, and parseOpml collects the subscription addresses.
 */
#include "podcasts/feed_parser.h"

#include "podcasts/feed_values.h"

#include <QSet>
#include <QXmlStreamReader>

#include <atomic>
#include <string>

namespace halcyra::server {

namespace {

const QString atomNs = QStringLiteral("http://www.w3.org/2005/Atom");
const QString contentNs = QStringLiteral("http://purl.org/rss/1.0/modules/content/");
// Bound on one element's collected text, in QChar units.
constexpr qsizetype maxFeedTextLength = 100000;
// Real feeds nest a handful of levels; a document nested deeper is not a feed but an attack on
// whoever reads it recursively.
constexpr int maxFeedDepth = 64;
// Categories past the fiftieth distinct one are dropped, counted over a whole channel or Atom
// feed.
constexpr qsizetype maxFeedCategories = 50;

// Every token goes through next(), which refuses DTDs and keeps the nesting bounded; nothing
// here recurses, so no document can exhaust the stack.
class Reader {
public:
    // `stopRequested` may be null, as parseOpml passes it; when given, it must outlive the Reader,
    // which reads it on every token.
    explicit Reader(const QByteArray &document, const std::atomic_bool *stopRequested = nullptr)
        : m_xml(document)
        , m_stopRequested(stopRequested)
    {
    }

    QXmlStreamReader::TokenType next()
    {
        // Polled before every token, so a long document is abandoned within one token of the flag
        // turning true.
        if (m_stopRequested && m_stopRequested->load(std::memory_order_relaxed))
            throw FeedError("reading was stopped");
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        // The document is refused rather than the DTD skipped, so nothing the DTD declares is used
        // by anything read after it.
        if (token == QXmlStreamReader::DTD)
            throw FeedError("documents with a DTD are not accepted");
        // m_depth counts open elements over the whole document: the 64th nested start passes and
        // the 65th throws.
        if (token == QXmlStreamReader::StartElement && ++m_depth > maxFeedDepth)
            throw FeedError("elements are nested more than " + std::to_string(maxFeedDepth) + " deep");
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        return token;
    }
    // Moves to the next start element inside the current one; false at its end.
    bool nextChild()
    {
        // Characters, comments and processing instructions between children are passed over here.
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::StartElement)
                return true;
            // Any end tag seen here closes the current element, because callers have already read
            // each earlier child to its own end.
            if (token == QXmlStreamReader::EndElement)
                return false;
        }
        // atEnd() is also true after a stream error, which throws here; a plain end of input
        // returns false, as a closed element does.
        failIfBroken();
        return false;
    }
    // The element's text (child elements' text included), bounded.
    QString text()
    {
        QString value;
        readToEnd(&value);
        // Over the bound, the first maxFeedTextLength characters are returned as they are,
        // untrimmed; otherwise surrounding whitespace is removed. readToEnd stops appending once
        // the bound is passed, so at most one extra chunk is held.
        return value.size() > maxFeedTextLength ? value.left(maxFeedTextLength) : value.trimmed();
    }
    // Consumes the current element and everything inside it; readers call this for each child they
    // do not use, so that nextChild stays aligned.
    void skip() { readToEnd(nullptr); }
    // An empty `ns` matches elements in no namespace, as plain RSS elements are; names compare
    // case-sensitively.
    bool is(const QString &ns, const char *name) const { return m_xml.namespaceUri() == ns && m_xml.name() == QLatin1String(name); }
    // A missing attribute gives an empty string, which the callers treat as absent.
    QString attribute(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString().trimmed(); }
    void failIfBroken() const
    {
        if (m_xml.hasError())
            throw FeedError("malformed XML: " + m_xml.errorString().toStdString());
    }
    QXmlStreamReader &xml() { return m_xml; }

private:
    // Reads on to the end of the current element without recursing; its text goes to `text`
    // when one is given.
    void readToEnd(QString *text)
    {
        // depth starts at 1 for the element already open and reaches 0 at its matching end tag.
        // Nested elements are counted here for the loop and again by next() for the document-wide
        // bound.
        for (int depth = 1; depth > 0 && !m_xml.atEnd();) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (text && (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference)
                     && text->size() <= maxFeedTextLength)
                *text += m_xml.text();
        }
        // The loop also stops when the reader hits an error, since atEnd() is then true; this
        // turns that error into a FeedError.
        failIfBroken();
    }
    QXmlStreamReader m_xml;
    int m_depth = 0;
    const std::atomic_bool *m_stopRequested;
};

void appendCategory(QStringList &categories, const QString &name)
{
    // Duplicates compare case-sensitively, so "News" and "news" are both kept; the first 50
    // distinct names win.
    if (!name.isEmpty() && categories.size() < maxFeedCategories && !categories.contains(name))
        categories << name;
}

// An iTunes category and its subcategories, at whatever depth next() allows.
void readItunesCategory(Reader &r, QStringList &categories)
{
    // The outer category counts as depth 1, and its text attribute is taken before its children
    // are read.
    appendCategory(categories, r.attribute("text"));
    // depth counts the category elements open: a nested category raises it and its own children
    // are read next, and each false from nextChild lowers it. Example: three nested categories add
    // three names, and the loop ends after three false returns.
    for (int depth = 1; depth > 0;) {
        if (!r.nextChild()) {
            --depth;
        } else if (r.is(itunesNs, "category")) {
            appendCategory(categories, r.attribute("text"));
            ++depth;
        } else {
            // Non-category children are consumed whole, so categories inside them are not
            // collected.
            r.skip();
        }
    }
}

ParsedEpisode readRssItem(Reader &r)
{
    ParsedEpisode e;
    QString summary, content;
    // A repeated element overwrites the earlier value, except the enclosure, where the first one
    // is kept.
    while (r.nextChild()) {
        if (r.is({}, "title")) {
            e.title = r.text();
        } else if (r.is({}, "guid")) {
            e.guid = r.text();
        } else if (r.is({}, "enclosure")) {
            if (e.audioUrl.isEmpty())
                e.audioUrl = r.attribute("url");
            r.skip();
        } else if (r.is({}, "description")) {
            e.description = r.text();
        } else if (r.is(contentNs, "encoded")) {
            content = r.text();
        } else if (r.is(itunesNs, "summary")) {
            summary = r.text();
        } else if (r.is(itunesNs, "duration")) {
            // A duration parseDuration cannot read leaves the episode without one.
            e.durationSeconds = parseDuration(r.text());
        } else if (r.is({}, "pubDate")) {
            // An unreadable date gives an empty string.
            e.publishedAt = parseFeedDate(r.text());
        } else if (r.is(itunesNs, "image")) {
            e.imageUrl = r.attribute("href");
            r.skip();
        } else {
            r.skip();
        }
    }
    // The description falls back to itunes:summary, then to content:encoded, whatever their order
    // in the item.
    if (e.description.isEmpty())
        e.description = !summary.isEmpty() ? summary : content;
    return e;
}

void readRssChannel(Reader &r, ParsedFeed &feed)
{
    QStringList categories;
    QString itunesSummary;
    while (r.nextChild()) {
        if (r.is({}, "title")) {
            feed.title = r.text();
        } else if (r.is({}, "link")) {
            feed.homepage = r.text();
        } else if (r.is({}, "description")) {
            feed.description = r.text();
        } else if (r.is(itunesNs, "summary")) {
            itunesSummary = r.text();
        } else if (r.is(itunesNs, "author")) {
            feed.author = r.text();
        } else if (r.is({}, "managingEditor") && feed.author.isEmpty()) {
            feed.author = r.text();
        } else if (r.is(itunesNs, "image")) {
            feed.imageUrl = r.attribute("href");
            r.skip();
        } else if (r.is({}, "image")) {
            // The RSS image url serves only when no itunes:image href came first; a later
            // itunes:image still overwrites it.
            while (r.nextChild()) {
                if (r.is({}, "url") && feed.imageUrl.isEmpty())
                    feed.imageUrl = r.text();
                else
                    r.skip();
            }
        } else if (r.is(itunesNs, "category")) {
            // Nested itunes categories are flattened into the same list as plain RSS categories.
            readItunesCategory(r, categories);
        } else if (r.is({}, "category")) {
            appendCategory(categories, r.text());
        } else if (r.is({}, "item")) {
            ParsedEpisode episode = readRssItem(r);
            // Items without an enclosure url are read but not kept.
            if (!episode.audioUrl.isEmpty())
                feed.episodes << episode;
        } else {
            r.skip();
        }
    }
    // itunes:summary is used only when the channel has no description.
    if (feed.description.isEmpty())
        feed.description = itunesSummary;
    feed.categories = categories.join(QStringLiteral(", "));
}

QString atomLink(Reader &r, const char *relation)
{
    const QString rel = r.attribute("rel");
    // An Atom link without rel is an alternate link under the Atom standard, so it matches only
    // when `relation` is "alternate".
    const bool matches = rel == QLatin1String(relation) || (rel.isEmpty() && qstrcmp(relation, "alternate") == 0);
    const QString href = matches ? r.attribute("href") : QString();
    r.skip();
    return href;
}

ParsedEpisode readAtomEntry(Reader &r)
{
    ParsedEpisode e;
    QString content;
    while (r.nextChild()) {
        if (r.is(atomNs, "title")) {
            e.title = r.text();
        } else if (r.is(atomNs, "id")) {
            e.guid = r.text();
        } else if (r.is(atomNs, "link")) {
            // Only a link with rel="enclosure" yields an address, and the first non-empty one is
            // kept.
            const QString href = atomLink(r, "enclosure");
            if (e.audioUrl.isEmpty())
                e.audioUrl = href;
        } else if (r.is(atomNs, "summary")) {
            e.description = r.text();
        } else if (r.is(atomNs, "content")) {
            content = r.text();
        } else if (r.is(atomNs, "published")) {
            e.publishedAt = parseFeedDate(r.text());
        } else if (r.is(atomNs, "updated")) {
            // updated fills the date only when published has not, so published wins in either
            // order.
            const QString updated = parseFeedDate(r.text());
            if (e.publishedAt.isEmpty())
                e.publishedAt = updated;
        } else if (r.is(itunesNs, "duration")) {
            e.durationSeconds = parseDuration(r.text());
        } else {
            r.skip();
        }
    }
    if (e.description.isEmpty())
        e.description = content;
    return e;
}

void readAtomFeed(Reader &r, ParsedFeed &feed)
{
    QStringList categories;
    while (r.nextChild()) {
        if (r.is(atomNs, "title")) {
            feed.title = r.text();
        } else if (r.is(atomNs, "subtitle")) {
            feed.description = r.text();
        } else if (r.is(atomNs, "author")) {
            while (r.nextChild()) {
                if (r.is(atomNs, "name"))
                    feed.author = r.text();
                else
                    r.skip();
            }
        } else if (r.is(atomNs, "logo") || (r.is(atomNs, "icon") && feed.imageUrl.isEmpty())) {
            feed.imageUrl = r.text();
        } else if (r.is(atomNs, "link")) {
            const QString href = atomLink(r, "alternate");
            // The first alternate link becomes the homepage.
            if (feed.homepage.isEmpty())
                feed.homepage = href;
        } else if (r.is(atomNs, "category")) {
            appendCategory(categories, r.attribute("term"));
            r.skip();
        } else if (r.is(atomNs, "entry")) {
            ParsedEpisode episode = readAtomEntry(r);
            if (!episode.audioUrl.isEmpty())
                feed.episodes << episode;
        } else {
            r.skip();
        }
    }
    feed.categories = categories.join(QStringLiteral(", "));
}

} // namespace

ParsedFeed parseFeed(const QByteArray &document, const std::atomic_bool *stopRequested)
{
    Reader r(document, stopRequested);
    // The first start element is the root; a document without one throws malformed XML or "empty
    // document".
    if (!r.nextChild())
        throw FeedError(r.xml().hasError() ? "malformed XML: " + r.xml().errorString().toStdString() : "empty document");
    ParsedFeed feed;
    if (r.is({}, "rss")) {
        // Every channel under rss writes into the same feed, so a later channel's values overwrite
        // or add to an earlier one's.
        while (r.nextChild()) {
            if (r.is({}, "channel"))
                readRssChannel(r, feed);
            else
                r.skip();
        }
    } else if (r.is(atomNs, "feed")) {
        readAtomFeed(r, feed);
    } else {
        throw FeedError("not an RSS or Atom feed");
    }
    // Reading ends at the root's end tag, so only errors met up to there fail the parse.
    r.failIfBroken();
    // A feed with a title but no episodes, or with episodes but no title, is still returned.
    if (feed.title.isEmpty() && feed.episodes.isEmpty())
        throw FeedError("the feed has no title and no episodes");
    return feed;
}

namespace {

QString feedWebAddress(const QString &text, const QUrl &base)
{
    // An empty address stays empty instead of resolving to the feed's own address.
    if (text.isEmpty())
        return {};
    // Relative references resolve against the feed's final address: "ep1.mp3" lands beside the
    // feed file, and "//host/x" takes the feed's scheme.
    const QUrl url = base.resolved(QUrl(text));
    const QString scheme = url.scheme().toLower();
    // A host is required as well as an http or https scheme, so a result with no host is dropped.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https")
        ? url.toString(QUrl::FullyEncoded)
        : QString();
}

} // namespace

ParsedFeed withWebAddressesOnly(ParsedFeed feed, const QUrl &feedUrl)
{
    feed.imageUrl = feedWebAddress(feed.imageUrl, feedUrl);
    feed.homepage = feedWebAddress(feed.homepage, feedUrl);
    QList<ParsedEpisode> kept;
    for (ParsedEpisode &episode : feed.episodes) {
        episode.audioUrl = feedWebAddress(episode.audioUrl, feedUrl);
        episode.imageUrl = feedWebAddress(episode.imageUrl, feedUrl);
        // An episode is kept only when its resolved audio address survives; a rejected image
        // address just becomes empty.
        if (!episode.audioUrl.isEmpty())
            kept << std::move(episode);
    }
    feed.episodes = std::move(kept);
    return feed;
}

QList<QString> parseOpml(const QByteArray &document)
{
    Reader r(document);
    // The root must be an element named opml in no namespace.
    if (!r.nextChild() || !r.is({}, "opml"))
        throw FeedError(r.xml().hasError() ? "malformed XML: " + r.xml().errorString().toStdString() : "not an OPML document");
    QList<QString> feeds;
    QSet<QString> seen;
    // depth counts the opml element as 1 and every element below it, so outlines at any level are
    // seen and the loop ends at opml's end tag.
    int depth = 1;
    while (depth > 0 && !r.xml().atEnd()) {
        const QXmlStreamReader::TokenType token = r.next();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString url = r.attribute("xmlUrl");
            // Matched by local name only; each address is kept once, at its first exact spelling,
            // and later repeats are dropped.
            if (r.xml().name() == QLatin1String("outline") && !url.isEmpty() && !seen.contains(url)) {
                seen.insert(url);
                feeds << url;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    r.failIfBroken();
    return feeds;
}

} // namespace halcyra::server
