#pragma once

#include "api_base.h"
#include "models/recording.h"

#include <QList>

#include <functional>

namespace halcyra {

// Where a network speaker can fetch a recording by itself.
struct SignedAudioAddress {
    QString contentType = QStringLiteral("audio/mpeg");
    bool stream = false;
    QString url;

    bool operator==(const SignedAudioAddress &) const = default;
};

// The signed-in listener's recordings on the service. Every call takes the access token, which
// goes out as "session" only when the client has no bearer token of its own; no time limit.
// Any status outside 2xx is "HTTP <code>" (for an upload with ": " and the reply body).
class RecordingsApi : public ApiBase {
public:
    // Without a client a private default one is created.
    explicit RecordingsApi(QString baseAddress, std::shared_ptr<HttpClient> http = nullptr);
    using Token = std::optional<QString>;
    using Progress = std::function<void(qint64 sentBytes, qint64 totalBytes)>;

    // In the service's order.
    QCoro::Task<QList<Recording>> list(Token token) const;
    // Streams the file from disk with the recording's JSON as "metadata" (PUT, multipart).
    QCoro::Task<> upload(Token token, Recording recording, QString filePath, Progress onProgress = {}) const;
    // The service's "delete".
    QCoro::Task<> remove(Token token, QString id) const;
    // Cuts the stored audio to [startSec, endSec]; the changed recording.
    QCoro::Task<Recording> crop(Token token, QString id, double startSec, double endSec) const;
    QCoro::Task<Recording> updateMetadata(Token token, QString id, QString trackTitle, QString stationName,
                                          QString description, QStringList tags) const;
    // Peaks of 2000 buckets; empty when the service sends none.
    QCoro::Task<QList<double>> waveform(Token token, QString id) const;
    QCoro::Task<SignedAudioAddress> signedAudioUrl(Token token, QString id) const;
    // What the local player opens: it sends no headers, so the token is always in the query.
    QUrl audioUrl(const Token &token, const QString &id) const;

private:
    RecordingsApi(QString baseAddress, const std::shared_ptr<HttpClient> &http, bool);
    QString recordingPath(const QString &id) const;

    // The same client as the base's: uploads are built here, not by ApiBase.
    std::shared_ptr<HttpClient> m_uploadClient;
};

} // namespace halcyra
