#include "recordings/recording_files.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace halcyra::server {

RecordingFiles::RecordingFiles(QString root)
    : m_root(std::move(root))
{
}

QString RecordingFiles::userDir(const QString &userId) const
{
    return m_root + u'/' + userId;
}

QString RecordingFiles::audioPath(const QString &userId, const QString &recordingId) const
{
    return userDir(userId) + u'/' + recordingId + QStringLiteral(".audio");
}

QString RecordingFiles::peaksPath(const QString &userId, const QString &recordingId) const
{
    return userDir(userId) + u'/' + recordingId + QStringLiteral(".peaks");
}

bool RecordingFiles::ensureUserDir(const QString &userId) const
{
    return QDir().mkpath(userDir(userId));
}

bool RecordingFiles::replaceAudio(const QString &from, const QString &userId, const QString &recordingId) const
{
    // QFile::rename refuses to overwrite; rename(2) replaces atomically within one file system.
    const bool moved = std::rename(QFile::encodeName(from).constData(),
                                   QFile::encodeName(audioPath(userId, recordingId)).constData())
        == 0;
    if (moved)
        QFile::remove(peaksPath(userId, recordingId));
    return moved;
}

void RecordingFiles::remove(const QString &userId, const QString &recordingId) const
{
    QFile::remove(audioPath(userId, recordingId));
    QFile::remove(peaksPath(userId, recordingId));
}

QByteArray sniffAudioType(const QByteArray &head)
{
    const auto byte = [&head](qsizetype i) { return i < head.size() ? static_cast<unsigned char>(head.at(i)) : 0u; };
    if (head.startsWith("OggS"))
        return "audio/ogg";
    if (head.startsWith("fLaC"))
        return "audio/flac";
    if (head.startsWith("ID3"))
        return "audio/mpeg";
    if (head.size() >= 8 && head.mid(4, 4) == "ftyp")
        return "audio/mp4";
    if (head.startsWith(QByteArray::fromHex("3026b2758e66cf11")))
        return "audio/x-ms-wma";
    if (byte(0) == 0xFF && (byte(1) & 0xF6) == 0xF0)
        return "audio/aac"; // ADTS: sync word with layer bits 00
    if (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0)
        return "audio/mpeg";
    return {};
}

} // namespace halcyra::server
