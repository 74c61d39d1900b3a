#pragma once

#include "platform/http_client.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace halcyra {

class IcyMetadataReader;

// The titles of one connection of the reader. Any number of receivers may connect;
// closed() comes once, when the connection ends, fails or is closed.
class IcyTitleChannel : public QObject {
    Q_OBJECT
public:
    bool isClosed() const { return m_closed; }
    // Closes the reader that gave this channel (if it still reads for it).
    void cancel();

Q_SIGNALS:
    void titleReceived(const QString &title);
    void closed();

private:
    friend class IcyMetadataReader;
    explicit IcyTitleChannel(IcyMetadataReader *reader) : m_reader(reader) { }
    void close();

    QPointer<IcyMetadataReader> m_reader;
    bool m_closed = false;
};

// Reads the in-stream titles of a station from a connection of its own (used while the
// station plays elsewhere, so nothing on this computer decodes the stream). It reads the
// whole stream but keeps only the current metadata block; it never reconnects by itself.
class IcyMetadataReader : public QObject {
    Q_OBJECT
public:
    explicit IcyMetadataReader(std::shared_ptr<HttpClient> http, QObject *parent = nullptr);
    ~IcyMetadataReader() override;

    // Closes whatever was open and starts reading the address; titles arrive on the channel.
    std::shared_ptr<IcyTitleChannel> titleStream(const QUrl &address);
    // Aborts the transfer and closes the channel; safe to call repeatedly.
    void close();

private:
    friend class IcyTitleChannel;
    QCoro::Task<> connectAndRead(QUrl address, quint64 generation);
    bool isCurrent(quint64 generation) const { return generation == m_generation && m_channel; }
    void closeChannel(quint64 generation);

    std::shared_ptr<HttpClient> m_http;
    quint64 m_generation = 0;
    std::shared_ptr<IcyTitleChannel> m_channel;
    HttpStream *m_stream = nullptr; // owned by the running read, aborted by close()
};

} // namespace halcyra
