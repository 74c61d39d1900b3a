#include "recordings/recording_upload.h"

#include "http/api_request.h"
#include "recordings/multipart_reader.h"

namespace halcyra::server {

namespace {

constexpr qsizetype maxMetadataBytes = 64 * 1024;
constexpr qsizetype headBytes = 16;

} // namespace

UploadParts splitUpload(QIODevice &body, const QByteArray &boundary, const QString &targetDir, const QString &recordingId)
{
    UploadParts parts;
    bool metadataTooLarge = false;
    bool diskFailed = false;
    bool twoAudioParts = false;
    const auto onPart = [&](const MultipartPart &part) -> PartSink {
        if (part.name == "metadata") {
            parts.metadata.clear();
            return [&](const char *data, qsizetype size) {
                if (parts.metadata.size() + size > maxMetadataBytes) {
                    metadataTooLarge = true;
                    return false;
                }
                parts.metadata.append(data, size);
                return true;
            };
        }
        if (part.name != "audio")
            return {}; // unknown parts are skipped
        if (parts.audio) {
            twoAudioParts = true;
            return [](const char *, qsizetype) { return false; };
        }
        parts.audio = std::make_unique<QTemporaryFile>(targetDir + u'/' + recordingId + QStringLiteral(".upload-XXXXXX"));
        if (!parts.audio->open()) {
            diskFailed = true;
            return [](const char *, qsizetype) { return false; };
        }
        return [&](const char *data, qsizetype size) {
            if (parts.audioHead.size() < headBytes)
                parts.audioHead.append(data, qMin(size, headBytes - parts.audioHead.size()));
            if (parts.audio->write(data, size) != size) {
                diskFailed = true;
                return false;
            }
            parts.audioBytes += size;
            return true;
        };
    };
    try {
        readMultipart(body, boundary, onPart);
    } catch (const MultipartError &error) {
        if (diskFailed)
            throw ApiError(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the recording"));
        if (metadataTooLarge)
            throw ApiError(413, QStringLiteral("body_too_large"), QStringLiteral("The metadata part exceeds 64 KiB"));
        if (twoAudioParts)
            throw ApiError(400, QStringLiteral("invalid_multipart"), QStringLiteral("More than one audio part"));
        throw ApiError(400, QStringLiteral("invalid_multipart"),
                       QStringLiteral("Malformed multipart body: ") + QString::fromLatin1(error.what()));
    }
    if (parts.audio && !parts.audio->flush())
        throw ApiError(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the recording"));
    return parts;
}

} // namespace halcyra::server
