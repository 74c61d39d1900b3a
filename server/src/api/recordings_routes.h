#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "recordings/audio_tools.h"
#include "recordings/recording.h"
#include "recordings/recording_files.h"
#include "recordings/url_signer.h"
#include "storage/sql_pool.h"
#include "util/work_slots.h"

namespace halcyra::server {

struct RecordingsSettings {
    QString root;            // <data dir>/recordings
    qint64 maxUploadBytes = 512LL * 1024 * 1024;
    qint64 maxUserBytes = 10LL * 1024 * 1024 * 1024; // all of one account's recordings together
};

// The signed-in user's recordings under /api/recordings: upload, list, describe,
// delete (recordings_routes.cpp) and the audio, crop and waveform
// (recording_media_routes.cpp).
class RecordingsRoutes {
public:
    RecordingsRoutes(Authenticator &auth, SqlPool &sql, RecordingsSettings settings, UrlSigner signer);
    void addTo(Router &router);
    // The address speakers reach this service at, for signed addresses.
    void setPublicUrl(const QString &url) { m_publicUrl = url; }

private:
    QCoro::Task<Reply> list(const ApiRequest &request);
    QCoro::Task<Reply> get(const ApiRequest &request);
    QCoro::Task<Reply> upload(const ApiRequest &request);
    QCoro::Task<Reply> describe(const ApiRequest &request);
    QCoro::Task<Reply> remove(const ApiRequest &request);
    QCoro::Task<Reply> audio(const ApiRequest &request);
    QCoro::Task<Reply> signedUrl(const ApiRequest &request);
    QCoro::Task<Reply> crop(const ApiRequest &request);
    QCoro::Task<Reply> waveform(const ApiRequest &request);

    // The caller's recording named in the path; 404 when the caller has none with that id.
    QCoro::Task<Recording> ownRecording(QString userId, QString id);

    Authenticator &m_auth;
    SqlPool &m_sql;
    RecordingsSettings m_settings;
    RecordingFiles m_files;
    UrlSigner m_signer;
    AudioTools m_tools;
    WorkSlots m_audioJobs; // ffmpeg runs for crops and waveforms: one per core, one per user
    QString m_publicUrl;
};

} // namespace halcyra::server
