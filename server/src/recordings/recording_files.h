#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra::server {

// Where recordings live on disk: <data dir>/recordings/<user id>/<recording id>,
// names made only from the server's user id and the checked recording UUID.
class RecordingFiles {
public:
    explicit RecordingFiles(QString root);

    QString userDir(const QString &userId) const;
    QString audioPath(const QString &userId, const QString &recordingId) const;
    QString peaksPath(const QString &userId, const QString &recordingId) const;
    // Creates the user's folder; false when it cannot.
    bool ensureUserDir(const QString &userId) const;
    // Moves `from` over the recording's file in one step (rename(2)); false on failure.
    bool replaceAudio(const QString &from, const QString &userId, const QString &recordingId) const;
    void remove(const QString &userId, const QString &recordingId) const;

private:
    QString m_root;
};

// The content type for audio starting with `head`, from its bytes alone; empty when unknown.
QByteArray sniffAudioType(const QByteArray &head);

} // namespace halcyra::server
