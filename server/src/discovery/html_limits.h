#pragma once

#include <QByteArray>

namespace halcyra::server {

// The HTML parser (gumbo 0.10) spends time in proportion to the depth of open elements for each
// tag, and frees its tree recursively: a page of 400,000 nested <div>s takes minutes and then
// overflows the stack. Pages are cut before they reach it: at the first tag past
// `maxElements` start tags, or past `maxDepth` open elements by a cautious count (elements that
// close themselves, or that HTML closes implicitly, are not counted; an end tag closes only the
// element it names when nothing that might stay open stands above it).
struct HtmlLimits {
    int maxElements = 30000;
    int maxDepth = 400;
};

// `html` itself, or its beginning up to the tag where it would pass a limit.
QByteArray withinHtmlLimits(const QByteArray &html, HtmlLimits limits = {});

} // namespace halcyra::server
