#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace halcyra::server {

// An upload body split into its parts: the "metadata" text in memory and the
// "audio" file in a temporary file beside its final place (so that moving it
// there is one rename). The temporary file is removed unless it is moved.
struct UploadParts {
    QByteArray metadata;
    std::unique_ptr<QTemporaryFile> audio; // null when the body had no audio part
    qint64 audioBytes = 0;
    QByteArray audioHead; // its first bytes, to tell the format
};

// Reads `body` (a multipart/form-data body on disk) in bounded chunks. Blocking: run off the
// event loop. Throws ApiError 400 for a malformed or truncated body, 500 when the disk fails.
UploadParts splitUpload(QIODevice &body, const QByteArray &boundary, const QString &targetDir, const QString &recordingId);

} // namespace halcyra::server
