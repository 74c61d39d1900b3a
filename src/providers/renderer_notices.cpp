// Texts and address checks for casting to a generic renderer.
#include "renderer_cast.h"

#include <QUrlQuery>

#include <algorithm>

namespace halcyra {

namespace {
QString named(const QString &rendererName, const QString &unnamed)
{
    const QString name = rendererName.trimmed();
    // "  Kitchen " becomes "\"Kitchen\"", while a blank name gives the unquoted fallback text.
    return name.isEmpty() ? unnamed : QStringLiteral("\"") + name + QStringLiteral("\"");
}

QString leadingCapital(QString text)
{
    // Only the first character changes: "the renderer" becomes "The renderer", and a quoted name
    // keeps its leading quote.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QList<std::pair<QString, QString>> sortedQuery(const QUrl &url)
{
    // Decoded pairs sorted by key, then value, so the same items in another order compare equal;
    // repeated keys are kept.
    QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    std::sort(items.begin(), items.end());
    return items;
}
} // namespace

bool sinkTakesHls(const QList<quor::ProtocolInfo> &sink)
{
    // With no relay and no codec, chooseLiveCast can only choose the mirror playlist, so a result
    // means the sink accepts that playlist type.
    const quor::LiveSources probe{.mirrorPlaylist = QUrl(QStringLiteral("http://mirror/index.m3u8")), .relay = {}, .codec = {}};
    return quor::chooseLiveCast(sink, probe).has_value();
}

std::optional<QString> rendererRewindNotice(bool rendererTakesHls, const QString &rendererName)
{
    if (rendererTakesHls)
        return std::nullopt;
    return QStringLiteral("Rewind is not available on ") + named(rendererName, QStringLiteral("this device"))
        + QStringLiteral(": it can't play the station's rewindable stream.");
}

QString rendererTakenNotice(const QString &rendererName)
{
    return leadingCapital(named(rendererName, QStringLiteral("the renderer")))
        + QStringLiteral(" is playing something else now \u2014 playback is back on this computer.");
}

QString rendererGoneNotice(const QString &rendererName)
{
    return QStringLiteral("Lost the connection to ") + named(rendererName, QStringLiteral("the renderer"))
        + QStringLiteral(" \u2014 playback is back on this computer.");
}

bool rendererStillPlays(const QString &reportedUri, const QUrl &given)
{
    const QString reported = reportedUri.trimmed();
    // An empty report keeps the play on the renderer.
    if (reported.isEmpty())
        return true;
    const QUrl url(reported, QUrl::TolerantMode);
    // An unparseable report counts as a different track, which sends playback back to this
    // computer.
    if (!url.isValid())
        return false;
    const auto defaultPort = [](const QUrl &u) { return u.port(u.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80); };
    return url.host().compare(given.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(given)
        && url.path(QUrl::FullyDecoded) == given.path(QUrl::FullyDecoded) && sortedQuery(url) == sortedQuery(given);
}

} // namespace halcyra
