#include "discovery/page_facts.h"

#include <gumbo.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace halcyra::server {

namespace {

constexpr qsizetype maxCandidates = 30;

QString attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value).trimmed() : QString();
}

QString textOf(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA)
        return QString::fromUtf8(node->v.text.text);
    if (node->type != GUMBO_NODE_ELEMENT)
        return {};
    QString text;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        text += textOf(static_cast<const GumboNode *>(children.data[i]));
    return text;
}

QString extensionOf(const QUrl &url)
{
    const QString path = url.path().toLower();
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 || dot < path.lastIndexOf(u'/') ? QString() : path.mid(dot + 1);
}

// Strings under "contentUrl" / "embedUrl" anywhere in a JSON-LD value.
void jsonLdUrls(const QJsonValue &value, QStringList &urls)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            jsonLdUrls(item, urls);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if ((it.key() == u"contentUrl" || it.key() == u"embedUrl") && it.value().isString())
                urls << it.value().toString();
            else
                jsonLdUrls(it.value(), urls);
        }
    }
}

class Walker {
public:
    Walker(const QUrl &pageUrl)
        : m_base(pageUrl)
    {
    }
    PageFacts facts;

    void walk(const GumboNode *node)
    {
        if (node->type != GUMBO_NODE_ELEMENT)
            return;
        const GumboElement &element = node->v.element;
        visit(element, node);
        for (unsigned i = 0; i < element.children.length; ++i)
            walk(static_cast<const GumboNode *>(element.children.data[i]));
    }
    void finish()
    {
        if (facts.name.isEmpty())
            facts.name = m_ogTitle.isEmpty() ? m_title : m_ogTitle;
    }

private:
    void add(const QString &href)
    {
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
            if (node->parent && node->parent->type == GUMBO_NODE_ELEMENT
                && (node->parent->v.element.tag == GUMBO_TAG_AUDIO || node->parent->v.element.tag == GUMBO_TAG_VIDEO))
                add(attribute(element, "src"));
            break;
        case GUMBO_TAG_A: {
            const QUrl url = m_base.resolved(QUrl(attribute(element, "href")));
            if (looksLikePlaylist(url) || looksLikeAudioFile(url))
                add(attribute(element, "href"));
            break;
        }
        case GUMBO_TAG_LINK: {
            const QString rel = attribute(element, "rel").toLower();
            if (facts.favicon.isEmpty() && rel.split(u' ').contains(QStringLiteral("icon")))
                facts.favicon = m_base.resolved(QUrl(attribute(element, "href")));
            if (rel == u"apple-touch-icon" && facts.favicon.isEmpty())
                facts.favicon = m_base.resolved(QUrl(attribute(element, "href")));
            break;
        }
        case GUMBO_TAG_META: {
            const QString property = attribute(element, "property").toLower();
            const QString content = attribute(element, "content");
            if (property == u"og:audio" || property == u"og:audio:url" || property == u"og:audio:secure_url")
                add(content);
            else if (property == u"og:site_name")
                facts.name = content;
            else if (property == u"og:title")
                m_ogTitle = content;
            break;
        }
        case GUMBO_TAG_TITLE:
            m_title = textOf(node).simplified();
            break;
        case GUMBO_TAG_SCRIPT:
            if (attribute(element, "type").toLower() == u"application/ld+json") {
                QStringList urls;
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
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), static_cast<size_t>(html.size()));
    Walker walker(pageUrl);
    walker.walk(output->root);
    walker.finish();
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return walker.facts;
}

} // namespace halcyra::server
