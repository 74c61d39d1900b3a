/*
 * Checks a written station address, giving the QUrl or the reason it was refused, and reduces an
 * address to a key so that different spellings of one station compare equal.
 */
#include "playlist_address.h"

namespace halcyra::PlaylistAddress {

std::variant<QUrl, QString> check(const QString &written)
{
    const QString text = written.trimmed();
    if (text.isEmpty())
        return QStringLiteral("no address");
    if (text.size() > maximumLength)
        return QStringLiteral("the address is longer than %1 characters").arg(maximumLength);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A text with no scheme is relative.
    if (url.isRelative() || scheme.size() == 1) // "C:\Music\x.mp3" reads as scheme "c"
        return QStringLiteral("a file path, not a web address");
    if (scheme == u"file")
        return QStringLiteral("a file on this computer, not a web address");
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("not an http or https address (%1)").arg(scheme);
    if (!url.isValid())
        return QStringLiteral("not a valid address");
    if (url.host().isEmpty())
        return QStringLiteral("the address has no host");
    return url;
}

QString key(const QUrl &address)
{
    // NormalizePathSegments resolves "." and "..", so "/a/../live" becomes "/live"; the fragment
    // is dropped.
    QUrl normal = address.adjusted(QUrl::NormalizePathSegments | QUrl::RemoveFragment);
    normal.setScheme(normal.scheme().toLower());
    // Port 80 on http and 443 on https are removed, so an address written with or without them has
    // one key.
    if ((normal.scheme() == u"http" && normal.port() == 80) || (normal.scheme() == u"https" && normal.port() == 443))
        normal.setPort(-1);
    if (normal.path().isEmpty())
        normal.setPath(QStringLiteral("/"));
    return normal.toString(QUrl::FullyEncoded);
}

} // namespace halcyra::PlaylistAddress
