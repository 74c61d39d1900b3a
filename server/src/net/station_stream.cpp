/*
 * Opens a live station stream through an address the fetcher's policy allows and reads its body on
 * demand. `open` runs one coroutine under one deadline: each hop resolves and checks the host,
 * connects a raw socket to the first checked address, writes a hand-built HTTP/1.1 GET and reads
 * the head, then follows a redirect, hands the connection to a new StationStream, or reads a
 * playlist and goes on with its first entry. `SocketWait` suspends that coroutine until a socket
 * signal, its timer or an abort resumes it. A read passes through `readFramed` (which refills
 * `m_raw` from the socket up to `readBufferBytes`), `readChunked` when the body is chunked, and
 * `stripMetadata` when a metaint is set; their state fields persist between calls, so a chunk or
 * metadata block may be split across reads.
 */
#include "net/station_stream.h"

#include "discovery/playlist.h"
#include "net/owned_reply.h"

#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTimer>

#include <coroutine>

namespace halcyra::server {

namespace {

// A document that names streams rather than being one.
bool looksLikePlaylist(const QByteArray &contentType, const QUrl &url)
{
    // An explicit playlist type wins; an audio, Ogg or video type means a stream even on a ".m3u"
    // path; any other type is decided by the path, so "application/octet-stream" on "/live.pls"
    // counts as a playlist.
    const QByteArray type = contentType.toLower();
    if (type.contains("mpegurl") || type.contains("scpls"))
        return true;
    if (type.startsWith("audio/") || type.startsWith("application/ogg") || type.startsWith("video/"))
        return false;
    const QString path = url.path().toLower();
    return path.endsWith(u".m3u") || path.endsWith(u".m3u8") || path.endsWith(u".pls");
}

// The request target: path and query as sent on the wire.
QByteArray targetOf(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    return target;
}

// Parses "HTTP/1.1 200 OK" or the old Shoutcast "ICY 200 OK" and the header lines.
bool parseHead(const QByteArray &text, StationHead &head)
{
    // Splitting on '\n' alone is enough: the trimmed() calls below drop each CRLF line's '\r'.
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty())
        return false;
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    // The first token must start with "HTTP/1." or be exactly "ICY"; anything else, such as a raw
    // audio frame, is not a head.
    if (statusLine.size() < 2 || !(statusLine.first().startsWith("HTTP/1.") || statusLine.first() == "ICY"))
        return false;
    bool ok = false;
    head.status = statusLine.at(1).toInt(&ok);
    if (!ok || head.status < 100 || head.status > 999)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with an empty name, are skipped; names are lowercased and
        // duplicates kept in order, so `header` returns the first one.
        if (line.isEmpty() || colon <= 0)
            continue;
        head.headers.append({line.first(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

StationStream::Opened failed(int status, const QString &code, const QString &message)
{
    // Every failure carries no stream, only the status, code and message to answer with.
    return StationStream::Opened{.stream = nullptr, .errorStatus = status, .errorCode = code, .errorMessage = message};
}

int remainingMs(const QDeadlineTimer &deadline)
{
    // Clamped to at least 1 ms, so an expired deadline still gives a timer that fires at once
    // instead of a zero or negative interval; the 24-hour cap keeps the value within int.
    return static_cast<int>(qBound<qint64>(1, deadline.remainingTime(), 24LL * 3600 * 1000));
}

bool isAborted(const AbortPtr &abort)
{
    return abort && abort->isAborted();
}

// co_await until the socket is connected (or, `forRead`, has bytes to read), fails or closes,
// the time is up or the open is aborted; true when it is connected (has bytes). Resumed from
// the signal that ends the wait, so that an abort ends it within the abort() call.
class SocketWait {
public:
    SocketWait(QTcpSocket &socket, bool forRead, int timeoutMs, AbortPtr abort)
        : m_socket(&socket)
        , m_forRead(forRead)
        , m_timeoutMs(timeoutMs)
        , m_abort(std::move(abort))
    {
    }
    // Not suspending when the condition already holds matters because its signal (e.g. readyRead)
    // may already have been emitted and will not come again for the same bytes.
    bool await_ready() const { return isAborted(m_abort) || reached(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The flag, the timer and the connections live in shared state, so every copy of the
        // awaiter sees the same ones.
        const std::shared_ptr<State> state = m_state; // shared: GCC 12 copies awaiters
        auto wake = [state, waiting] {
            // Several signals can fire for one wait (errorOccurred, then disconnected); only the
            // first resumes, as resuming a coroutine twice is undefined.
            if (std::exchange(state->woken, true))
                return;
            // Stopping and disconnecting happen before resume because the resumed coroutine may
            // run on until it destroys the socket or this state.
            state->timer->stop();
            for (const QMetaObject::Connection &connection : std::as_const(state->connections))
                QObject::disconnect(connection);
            waiting.resume();
        };
        // The timer is the context of every connection, so they also end when the timer is
        // deleted.
        QTimer *context = state->timer.get();
        if (m_forRead)
            state->connections << QObject::connect(m_socket, &QIODevice::readyRead, context, wake);
        else
            state->connections << QObject::connect(m_socket, &QAbstractSocket::connected, context, wake);
        state->connections << QObject::connect(m_socket, &QAbstractSocket::disconnected, context, wake)
                           << QObject::connect(m_socket, &QAbstractSocket::errorOccurred, context, wake)
                           << QObject::connect(context, &QTimer::timeout, context, wake);
        if (m_abort)
            state->connections << QObject::connect(m_abort.get(), &AbortHandle::aborted, context, wake);
        context->setSingleShot(true);
        context->start(m_timeoutMs);
    }
    // The condition is checked again, so a timeout, an error or a close gives false; an abort
    // gives false even if the condition was reached.
    bool await_resume() const { return !isAborted(m_abort) && reached(); }

private:
    struct TimerDeleter {
        // Deferred deletion, because the wake-up can run inside this timer's own timeout signal.
        void operator()(QTimer *timer) const { timer->deleteLater(); } // it may be emitting
    };
    struct State {
        std::unique_ptr<QTimer, TimerDeleter> timer{new QTimer};
        QList<QMetaObject::Connection> connections;
        bool woken = false;
    };

    bool reached() const
    {
        return m_forRead ? m_socket->bytesAvailable() > 0 : m_socket->state() == QAbstractSocket::ConnectedState;
    }

    QTcpSocket *m_socket;
    bool m_forRead;
    int m_timeoutMs;
    AbortPtr m_abort;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

void SocketCloser::operator()(QTcpSocket *socket) const
{
    // Disconnecting first keeps the signals emitted by abort() from reaching the stream's
    // handlers.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

QByteArray StationHead::header(const QByteArray &name) const
{
    // A linear, case-insensitive search returning the first match; a missing header gives an empty
    // array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QCoro::Task<StationStream::Opened> StationStream::open(GuardedFetcher &fetcher, QUrl url, bool icyMetadata,
                                                       int timeoutMs, AbortPtr abort)
{
    // One deadline spans every hop: resolving, connecting, reading heads and reading playlists.
    const QDeadlineTimer deadline(timeoutMs);
    const QString unreachable = QStringLiteral("station_unreachable");
    const auto aborted = [] { return failed(503, QStringLiteral("aborted"), QStringLiteral("The service is stopping")); };
    // With maxHops 5 there are six passes, so at most five redirects or playlists are followed
    // before giving up.
    for (int hop = 0; hop <= maxHops; ++hop) {
        QCoro::Task<GuardedFetcher::CheckedHost> resolving = fetcher.resolveChecked(url); // named: see HlsMirror::run
        const GuardedFetcher::CheckedHost host = co_await resolving;
        // Abort is checked after every await, as the awaited call can complete normally after an
        // abort.
        if (isAborted(abort))
            co_return aborted();
        if (!host.refusal.isEmpty())
            co_return failed(403, QStringLiteral("address_refused"), QStringLiteral("Refused: ") + host.refusal);
        const bool secure = url.scheme().toLower() == u"https";
        StationSocket socket;
        if (secure) {
            if (!QSslSocket::supportsSsl())
                co_return failed(502, unreachable, QStringLiteral("This service cannot open https streams"));
            auto ssl = std::make_unique<QSslSocket>();
            // To the checked address; the certificate is checked against the name.
            ssl->connectToHostEncrypted(host.addresses.first().toString(), static_cast<quint16>(url.port(443)),
                                        url.host());
            socket.reset(ssl.release());
        } else {
            socket.reset(new QTcpSocket);
            socket->connectToHost(host.addresses.first(), static_cast<quint16>(url.port(80)));
        }
        // Capping Qt's buffer leaves further bytes in the kernel, so TCP flow control slows the
        // station when nobody reads.
        socket->setReadBufferSize(readBufferBytes);
        SocketWait connecting(*socket, false, remainingMs(deadline), abort); // named: GCC 12 and temporaries
        const bool connected = co_await connecting;
        if (isAborted(abort))
            co_return aborted();
        const QHostAddress peer = socket->peerAddress(); // a named local: GCC 12 and temporaries in coroutines
        // The peer address is checked against the policy again after connecting, not only the
        // resolved list.
        if (!connected || !fetcher.policy().allows(peer))
            co_return failed(502, unreachable, QStringLiteral("Cannot connect to the station"));
        // Host comes from the URL, not the connected address; "Connection: close" makes a body
        // without chunking end when the station closes.
        QByteArray request = "GET " + targetOf(url) + " HTTP/1.1\r\nHost: " + hostHeaderOf(url)
            + "\r\nUser-Agent: halcyra-server/1\r\nAccept: */*\r\n";
        if (icyMetadata)
            request += "Icy-MetaData: 1\r\n";
        request += "Connection: close\r\n\r\n";
        socket->write(request);

        QByteArray input;
        qsizetype headEnd = -1;
        // Bytes are read until the blank line; anything after it already belongs to the body and
        // is kept.
        while (headEnd < 0) {
            if (socket->bytesAvailable() == 0) {
                SocketWait reading(*socket, true, remainingMs(deadline), abort);
                const bool more = co_await reading;
                if (isAborted(abort))
                    co_return aborted();
                // A failed wait can still leave bytes that came with the close; only when nothing
                // is left to read does it fail.
                if (!more && socket->bytesAvailable() == 0)
                    co_return failed(502, unreachable,
                                     deadline.hasExpired() ? QStringLiteral("The station did not answer in time")
                                                           : QStringLiteral("The station closed the connection"));
            }
            input += socket->readAll();
            headEnd = input.indexOf("\r\n\r\n");
            // Without the blank line within `maxHeadBytes` (16 KiB), the answer is treated as not
            // HTTP.
            if (headEnd < 0 && input.size() > maxHeadBytes)
                co_return failed(502, unreachable, QStringLiteral("The station's answer is not HTTP"));
        }
        StationHead head;
        head.url = url;
        if (!parseHead(input.first(headEnd), head))
            co_return failed(502, unreachable, QStringLiteral("The station's answer is not HTTP"));
        QByteArray body = input.mid(headEnd + 4);
        const bool chunked = head.header("transfer-encoding").toLower().contains("chunked");

        if (isRedirectStatus(head.status)) {
            // A relative Location is resolved against the current address; the next pass resolves
            // and checks the new host from scratch.
            const QUrl next = url.resolved(QUrl(QString::fromUtf8(head.header("location")), QUrl::StrictMode));
            if (!next.isValid() || next.host().isEmpty())
                co_return failed(502, unreachable, QStringLiteral("The station redirects without a valid address"));
            url = next;
            continue;
        }
        if (head.status < 200 || head.status > 299)
            co_return failed(502, unreachable, QStringLiteral("The station answered HTTP %1").arg(head.status));
        // A web page is refused before the playlist test, since an .m3u path serving HTML would
        // otherwise be parsed as a playlist.
        if (head.contentType().toLower().startsWith("text/html"))
            co_return failed(502, unreachable, QStringLiteral("The address gives a web page, not a stream"));
        if (!looksLikePlaylist(head.contentType(), url)) {
            std::unique_ptr<StationStream> stream(new StationStream(std::move(socket), head, body, chunked));
            const qint64 metaint = head.header("icy-metaint").toLongLong();
            // Metadata is stripped only when it was not asked for; with icyMetadata the caller
            // gets the blocks in the body. Starting `m_audioLeft` at metaint puts the first length
            // byte after metaint audio bytes.
            if (!icyMetadata && metaint > 0 && metaint <= 1024 * 1024) // sent although not asked for
                stream->m_metaint = stream->m_audioLeft = metaint;
            co_return Opened{.stream = std::move(stream), .errorStatus = 0, .errorCode = {}, .errorMessage = {}};
        }

        // A playlist file: read it whole (it is small), then open its first stream.
        std::unique_ptr<StationStream> document(new StationStream(std::move(socket), head, body, chunked));
        QByteArray text;
        // Reading up to one byte past `maxPlaylistBytes` makes an oversized playlist detectable:
        // the loop stops while the document is not at its end.
        while (!document->atEnd() && text.size() <= maxPlaylistBytes && !deadline.hasExpired()) {
            const QByteArray part = document->read(maxPlaylistBytes + 1 - text.size());
            text += part;
            // An empty read before the end means nothing is buffered; the wait's result is ignored
            // because the loop condition checks the end and the deadline again.
            if (part.isEmpty() && !document->atEnd()) {
                SocketWait reading(*document->m_socket, true, remainingMs(deadline), abort);
                co_await reading;
                if (isAborted(abort))
                    co_return aborted();
            }
        }
        // Not at the end here means the playlist grew past the limit or the deadline passed.
        if (!document->atEnd())
            co_return failed(502, unreachable, QStringLiteral("The station's playlist is too large or too slow"));
        const PlaylistKind kind = playlistKind(head.contentType(), text, url);
        if (kind == PlaylistKind::hls)
            co_return failed(422, QStringLiteral("unsupported_stream"),
                             QStringLiteral("HLS stations are played from their own address"));
        const QList<QUrl> entries = playlistEntries(kind, text, url);
        if (entries.isEmpty())
            co_return failed(502, unreachable, QStringLiteral("The station's playlist names no stream"));
        // The first entry becomes the next hop's address; the playlist's socket closes when
        // `document` goes out of scope.
        url = entries.first();
    }
    co_return failed(502, unreachable, QStringLiteral("Too many redirects or playlists"));
}

StationStream::StationStream(StationSocket socket, StationHead head, QByteArray bodyStart, bool chunked)
    : m_socket(std::move(socket))
    , m_head(std::move(head))
    , m_raw(std::move(bodyStart))
    , m_chunked(chunked)
{
    connect(m_socket.get(), &QIODevice::readyRead, this, &StationStream::readyRead);
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, &StationStream::finished);
    // An error while still connected does not end the stream; only one that left the socket
    // unconnected does.
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            Q_EMIT finished();
    });
}

void StationStream::fill()
{
    // `m_raw` never grows past `readBufferBytes`: with 60 KiB held, at most 4 KiB more is taken
    // from the socket.
    if (m_raw.size() < readBufferBytes && m_socket->bytesAvailable() > 0)
        m_raw += m_socket->read(readBufferBytes - m_raw.size());
}

QByteArray StationStream::read(qint64 maxBytes)
{
    if (m_metaint == 0)
        return readFramed(maxBytes);
    // Metadata may take a whole read; go on while there is something, so that no signal is needed.
    QByteArray out;
    // A read that holds only metadata yields no audio, so reading goes on until there is audio or
    // nothing left.
    while (out.isEmpty()) {
        const QByteArray part = readFramed(maxBytes);
        if (part.isEmpty())
            break;
        out = stripMetadata(part);
    }
    return out;
}

QByteArray StationStream::stripMetadata(const QByteArray &bytes)
{
    QByteArray audio;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Three states: skipping a metadata block, reading the length byte once metaint audio
        // bytes have passed, or passing audio.
        if (m_metadataLeft > 0) {
            const qint64 skip = qMin<qint64>(m_metadataLeft, bytes.size() - at);
            at += skip;
            m_metadataLeft -= skip;
            if (m_metadataLeft == 0) {
                m_metadataLeft = -1;
                m_audioLeft = m_metaint;
            }
        } else if (m_audioLeft == 0) {
            // The length byte counts 16-byte units: 0x02 means 32 bytes to skip; 0 means no block,
            // and audio resumes at once.
            m_metadataLeft = static_cast<unsigned char>(bytes.at(at++)) * 16;
            if (m_metadataLeft == 0) {
                m_metadataLeft = -1;
                m_audioLeft = m_metaint;
            }
        } else {
            const qint64 take = qMin<qint64>(m_audioLeft, bytes.size() - at);
            audio.append(bytes.constData() + at, take);
            at += take;
            m_audioLeft -= take;
        }
    }
    return audio;
}

QByteArray StationStream::readFramed(qint64 maxBytes)
{
    fill();
    if (!m_chunked) {
        const QByteArray out = m_raw.left(maxBytes);
        m_raw.remove(0, out.size());
        // Refilling after taking bytes out lets the socket's waiting bytes move into `m_raw` for
        // the next read.
        fill();
        return out;
    }
    QByteArray out = readChunked(maxBytes);
    fill();
    return out;
}

QByteArray StationStream::readChunked(qint64 maxBytes)
{
    QByteArray out;
    while (out.size() < maxBytes && !m_lastChunk) {
        if (m_chunkLeft > 0) {
            // A chunk's data is bounded by what is left of the chunk, of the request and of
            // `m_raw`; none buffered ends this read.
            const qint64 take = qMin<qint64>(qMin<qint64>(m_chunkLeft, maxBytes - out.size()), m_raw.size());
            if (take == 0)
                break;
            out += m_raw.first(take);
            m_raw.remove(0, take);
            m_chunkLeft -= take;
            // Once a chunk's data is all taken, the next line is the CRLF that closes it, not a
            // size line.
            m_chunkNeedsCrlf = m_chunkLeft == 0;
            continue;
        }
        const qsizetype lineEnd = m_raw.indexOf("\r\n");
        if (lineEnd < 0) {
            // More than 1024 bytes with no CRLF where a size line is due ends the body.
            if (m_raw.size() > 1024)
                m_lastChunk = true; // not chunked framing: stop rather than guess
            fill();
            // Still no full line after refilling: stop and wait for more bytes.
            if (m_raw.indexOf("\r\n") < 0)
                break;
            continue;
        }
        if (m_chunkNeedsCrlf) {
            m_raw.remove(0, lineEnd + 2);
            m_chunkNeedsCrlf = false;
            continue;
        }
        bool ok = false;
        // The size is hex and extensions after ';' are ignored: "1a;x=y" gives 26; zero or an
        // unparsable size ends the body, and trailers are not read.
        const qint64 size = m_raw.first(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        m_raw.remove(0, lineEnd + 2);
        if (!ok || size < 0 || size == 0) {
            m_lastChunk = true;
            break;
        }
        m_chunkLeft = size;
    }
    return out;
}

bool StationStream::atEnd() const
{
    // A chunked body ends at its last chunk even with the socket open; otherwise the socket must
    // be closed and every byte read.
    if (m_chunked && m_lastChunk)
        return true;
    return m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0 && m_raw.isEmpty();
}

} // namespace halcyra::server
