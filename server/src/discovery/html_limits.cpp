#include "discovery/html_limits.h"

#include <QList>
#include <QSet>

namespace halcyra::server {

namespace {

using Names = QSet<QByteArray>;

// Never left open: void elements.
const Names &voidElements()
{
    static const Names names{"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
                             "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
    return names;
}

// Closed by the parser when a sibling starts (or merged, like a second <body>): not counted.
const Names &closedImplicitly()
{
    static const Names names{"html", "head", "body", "p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th",
                             "tbody", "thead", "tfoot", "colgroup", "caption", "rb", "rt", "rtc", "rp"};
    return names;
}

// Their content is text up to their own end tag (in HTML, not inside <svg> or <math>).
const Names &rawText()
{
    static const Names names{"script", "style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"};
    return names;
}

// Elements an unrelated end tag leaves open in the parser, or that it may open again later
// (formatting elements): an end tag is never taken to close past them.
bool mayStayOpen(const QByteArray &name)
{
    static const Names phrasing{"span", "abbr", "cite", "dfn", "kbd", "label", "mark", "q", "samp", "sub", "sup",
                                "time", "var", "bdi", "bdo", "data", "ruby", "output", "ins", "del", "picture"};
    return !phrasing.contains(name) && !name.contains('-'); // custom elements are ordinary ones
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Tag {
    QByteArray name; // lower case
    qsizetype end = 0; // just past its '>', or the document's end
    bool selfClosing = false;
};

// A start or end tag from the letter after "<" or "</", tokenized as HTML does (attribute
// values quoted only right after "=", "/>" only at the end), so that no tag hides from the count.
Tag readTag(const QByteArray &html, qsizetype i)
{
    enum class State { name, beforeAttribute, attribute, afterAttribute, beforeValue, quoted, unquoted, afterQuoted, slash };
    Tag tag;
    const qsizetype start = i;
    State state = State::name;
    char quote = 0;
    for (; i < html.size(); ++i) {
        const char c = html.at(i);
        switch (state) {
        case State::name:
            if (isSpace(c) || c == '/' || c == '>')
                tag.name = html.mid(start, i - start).toLower();
            if (isSpace(c))
                state = State::beforeAttribute;
            else if (c == '/')
                state = State::slash;
            else if (c == '>')
                return tag.end = i + 1, tag;
            break;
        case State::beforeAttribute:
        case State::afterAttribute:
            if (c == '/')
                state = State::slash;
            else if (c == '>')
                return tag.end = i + 1, tag;
            else if (c == '=' && state == State::afterAttribute)
                state = State::beforeValue;
            else if (!isSpace(c))
                state = State::attribute;
            break;
        case State::attribute:
            if (isSpace(c))
                state = State::afterAttribute;
            else if (c == '/')
                state = State::slash;
            else if (c == '>')
                return tag.end = i + 1, tag;
            else if (c == '=')
                state = State::beforeValue;
            break;
        case State::beforeValue:
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::quoted;
            } else if (c == '>') {
                return tag.end = i + 1, tag;
            } else if (!isSpace(c)) {
                state = State::unquoted;
            }
            break;
        case State::quoted:
            if (c == quote)
                state = State::afterQuoted;
            break;
        case State::unquoted:
            if (isSpace(c))
                state = State::beforeAttribute;
            else if (c == '>')
                return tag.end = i + 1, tag;
            break;
        case State::afterQuoted:
        case State::slash:
            if (c == '>') {
                tag.selfClosing = state == State::slash;
                return tag.end = i + 1, tag;
            }
            state = isSpace(c) ? State::beforeAttribute : c == '/' ? State::slash : State::attribute;
            break;
        }
    }
    if (tag.name.isEmpty())
        tag.name = html.mid(start).toLower();
    tag.end = html.size();
    return tag;
}

qsizetype endOf(const QByteArray &html, const char *text, qsizetype from, qsizetype length)
{
    const qsizetype found = html.indexOf(text, from);
    return found < 0 ? html.size() : found + length;
}

// Where a comment that starts at `lt` ("<!--") ends: "-->", "--!>", or at once for "<!-->" and "<!--->".
qsizetype commentEnd(const QByteArray &html, qsizetype lt)
{
    if (html.mid(lt + 4, 1) == ">")
        return lt + 5;
    if (html.mid(lt + 4, 2) == "->")
        return lt + 6;
    return qMin(endOf(html, "-->", lt + 4, 3), endOf(html, "--!>", lt + 4, 4));
}

qsizetype rawTextEnd(const QByteArray &html, const QByteArray &name, qsizetype from)
{
    const QByteArray end = "</" + name;
    for (qsizetype at = html.indexOf('<', from); at >= 0; at = html.indexOf('<', at + 1)) {
        const char after = at + end.size() < html.size() ? html.at(at + end.size()) : '>';
        if (html.mid(at, end.size()).toLower() == end && (isSpace(after) || after == '/' || after == '>'))
            return at;
    }
    return html.size();
}

} // namespace

QByteArray withinHtmlLimits(const QByteArray &html, HtmlLimits limits)
{
    QList<QByteArray> open; // the counted elements, innermost last
    int foreign = 0;        // open <svg> and <math>: there "/>" closes an element and no text is raw
    int tags = 0;
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf('<', i);
        if (lt < 0)
            break;
        const char next = lt + 1 < html.size() ? html.at(lt + 1) : '\0';
        const char afterSlash = lt + 2 < html.size() ? html.at(lt + 2) : '\0';
        if (html.mid(lt, 4) == "<!--") {
            i = commentEnd(html, lt);
        } else if (foreign > 0 && html.mid(lt, 9) == "<![CDATA[") {
            i = endOf(html, "]]>", lt + 9, 3);
        } else if (next == '!' || next == '?' || (next == '/' && !isLetter(afterSlash) && afterSlash != '\0')) {
            i = endOf(html, ">", lt + 2, 1); // doctype, processing instruction, bogus comment
        } else if (next == '/' && isLetter(afterSlash)) {
            const Tag tag = readTag(html, lt + 2);
            i = tag.end;
            for (qsizetype k = open.size() - 1; k >= 0 && k >= open.size() - 8; --k) {
                if (open.at(k) == tag.name) {
                    for (qsizetype closed = k; closed < open.size(); ++closed)
                        foreign -= open.at(closed) == "svg" || open.at(closed) == "math";
                    open.resize(k);
                    break;
                }
                if (mayStayOpen(open.at(k)))
                    break;
            }
        } else if (isLetter(next)) {
            if (++tags > limits.maxElements)
                return html.left(lt);
            const Tag tag = readTag(html, lt + 1);
            i = tag.end;
            if (foreign == 0 && tag.name == "plaintext")
                break; // the rest is text
            if (foreign == 0 && rawText().contains(tag.name)) {
                // Its text is not markup; any "<" and a letter in it still counts against the cap.
                const qsizetype end = rawTextEnd(html, tag.name, i);
                for (qsizetype at = html.indexOf('<', i); at >= 0 && at < end; at = html.indexOf('<', at + 1)) {
                    if (at + 1 < end && isLetter(html.at(at + 1)) && ++tags > limits.maxElements)
                        return html.left(lt);
                }
                i = end;
                continue;
            }
            if (voidElements().contains(tag.name) || closedImplicitly().contains(tag.name) || (tag.selfClosing && foreign > 0))
                continue;
            open.append(tag.name);
            foreign += tag.name == "svg" || tag.name == "math";
            if (open.size() > limits.maxDepth)
                return html.left(lt);
        } else {
            i = lt + 1; // a "<" in text
        }
    }
    return html;
}

} // namespace halcyra::server
