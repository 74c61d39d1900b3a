#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>

namespace halcyra::server {

struct HlsSegment {
    qint64 sequence = 0;        // media sequence number; the file is "seg<sequence>.ts"
    double seconds = 0;
    bool discontinuity = false; // first segment after ffmpeg was restarted

    QString fileName() const { return QStringLiteral("seg%1.ts").arg(sequence); }
};

// The segments ffmpeg lists in its own (short) playlist, in order.
QList<HlsSegment> parseFfmpegPlaylist(const QByteArray &text);

// A mirror's sliding window of segments, and the media playlists made from it.
class HlsWindow {
public:
    explicit HlsWindow(double windowSeconds)
        : m_windowSeconds(windowSeconds)
    {
    }

    // Appends the segments not seen yet (by sequence); gives the segments that left the
    // window, oldest first.
    QList<HlsSegment> add(const QList<HlsSegment> &listed, bool discontinuityFirst);
    qint64 nextSequence() const { return m_nextSequence; }
    bool isEmpty() const { return m_segments.empty(); }
    double seconds() const;
    qsizetype size() const { return static_cast<qsizetype>(m_segments.size()); }
    bool contains(qint64 sequence) const;

    // The live playlist; with `backSeconds` > 0 the newest segments covering at most that many
    // seconds are left out, so the playlist's end lies that far behind live (at least one
    // segment stays). `segmentPrefix` goes in front of every segment's file name.
    QByteArray render(const QString &segmentPrefix, double backSeconds = 0) const;

private:
    double m_windowSeconds;
    std::deque<HlsSegment> m_segments;
    qint64 m_nextSequence = 0;
    qint64 m_discontinuitySequence = 0; // discontinuities that have left the window
};

} // namespace halcyra::server
