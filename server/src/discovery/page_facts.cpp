/*
 * Pulls stream candidates, a station name and a favicon out of an HTML page. readPage first trims
 * the page with withinHtmlLimits, has gumbo build a tree, and lets a Walker visit every element
 * once in document order. Each visit may add to the Walker's PageFacts, move its base URL or note
 * a title. finish then picks the name, and the tree is freed only after that. Every candidate URL
 * passes through add, which resolves, filters, deduplicates and caps it.
 */
#include "discovery/page_facts.h"

#include "discovery/html_limits.h"

#include <gumbo.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace halcyra::server {

namespace {

// Cap on PageFacts::candidates: add drops anything past it, so the earliest candidates in document
// order are the ones kept.
constexpr qsizetype maxCandidates = 30;

QString attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value).trimmed() : QString();
}

// The text under `node`, bounded; the tree is walked with a stack of its own, not recursion.
QString textOf(const GumboNode *node)
{
    constexpr qsizetype maxTextLength = 1024 * 1024;
    QString text;
    std::vector<const GumboNode *> pending{node};
    // Checked before each node, so the text can pass maxTextLength by the last piece appended, but
    // it grows no further after that. Comments and whitespace-only nodes add nothing.
    while (!pending.empty() && text.size() < maxTextLength) {
        const GumboNode *at = pending.back();
        pending.pop_back();
        if (at->type == GUMBO_NODE_TEXT || at->type == GUMBO_NODE_CDATA) {
            text += QString::fromUtf8(at->v.text.text);
        } else if (at->type == GUMBO_NODE_ELEMENT) {
            const GumboVector &children = at->v.element.children;
            for (unsigned i = children.length; i > 0; --i) // the first child on top
                pending.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
        }
    }
    return text;
}

// Lower-cased text after the path's last dot. It is empty when there is no dot or the last dot
// sits in a directory name: "/live/Radio.M3U" gives "m3u", and "/v1.2/stream" gives "".
QString extensionOf(const QUrl &url)
{
    const QString path = url.path().toLower();
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 || dot < path.lastIndexOf(u'/') ? QString() : path.mid(dot + 1);
}

// Strings under "contentUrl" / "embedUrl" anywhere in a JSON-LD value, in document order.
void jsonLdUrls(const QJsonValue &document, QStringList &urls)
{
    // A string under one of the URL keys is pushed with a flag instead of being appended at once,
    // so it comes out in its place among the URLs of its siblings.
    struct Pending {
        QJsonValue value;
        bool isUrl = false;
    };
    std::vector<Pending> pending{{document}};
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        if (at.isUrl) {
            urls << at.value.toString();
        } else if (at.value.isArray()) {
            const QJsonArray array = at.value.toArray();
            // Entries are pushed last to first, so the first one pops first and the walk keeps its
            // order.
            for (qsizetype i = array.size(); i > 0; --i)
                pending.push_back({array.at(i - 1)});
        } else if (at.value.isObject()) {
            const QJsonObject object = at.value.toObject();
            for (auto it = object.end(); it != object.begin();) {
                --it;
                const bool isUrl = (it.key() == u"contentUrl" || it.key() == u"embedUrl") && it.value().isString();
                pending.push_back({it.value(), isUrl});
            }
        }
    }
}

// Holds the state of one page walk: the current base URL, which a <base> changes for the elements
// after it, and the titles kept until finish picks the name.
class Walker {
public:
    Walker(const QUrl &pageUrl)
        : m_base(pageUrl)
    {
    }
    PageFacts facts;

    // Every element in document order, with a stack of its own: pages nest as deep as they like.
    void walk(const GumboNode *root)
    {
        std::vector<const GumboNode *> pending{root};
        while (!pending.empty()) {
            const GumboNode *node = pending.back();
            pending.pop_back();
            if (node->type != GUMBO_NODE_ELEMENT)
                continue;
            const GumboElement &element = node->v.element;
            // The element is visited before its children are pushed. A <base> therefore affects
            // everything after it in document order, while earlier elements were already resolved
            // against the page URL.
            visit(element, node);
            for (unsigned i = element.children.length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(element.children.data[i - 1]));
        }
    }
    // An og:site_name set during the walk wins. Otherwise og:title is used, then the <title> text.
    void finish()
    {
        if (facts.name.isEmpty())
            facts.name = m_ogTitle.isEmpty() ? m_title : m_ogTitle;
    }

private:
    void add(const QString &href)
    {
        // Filtering runs on the resolved URL: a relative "listen.pls" on a page under /radio/
        // becomes an absolute address under /radio/. Empty hrefs, schemes other than http(s),
        // repeats, and anything after maxCandidates are dropped.
        const QUrl url = m_base.resolved(QUrl(href));
        const QString scheme = url.scheme().toLower();
        if (href.isEmpty() || !url.isValid() || (scheme != u"http" && scheme != u"https") || facts.candidates.contains(url)
            || facts.candidates.size() >= maxCandidates)
            return;
        facts.candidates << url;
    }
    void visit(const GumboElement &element, const GumboNode *node)
    {
        switch (element.tag) {
        case GUMBO_TAG_BASE:
            if (!attribute(element, "href").isEmpty())
                m_base = m_base.resolved(QUrl(attribute(element, "href")));
            break;
        case GUMBO_TAG_AUDIO:
            add(attribute(element, "src"));
            break;
        case GUMBO_TAG_SOURCE:
            // A <source> counts only when it sits directly inside <audio> or <video>.
            if (node->parent && node->parent->type == GUMBO_NODE_ELEMENT
                && (node->parent->v.element.tag == GUMBO_TAG_AUDIO || node->parent->v.element.tag == GUMBO_TAG_VIDEO))
                add(attribute(element, "src"));
            break;
        case GUMBO_TAG_A: {
            // An <a> is judged by the extension of its resolved path, so links to ordinary pages
            // are ignored; add then resolves the same href again.
            const QUrl url = m_base.resolved(QUrl(attribute(element, "href")));
            if (looksLikePlaylist(url) || looksLikeAudioFile(url))
                add(attribute(element, "href"));
            break;
        }
        case GUMBO_TAG_LINK: {
            const QString rel = attribute(element, "rel").toLower();
            // rel is split on spaces, so "shortcut icon" matches and the first icon link wins.
            // apple-touch-icon is used only when rel is exactly that and no icon came before it.
            if (facts.favicon.isEmpty() && rel.split(u' ').contains(QStringLiteral("icon")))
                facts.favicon = m_base.resolved(QUrl(attribute(element, "href")));
            if (rel == u"apple-touch-icon" && facts.favicon.isEmpty())
                facts.favicon = m_base.resolved(QUrl(attribute(element, "href")));
            break;
        }
        case GUMBO_TAG_META: {
            const QString property = attribute(element, "property").toLower();
            const QString content = attribute(element, "content");
            // A later og:site_name overwrites an earlier one. og:title is held back for finish.
            if (property == u"og:audio" || property == u"og:audio:url" || property == u"og:audio:secure_url")
                add(content);
            else if (property == u"og:site_name")
                facts.name = content;
            else if (property == u"og:title")
                m_ogTitle = content;
            break;
        }
        case GUMBO_TAG_TITLE:
            // The last <title> in the page replaces any earlier one.
            m_title = textOf(node).simplified();
            break;
        case GUMBO_TAG_SCRIPT:
            if (attribute(element, "type").toLower() == u"application/ld+json") {
                QStringList urls;
                // QJsonDocument::object() is empty for an array document and array() is empty for
                // an object document, so each script gives the URLs of whichever shape it has.
                // Invalid JSON gives none.
                jsonLdUrls(QJsonDocument::fromJson(textOf(node).toUtf8()).object(), urls);
                jsonLdUrls(QJsonDocument::fromJson(textOf(node).toUtf8()).array(), urls);
                for (const QString &url : urls)
                    add(url);
            }
            break;
        default:
            break;
        }
    }

    QUrl m_base;
    QString m_title, m_ogTitle;
};

} // namespace

bool looksLikePlaylist(const QUrl &url)
{
    const QString extension = extensionOf(url);
    return extension == u"m3u" || extension == u"pls" || extension == u"m3u8";
}

bool looksLikeAudioFile(const QUrl &url)
{
    static const QStringList audio{QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("ogg"),
                                   QStringLiteral("opus"), QStringLiteral("oga"), QStringLiteral("flac"),
                                   QStringLiteral("m4a")};
    return audio.contains(extensionOf(url));
}

PageFacts readPage(const QByteArray &html, const QUrl &pageUrl)
{
    // The parser never sees the part of the page past the limits, so deep nesting costs bounded
    // time and stack.
    const QByteArray bounded = withinHtmlLimits(html);
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, bounded.constData(), static_cast<size_t>(bounded.size()));
    Walker walker(pageUrl);
    walker.walk(output->root);
    walker.finish();
    // Freed after finish: the facts hold Qt values built from the tree, not pointers into it.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return walker.facts;
}

} // namespace halcyra::server
