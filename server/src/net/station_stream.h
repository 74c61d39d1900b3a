#pragma once

#include "net/abort_handle.h"
#include "net/guarded_fetch.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace halcyra::server {

// Sockets end through this: closed at once, freed from the event loop, because a socket
// must not be deleted while it emits (which is where a stream ends or fails).
struct SocketCloser {
    void operator()(QTcpSocket *socket) const;
};
using StationSocket = std::unique_ptr<QTcpSocket, SocketCloser>;

// The reply head of a station's stream.
struct StationHead {
    int status = 0;
    QUrl url; // the address that answered, after redirects and playlists
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const;
    QByteArray contentType() const { return header("content-type"); }
};

// A live station stream opened on a user's behalf. The connection goes to an address
// that passed the policy (the checked address itself, not the name again), redirects
// and playlist files (.m3u, .pls: their first stream) are followed with the same
// check at every step. The body is read on demand: while nobody reads, at most
// `readBufferBytes` wait here and the station's further bytes stay in the kernel and
// at the station (TCP flow control), so a slow consumer costs bounded memory.
class StationStream : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 readBufferBytes = 64 * 1024;
    static constexpr int maxHops = 5;            // redirects and playlists together
    static constexpr qint64 maxHeadBytes = 16 * 1024;
    static constexpr qint64 maxPlaylistBytes = 64 * 1024;

    struct Opened {
        std::unique_ptr<StationStream> stream; // none on failure
        int errorStatus = 0;                   // the HTTP status to answer with on failure
        QString errorCode;                     // address_refused, station_unreachable, unsupported_stream
        QString errorMessage;
    };

    // `icyMetadata`: ask for in-stream titles ("Icy-MetaData: 1"); otherwise the body is plain audio.
    // `abort`: when it is aborted, the open ends at once (within the abort() call) with the
    // error "aborted", whatever it was waiting for.
    static QCoro::Task<Opened> open(GuardedFetcher &fetcher, QUrl url, bool icyMetadata, int timeoutMs,
                                    AbortPtr abort = {});

    const StationHead &head() const { return m_head; }
    // Up to `maxBytes` of the body (de-chunked; ICY metadata removed when it was not asked for
    // but sent anyway), possibly none yet.
    QByteArray read(qint64 maxBytes);
    // The station closed the stream and everything it sent was read.
    bool atEnd() const;

Q_SIGNALS:
    void readyRead(); // more body bytes, or the end
    void finished();  // the connection ended (read what is left, then atEnd())

private:
    StationStream(StationSocket socket, StationHead head, QByteArray bodyStart, bool chunked);
    void fill();
    QByteArray readChunked(qint64 maxBytes);
    QByteArray readFramed(qint64 maxBytes);
    QByteArray stripMetadata(const QByteArray &bytes);

    StationSocket m_socket;
    StationHead m_head;
    QByteArray m_raw; // bytes read from the socket, not yet handed out
    bool m_chunked = false;
    qint64 m_chunkLeft = 0;       // data bytes left in the current chunk
    bool m_chunkNeedsCrlf = false; // the CRLF after a chunk's data is due
    bool m_lastChunk = false;
    qint64 m_metaint = 0;       // >0: metadata blocks to remove, one after every m_metaint audio bytes
    qint64 m_audioLeft = 0;     // audio bytes before the next block's length byte
    qint64 m_metadataLeft = -1; // bytes of the current block still to skip; -1: in audio
};

} // namespace halcyra::server
