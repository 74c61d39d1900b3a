/*
 * Reads ICY titles on a coroutine started by titleStream: it opens a GET with "Icy-MetaData: 1",
 * takes the metaint from the reply head and feeds each body chunk to an IcyTitleExtractor,
 * emitting new titles on the channel. A generation number, raised by close() and titleStream,
 * tells a running read whether it is still current; after each co_await and each emitted title it
 * checks that and a QPointer to the reader before touching state. An end, a failure or a missing
 * metaint closes the channel through closeChannel.
 */
#include "icy_metadata_reader.h"

#include "icy_framing.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"

#include <QLoggingCategory>

namespace halcyra {

namespace {
Q_LOGGING_CATEGORY(lcIcy, "halcyra.playback.icy")

using namespace std::chrono_literals;

// Only the reply head is limited; the body of a live stream has no end.
constexpr auto headTimeLimit = 15s;
} // namespace

void IcyTitleChannel::cancel()
{
    // A channel from an earlier titleStream call closes only itself, so it cannot stop a newer
    // read.
    if (m_reader && m_reader->m_channel.get() == this)
        m_reader->close();
    else
        close();
}

void IcyTitleChannel::close()
{
    // std::exchange lets closed() come at most once.
    if (std::exchange(m_closed, true))
        return;
    Q_EMIT closed();
}

IcyMetadataReader::IcyMetadataReader(std::shared_ptr<HttpClient> http, QObject *parent)
    : QObject(parent)
    , m_http(std::move(http))
{
}

IcyMetadataReader::~IcyMetadataReader()
{
    close();
}

std::shared_ptr<IcyTitleChannel> IcyMetadataReader::titleStream(const QUrl &address)
{
    close();
    const quint64 generation = ++m_generation;
    // Built with new: the constructor is private, which std::make_shared cannot reach.
    m_channel = std::shared_ptr<IcyTitleChannel>(new IcyTitleChannel(this));
    auto channel = m_channel;
    startDetached(connectAndRead(address, generation), QStringLiteral("IcyMetadataReader: "), lcIcy());
    return channel;
}

void IcyMetadataReader::close()
{
    // A running read sees the raised generation at its next check and stops.
    ++m_generation;
    if (HttpStream *stream = std::exchange(m_stream, nullptr))
        stream->abort();
    if (auto channel = std::exchange(m_channel, nullptr))
        channel->close();
}

void IcyMetadataReader::closeChannel(quint64 generation)
{
    if (isCurrent(generation))
        close();
}

QCoro::Task<> IcyMetadataReader::connectAndRead(QUrl address, quint64 generation)
{
    QPointer<IcyMetadataReader> self(this);
    std::unique_ptr<HttpStream> stream;
    qint64 metaint = 0;
    try {
        HttpRequest request{.method = "GET", .url = address, .headers = {{"Icy-MetaData", "1"}}, .body = {},
                            .timeout = headTimeLimit, .followRedirects = true};
        stream = co_await m_http->openStream(std::move(request));
        // After the await the reader may be destroyed or superseded; a stream that arrives late is
        // aborted unused.
        if (!self || !isCurrent(generation)) {
            stream->abort();
            co_return;
        }
        if (stream->statusCode() < 200 || stream->statusCode() > 299)
            throw HttpStatusError(stream->statusCode());
        const QByteArray metaintHeader = stream->header("icy-metaint");
        // Without the header the server interleaves no metadata, so the channel closes as at the
        // end of a stream.
        if (metaintHeader.isEmpty()) {
            qCDebug(lcIcy) << "IcyMetadataReader: server does not support ICY metadata";
            stream->abort();
            closeChannel(generation);
            co_return;
        }
        metaint = parseIcyMetaint(metaintHeader);
    } catch (...) {
        if (stream)
            stream->abort();
        // A read that is no longer current leaves the channel, which may belong to a newer read,
        // alone.
        if (self && isCurrent(generation)) {
            qCDebug(lcIcy).noquote() << redactSecrets(QStringLiteral("IcyMetadataReader: connect error: ")
                                                      + errorText(std::current_exception()));
            closeChannel(generation);
        }
        co_return;
    }

    // Published only now, so close() can abort the transfer while the body is read; before this,
    // the generation check after openStream stops it.
    m_stream = stream.get();
    IcyTitleExtractor extractor(metaint);
    try {
        while (true) {
            std::optional<QByteArray> chunk = co_await stream->read();
            if (!self || !isCurrent(generation))
                co_return;
            if (!chunk)
                break;
            for (const QString &title : extractor.feed(*chunk)) {
                // The local copy keeps the channel alive while receivers run, since one of them
                // may close the reader and drop m_channel.
                const auto channel = m_channel;
                Q_EMIT channel->titleReceived(title);
                // A receiver may have closed the reader, or destroyed it.
                if (!self || !isCurrent(generation))
                    co_return;
            }
        }
    } catch (...) {
        if (!self || !isCurrent(generation))
            co_return;
        qCDebug(lcIcy).noquote() << redactSecrets(QStringLiteral("IcyMetadataReader: stream error: ")
                                                  + errorText(std::current_exception()));
    }
    // Cleared before the stream is destroyed with this coroutine, so close() cannot reach it
    // afterwards.
    m_stream = nullptr;
    closeChannel(generation);
}

} // namespace halcyra
