#pragma once

#include "services/hls_playlist.h"

#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace halcyra {

// The rewindable window of a live HLS playlist played here, kept on one time line (seconds
// from the start of the first segment seen), and where the player is in it. The player
// counts its position from the start of the first segment it opened (its origin), so a
// place in the window and a player position convert through that segment's start.
class LiveWindow {
public:
    void reset();
    // Learns the segments of a fresh copy of the playlist. A copy that shares no segment with
    // what was known (the mirror started over) begins a new time line.
    void update(const HlsMediaPlaylist &playlist);
    // The first segment the player opened after its latest open; forgotten by clearOrigin.
    void setPlayerOrigin(const QUrl &segment);
    void clearOrigin();

    bool hasWindow() const { return m_windowFirst >= 0; }
    // Segments remembered: the window's, and none older.
    qsizetype segmentsKept() const { return m_known.size(); }
    bool hasOrigin() const { return m_originStartSec.has_value(); }
    // The player's origin is the window's newest segment: nothing lies ahead of it but what
    // the mirror has yet to write.
    bool originIsNewest() const;
    std::chrono::milliseconds length() const;
    // Where the window's newest segment ends on the time line.
    std::optional<double> liveEdgeSec() const { return hasWindow() ? std::optional(windowEndSec()) : std::nullopt; }
    // The place on the time line of a player position; none while the origin is not known.
    std::optional<double> timeLineAt(std::chrono::milliseconds playerPosition) const
    {
        return m_originStartSec ? std::optional(*m_originStartSec + double(playerPosition.count()) / 1000.0) : std::nullopt;
    }
    // The place in the window (0 = its oldest end) of a player position; none while the
    // player's origin is not known.
    std::optional<std::chrono::milliseconds> windowPosition(std::chrono::milliseconds playerPosition) const;

    // How to reach a place in the window: seek the player (the place lies at or after its
    // origin), or open the playlist again from an older segment (liveStartIndex counts
    // segments from the newest end, as FFmpeg's HLS reader does) and seek within it.
    struct Target {
        std::optional<std::chrono::milliseconds> playerPosition;
        int liveStartIndex = 0;
        double timeLineSec = 0;   // the place on the time line, for the seek after the open
        bool operator==(const Target &) const = default;
    };
    // heldFrom: the oldest player position it still holds, when that is later than its
    // origin (its cache keeps only so much behind the place it plays).
    std::optional<Target> targetFor(std::chrono::milliseconds windowPosition,
                                    std::optional<std::chrono::milliseconds> heldFrom = std::nullopt) const;
    // After an open from an older segment: the player position of a place on the time line.
    std::optional<std::chrono::milliseconds> playerPositionAt(double timeLineSec) const;

private:
    struct Known {
        qint64 sequence = 0;
        double startSec = 0;
        double durationSec = 0;
        QUrl address;
    };
    const Known *find(qint64 sequence) const;
    void resolveOrigin();
    double windowStartSec() const;
    double windowEndSec() const;

    QList<Known> m_known;    // consecutive sequence numbers, oldest first
    qint64 m_windowFirst = -1;
    qint64 m_windowLast = -1;
    std::optional<QUrl> m_origin;
    std::optional<double> m_originStartSec;
};

} // namespace halcyra
