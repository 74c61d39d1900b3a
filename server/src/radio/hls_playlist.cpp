/*
 * Turns ffmpeg's own short playlist into segments, keeps them in a sliding window ordered by
 * sequence number, and writes the media playlist that players fetch. parseFfmpegPlaylist's output
 * goes to HlsWindow::add, which skips sequences it has already taken, marks the first new segment
 * after a restart as a discontinuity, and trims the oldest segments once the rest alone fill the
 * window. render reads the window and can end some seconds behind live. Discontinuities that drop
 * off the front are counted, so the playlist's discontinuity sequence stays consistent.
 */
#include "radio/hls_playlist.h"

#include <QRegularExpression>

#include <cmath>

namespace halcyra::server {

QList<HlsSegment> parseFfmpegPlaylist(const QByteArray &text)
{
    // Accepts only "seg" plus 1 to 15 digits plus ".ts", so the sequence fits in qint64 and no
    // other name or path can be listed.
    static const QRegularExpression name(QStringLiteral("^seg([0-9]{1,15})\\.ts$"));
    QList<HlsSegment> segments;
    // -1 means no usable #EXTINF is pending; a URI line takes its duration only from the #EXTINF
    // right before it.
    double seconds = -1;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("#EXTINF:")) {
            bool ok = false;
            // "#EXTINF:" is 8 bytes long, and the duration is the text up to the first comma, e.g.
            // "#EXTINF:6.000000,title" gives 6.
            seconds = line.mid(8).split(',').first().trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds < 0)
                seconds = -1;
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            const auto match = name.match(QString::fromLatin1(line));
            if (match.hasMatch() && seconds >= 0)
                segments.append(HlsSegment{.sequence = match.captured(1).toLongLong(), .seconds = seconds,
                                           .discontinuity = false});
            // Reset after every URI line, so a second URI without its own #EXTINF is skipped.
            seconds = -1;
        }
    }
    return segments;
}

QList<HlsSegment> HlsWindow::add(const QList<HlsSegment> &listed, bool discontinuityFirst)
{
    bool first = true;
    for (HlsSegment segment : listed) {
        // Sequences below m_nextSequence are already held or already gone, so parsing the same
        // ffmpeg playlist again adds nothing.
        if (segment.sequence < m_nextSequence)
            continue;
        // Only the first segment added by this call is marked, and never into an empty window,
        // where a tag would precede nothing.
        segment.discontinuity = first && discontinuityFirst && !m_segments.empty();
        first = false;
        m_segments.push_back(segment);
        m_nextSequence = segment.sequence + 1;
    }
    QList<HlsSegment> left;
    // Trims while the remaining segments alone still cover the window, and keeps at least one.
    // Example: window 600 with 101 segments of 6 s (606 s): 606-6 ≥ 600 drops one, then 600-6 <
    // 600 stops.
    while (m_segments.size() > 1 && seconds() - m_segments.front().seconds >= m_windowSeconds) {
        left.append(m_segments.front());
        m_segments.pop_front();
        // render never tags the first listed segment, so a discontinuity that reaches the front
        // leaves the playlist and is counted here instead.
        if (m_segments.front().discontinuity)
            ++m_discontinuitySequence;
    }
    return left;
}

double HlsWindow::seconds() const
{
    double total = 0;
    for (const HlsSegment &segment : m_segments)
        total += segment.seconds;
    return total;
}

bool HlsWindow::contains(qint64 sequence) const
{
    return !m_segments.empty() && sequence >= m_segments.front().sequence && sequence <= m_segments.back().sequence;
}

QByteArray HlsWindow::render(const QString &segmentPrefix, double backSeconds) const
{
    // Leave out the newest segments while they fit in `backSeconds` (a little slack for
    // durations such as 5.99), keeping the oldest one.
    qsizetype count = static_cast<qsizetype>(m_segments.size());
    double dropped = 0;
    // Example: backSeconds 12 with newest segments of 5.99, 6 and 6 s: 5.99 and 11.99 fit under
    // 12.25, 17.99 does not, so two are left out.
    while (count > 1 && dropped + m_segments[static_cast<std::size_t>(count - 1)].seconds <= backSeconds + 0.25) {
        dropped += m_segments[static_cast<std::size_t>(count - 1)].seconds;
        --count;
    }
    // Starts at 1, so an empty window still gets a target duration of 1; otherwise it is the
    // ceiling of the longest kept segment, e.g. 6.02 gives 7.
    double longest = 1;
    for (qsizetype i = 0; i < count; ++i)
        longest = std::max(longest, m_segments[static_cast<std::size_t>(i)].seconds);
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:"
        + QByteArray::number(static_cast<int>(std::ceil(longest))) + "\n#EXT-X-MEDIA-SEQUENCE:"
        + QByteArray::number(m_segments.empty() ? m_nextSequence : m_segments.front().sequence) + '\n';
    if (m_discontinuitySequence > 0)
        out += "#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(m_discontinuitySequence) + '\n';
    const QByteArray prefix = segmentPrefix.toUtf8();
    for (qsizetype i = 0; i < count; ++i) {
        const HlsSegment &segment = m_segments[static_cast<std::size_t>(i)];
        // The front segment gets no tag, because its discontinuity was already counted into
        // m_discontinuitySequence when it reached the front.
        if (segment.discontinuity && i > 0)
            out += "#EXT-X-DISCONTINUITY\n";
        out += "#EXTINF:" + QByteArray::number(segment.seconds, 'f', 3) + ",\n" + prefix + segment.fileName().toUtf8() + '\n';
    }
    return out;
}

} // namespace halcyra::server
