#pragma once

#include "icy_framing.h"
#include "recording_sink.h"

#include "models/recording.h"
#include "platform/http_client.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QUrl>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace halcyra {

Q_DECLARE_LOGGING_CATEGORY(lcRecorder)

// What one recording is made of; fixed for its life.
struct StreamRecorderSettings {
    QString stationName;
    QString stationUuid;
    QString codec;     // the directory's codec text; decides the file extension
    int bitrate = 0;   // kbit/s, copied into the reports
    QString outputDir; // no trailing slash
};

// One finished, non-empty file.
struct RecordedFile {
    QString path;
    QString title;
    QString streamContentType;
    QDateTime startedAt; // local time
    QDateTime endedAt;   // local time
    qint64 byteCount = 0;
};

// The record of a finished file, as the recordings library takes it: a new id, the local path,
// the station's details, no description or tags yet.
Recording recordingOf(const RecordedFile &file, const StreamRecorderSettings &settings);

struct StreamRecorderCallbacks {
    std::function<void(const RecordedFile &file)> onRecordingComplete;
    std::function<void(const QString &path, const QString &title)> onFileStarted;
    std::function<void(qint64 totalBytes)> onBytesWritten;
    // Once, when the recorder stopped by itself (the station ended or dropped the stream, it
    // could not be reached, a file could not be written), after the last file was reported.
    std::function<void(const QString &notice)> onStoppedByItself;
};

// Records one live station from start to stop: its own connection asking for in-stream
// titles, one file per track (split exactly after the metadata block that announced the
// new title, so the files together hold every audio byte once), each finished file reported.
class StreamRecorderService : public QObject {
    Q_OBJECT
public:
    // Audio of a titled stream reaches the file in pieces of this size (and at each split).
    static constexpr qsizetype flushBytes = 8192;

    StreamRecorderService(std::shared_ptr<HttpClient> http, StreamRecorderSettings settings,
                          StreamRecorderCallbacks callbacks, RecordingSinkOpener openSink = &FileRecordingSink::open,
                          QObject *parent = nullptr);
    // Stops without waiting: the current file is flushed, closed and reported.
    ~StreamRecorderService() override;

    // Connects and starts writing; returns once listening has begun or the failure has been
    // handled (the recorder has then stopped). Never throws.
    QCoro::Task<> start(QUrl url);
    // Flushes, closes and reports the current file and closes the connection; only the first
    // call does anything.
    QCoro::Task<> stop();

    bool isStopped() const { return m_stopped; }
    // Audio bytes taken from the stream so far (written, or waiting to be).
    qint64 audioBytesReceived() const { return m_audioReceived; }
    qint64 totalBytesWritten() const { return m_totalBytes; }

    // The notices of a recorder that stopped by itself.
    static QString streamEndedNotice();
    static QString streamLostNotice();
    static QString connectFailedNotice(const QString &why);
    static QString writeFailedNotice(const QString &fileName, const QString &why);

private:
    struct OpenFile {
        std::unique_ptr<RecordingSink> sink;
        QString path;
        QString title;
        QDateTime startedAt;
        qint64 byteCount = 0;
    };

    QCoro::Task<> readBody(std::unique_ptr<HttpStream> stream);
    void takeChunk(QByteArrayView chunk);
    void takeTitledAudio(QByteArrayView audio);
    void takeMetadataBlock(QByteArrayView block);
    void onTrackChange(const QString &title);
    void flushBuffer();
    void writeToFile(QByteArrayView bytes);
    // Throws when no file can be opened.
    void openNewFile(const QString &title);
    void closeAndReport(OpenFile file);
    // For the listener: the message alone, without the kind of exception.
    static QString reasonOf(const std::exception_ptr &error);
    // Stops at once; a non-empty notice goes to onStoppedByItself.
    void stopNow(const QString &notice);

    std::shared_ptr<HttpClient> m_http;
    StreamRecorderSettings m_settings;
    StreamRecorderCallbacks m_callbacks;
    RecordingSinkOpener m_openSink;

    HttpStream *m_stream = nullptr; // owned by the running read, aborted by stop
    std::optional<IcyFramingParser> m_framing; // none for a stream without titles
    OpenFile m_file;
    QByteArray m_pending;
    QString m_contentType;
    qint64 m_totalBytes = 0;
    qint64 m_audioReceived = 0;
    bool m_stopped = false;
    // Why the current file failed, to stop once the chunk in hand is done with.
    QString m_writeFailure;
};

} // namespace halcyra
