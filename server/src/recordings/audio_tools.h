#pragma once

#include <qcorotask.h>

#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace halcyra::server {

// The ffmpeg command-line tools, run as child processes with time limits.
class AudioTools {
public:
    static constexpr int probeTimeoutMs = 30000;
    static constexpr int workTimeoutMs = 300000;
    static constexpr int peaksPerSecond = 100; // the resolution the waveform cache keeps

    struct Probe {
        QString demuxer;         // ffmpeg's name for reading it, given to every later run ("mp3", "aac", "mov", …)
        QString format;          // ffmpeg's muxer name for writing the same container ("mp3", "adts", …)
        double durationSeconds = 0;
    };
    // The containers an upload may be: nothing that names other files or addresses (playlists,
    // concat lists), whatever its bytes look like.
    static constexpr const char *audioDemuxers = "mp3,aac,ogg,flac,mov,wav,matroska";

    explicit AudioTools(QString ffmpeg = QStringLiteral("ffmpeg"), QString ffprobe = QStringLiteral("ffprobe"));

    // None when the file is not audio ffmpeg can read.
    QCoro::Task<std::optional<Probe>> probe(QString path) const;
    // Writes `from` … `to` seconds of `input` to `output` in the same format: a stream copy,
    // or a re-encode when copying fails. False when neither worked.
    QCoro::Task<bool> cut(QString input, QString output, Probe probe, double from, double to) const;
    // The peak magnitude (0…1) of every 1/peaksPerSecond s of the decoded audio; none on failure
    // or when the file is not audio ffmpeg can read.
    QCoro::Task<std::optional<QVector<float>>> peaks(QString input) const;

private:
    QString m_ffmpeg, m_ffprobe;
};

// `buckets` values, each the largest of the fine peaks in its equal share of
// the time, scaled so that the loudest is 1 (all 0 for silence).
QList<double> bucketPeaks(const QVector<float> &finePeaks, int buckets);

} // namespace halcyra::server
