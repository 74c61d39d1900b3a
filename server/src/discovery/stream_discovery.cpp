/*
 * Turns a website address into a list of verified audio streams plus a name and a favicon.
 * discover fetches the page, parses it off the event loop into PageFacts, and queues its
 * candidates followed by common mount paths on the same host. probe fetches each queued URL
 * briefly. It either returns a playlist's entries, which go next in the queue, or judges from
 * headers and first bytes whether the URL is audio. Probing stops at maxProbes distinct URLs.
 */
#include "discovery/stream_discovery.h"

#include "discovery/page_facts.h"
#include "discovery/playlist.h"
#include "http/api_request.h"
#include "recordings/recording_files.h"
#include "util/off_thread.h"

#include <QJsonArray>
#include <QSet>

namespace halcyra::server {

namespace {

// Each probe asks for at most 16 KiB and accepts no more: enough to sniff a format or read a
// playlist without downloading a live stream.
constexpr qint64 probeBytes = 16 * 1024;

// "MP3", "AAC", "OGG", "FLAC", "HLS": the format family the app shows upper-cased.
QString typeFor(const QByteArray &contentType, const QByteArray &sniffed)
{
    // Order matters here. "mpegurl" is tested before "mpeg", so "audio/x-mpegurl" gives HLS and
    // "audio/mpeg" gives MP3; "audio/mp4" gives AAC. Without a content type, the sniffed type
    // decides.
    const QByteArray type = (contentType.isEmpty() ? sniffed : contentType).toLower();
    if (type.contains("mpegurl"))
        return QStringLiteral("HLS");
    if (type.contains("aac") || type.contains("mp4"))
        return QStringLiteral("AAC");
    if (type.contains("ogg") || type.contains("opus"))
        return QStringLiteral("OGG");
    if (type.contains("flac"))
        return QStringLiteral("FLAC");
    if (type.contains("mpeg") || type.contains("mp3"))
        return QStringLiteral("MP3");
    return {};
}

int bitrateOf(const QByteArray &icyBr)
{
    // "128" or "128,128" (some servers repeat it); anything else is unknown.
    bool ok = false;
    // Only the first comma-separated value counts. A value that is not numeric or lies outside
    // 1..99999 becomes 0.
    const int value = icyBr.split(',').first().trimmed().toInt(&ok);
    return ok && value > 0 && value < 100000 ? value : 0;
}

QList<QUrl> mountPaths(const QUrl &page)
{
    QList<QUrl> urls;
    for (const char *path : {"/stream", "/live", "/listen", "/;"}) {
        // Keeps the page's scheme, host and port, replaces the path, and drops the query and
        // fragment.
        QUrl url = page;
        url.setPath(QString::fromLatin1(path));
        url.setQuery(QString());
        url.setFragment(QString());
        urls << url;
    }
    return urls;
}

} // namespace

StreamDiscovery::StreamDiscovery(GuardedFetcher &fetcher)
    : m_fetcher(fetcher)
{
}

QCoro::Task<StreamDiscovery::Probe> StreamDiscovery::probe(QUrl url)
{
    const FetchRequest request{.url = url, .accept = "*/*", .rangeBytes = probeBytes};
    const FetchResult fetched
        = co_await m_fetcher.get(request, FetchLimits{.maxBytes = probeBytes, .timeoutMs = probeTimeoutMs}, true);
    Probe result;
    // A failed fetch or a non-2xx status leaves the default Probe: not audio, with no entries.
    if (fetched.outcome != FetchResult::Outcome::ok || fetched.status < 200 || fetched.status > 299)
        co_return result;
    const PlaylistKind kind = playlistKind(fetched.contentType, fetched.body, fetched.finalUrl);
    if (kind == PlaylistKind::pls || kind == PlaylistKind::m3u) {
        result.playlistEntries = playlistEntries(kind, fetched.body, fetched.finalUrl);
        co_return result;
    }
    const QByteArray sniffed = sniffAudioType(fetched.body.left(16));
    // Parameters are cut off, so "audio/mpeg; charset=..." compares as "audio/mpeg".
    const QByteArray type = fetched.contentType.split(';').first().trimmed();
    const bool audioType = type.startsWith("audio/") || type == "application/ogg";
    if (kind != PlaylistKind::hls && (sniffed.isEmpty() || (!audioType && !type.isEmpty() && type != "application/octet-stream")))
        co_return result; // an audio content type alone is not enough: the first bytes must be audio
    // A declared audio type names the format when present; otherwise the sniffed type does.
    const QString format = kind == PlaylistKind::hls ? QStringLiteral("HLS") : typeFor(audioType ? type : QByteArray(), sniffed);
    result.audio = true;
    result.icyName = QString::fromUtf8(fetched.header("icy-name")).trimmed();
    // The reported URL is the final one after redirects, fully encoded.
    result.stream = QJsonObject{{QStringLiteral("url"), fetched.finalUrl.toString(QUrl::FullyEncoded)},
                                {QStringLiteral("type"), format},
                                {QStringLiteral("codec"), format == u"HLS" ? QString() : format},
                                {QStringLiteral("bitrate"), bitrateOf(fetched.header("icy-br"))}};
    co_return result;
}

QCoro::Task<QJsonObject> StreamDiscovery::discover(QString website)
{
    QString text = website.trimmed();
    // A bare host name is tried over plain http.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl pageUrl(text, QUrl::StrictMode);
    if (!AddressPolicy::isFetchableUrl(pageUrl))
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"url\" must be a website address"));
    const FetchRequest request{.url = pageUrl, .accept = "text/html, */*;q=0.8", .rangeBytes = 0};
    const FetchResult page
        = co_await m_fetcher.get(request, FetchLimits{.maxBytes = maxPageBytes, .timeoutMs = pageTimeoutMs}, true);
    if (page.outcome != FetchResult::Outcome::ok || page.status < 200 || page.status > 299)
        throw ApiError(422, QStringLiteral("site_unavailable"),
                       QStringLiteral("The website could not be fetched: ")
                           + (page.error.isEmpty() ? QStringLiteral("it answered %1").arg(page.status) : page.error));

    QList<QUrl> queue;
    PageFacts facts;
    const QByteArray type = page.contentType.toLower();
    // A missing content type is treated as HTML.
    if (type.startsWith("text/html") || type.startsWith("application/xhtml") || type.isEmpty()) {
        // The lambda holds its own copies of the body and the URL, so the parse on the other
        // thread uses nothing from this coroutine's frame.
        const auto read = [body = page.body, url = page.finalUrl] { return readPage(body, url); };
        facts = co_await offThread(read);
        // Candidates from the page are probed before the guessed mount paths.
        queue = facts.candidates + mountPaths(page.finalUrl);
    } else {
        queue << page.finalUrl; // the address is a stream or a playlist itself
    }
    QJsonArray streams;
    QSet<QString> seen;
    QString icyName;
    int probes = 0;
    while (!queue.isEmpty() && probes < maxProbes) {
        const QUrl candidate = queue.takeFirst();
        // Repeats are skipped before the count goes up, so only distinct URLs use up maxProbes.
        if (seen.contains(candidate.toString()))
            continue;
        seen.insert(candidate.toString());
        ++probes;
        QCoro::Task<Probe> probing = probe(candidate);
        const Probe found = co_await probing;
        // Prepending from the back keeps a playlist's entries in their order, ahead of everything
        // already queued.
        for (qsizetype i = found.playlistEntries.size() - 1; i >= 0; --i)
            queue.prepend(found.playlistEntries.at(i)); // a playlist's entries next, in its order
        // Streams are deduplicated by final URL. The "stream " prefix keeps these keys apart from
        // candidate keys in the same set, so a candidate that redirects to a stream already found
        // adds nothing.
        if (!found.audio || seen.contains(u"stream " + found.stream.value(QStringLiteral("url")).toString()))
            continue;
        seen.insert(u"stream " + found.stream.value(QStringLiteral("url")).toString());
        streams.append(found.stream);
        if (icyName.isEmpty())
            icyName = found.icyName;
    }
    QJsonObject metadata;
    // A name from the page beats the icy-name. Either is cut to 300 characters.
    const QString name = facts.name.isEmpty() ? icyName : facts.name;
    if (!name.isEmpty())
        metadata.insert(QStringLiteral("name"), name.left(300));
    // The favicon is offered only if it passes the same address policy as the fetched URLs.
    if (facts.favicon.isValid() && AddressPolicy::isFetchableUrl(facts.favicon))
        metadata.insert(QStringLiteral("favicon"), facts.favicon.toString(QUrl::FullyEncoded));
    co_return QJsonObject{{QStringLiteral("streams"), streams}, {QStringLiteral("metadata"), metadata}};
}

} // namespace halcyra::server
