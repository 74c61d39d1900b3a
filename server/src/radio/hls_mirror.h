#pragma once

#include "net/station_stream.h"
#include "radio/hls_playlist.h"
#include "radio/hls_settings.h"

#include <qcorotask.h>

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <memory>

namespace halcyra::server {

// One station mirrored as HLS. The service reads the station itself (through the
// address guard) and pipes the audio into ffmpeg's standard input, so ffmpeg never
// connects anywhere; ffmpeg cuts segments (copying MP3 and AAC, encoding anything else
// to AAC) and lists them in a short playlist of its own, from which the mirror keeps
// the sliding window it serves. When the station or ffmpeg fails after the start the
// mirror tries again with growing pauses; the segments go on with the next sequence
// numbers after a discontinuity. Destroying the mirror kills ffmpeg and removes its folder.
class HlsMirror : public QObject {
    Q_OBJECT
public:
    enum class State { starting, live, failed };

    HlsMirror(QString key, QUrl station, QString folder, const HlsSettings &settings, GuardedFetcher &fetcher,
              QObject *parent = nullptr);
    ~HlsMirror() override;

    const QString &key() const { return m_key; }
    State state() const { return m_state; }
    int failureStatus() const { return m_failureStatus; }
    const QString &failureCode() const { return m_failureCode; }
    const QString &failureMessage() const { return m_failureMessage; }
    const HlsWindow &window() const { return m_window; }
    const QString &folder() const { return m_folder; }
    // True when the file is a segment of the window or recently left it.
    bool servesSegment(qint64 sequence) const;

    // Kept alive by `userId`, who holds the mirror until the idle time passes without another.
    void keepAlive(const QString &userId);
    bool isHeldBy(const QString &userId) const;
    qint64 msSinceKeepalive() const { return m_sinceKeepalive.elapsed(); }
    qint64 ffmpegPid() const { return m_ffmpeg ? m_ffmpeg->processId() : 0; }

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> run();
    void startFfmpeg(const QByteArray &contentType);
    void pumpToFfmpeg();
    void onRunEnded();
    void scheduleRestart();
    void readFfmpegPlaylist();
    void removeStraySegments();
    void fail(int status, const QString &code, const QString &message);
    // Ends the current run; gives its ffmpeg when that is still on its way out.
    QProcess *stopRun();

    QString m_key;
    QUrl m_station;
    QString m_folder;
    const HlsSettings &m_settings;
    GuardedFetcher &m_fetcher;
    State m_state = State::starting;
    int m_failureStatus = 0;
    QString m_failureCode, m_failureMessage;
    HlsWindow m_window;
    std::deque<HlsSegment> m_retired; // left the window; deleted once they are old enough
    AbortPtr m_openAbort; // the station open of the current run, ended by stopRun()
    std::unique_ptr<StationStream> m_upstream;
    std::unique_ptr<QProcess> m_ffmpeg;
    QFileSystemWatcher m_watcher;
    QTimer m_startTimeout;
    QTimer m_restart;
    QTimer m_segmentWatch;
    int m_restartDelayMs = 0;
    bool m_newRun = false; // the next segment starts a new ffmpeg run
    int m_runSegments = 0; // segments the current run has made
    quint64 m_run = 0;     // changes whenever a run is stopped, so that a late open is dropped
    QElapsedTimer m_sinceKeepalive;
    QHash<QString, QElapsedTimer> m_holders; // user id: since that user's last keep-alive
};

} // namespace halcyra::server
