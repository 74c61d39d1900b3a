#pragma once

#include <QString>
#include <QStringList>

namespace halcyra {

struct PlayerState;
struct RadioStation;

// "MP3 · 128 kbps", "AAC", "64 kbps", or empty when neither is known.
QString codecBitrateLine(const QString &codec, int bitrate);
// The tags shown as chips: the first eight.
constexpr int maxTagChips = 8;
QStringList tagChips(const RadioStation &station);

// Everything the live now-playing screen shows of the station and the transport row.
struct NowPlayingView {
    bool hasStation = false;
    QString name;
    QString streamTitle;
    QString country;
    QString codecLine;
    QStringList tags;
    QString faviconUrl;
    bool playing = false;
    bool loading = false;
    bool canSkip = false;
    // The ±30 s buttons are shown while the stream can be rewound, and work only once
    // there is a window to move in.
    bool rewindable = false;
    bool rewindableNow = false;
    // Why rewinding is missing on this output, when it is; empty otherwise.
    QString rewindNotice;
    // Which of the lines under the name are shown: each only when it has something to say.
    bool showsStreamTitle = false;
    bool showsCountry = false;
    bool showsCodecLine = false;
    bool showsRewindNotice = false;
    bool showsTags = false;
    bool operator==(const NowPlayingView &) const = default;
};
NowPlayingView nowPlayingView(const PlayerState &state, bool canSkip);

// The chips are centred as a block: both sides get half of what the widest row, wrapped as a
// flow of this width wraps it, leaves free (whole pixels, so the rows wrap the same inside).
double chipRowsInset(double width, const QList<double> &chipWidths, double spacing);

// The star: shown only to a signed-in listener, filled for one of the user's stations.
struct StarView {
    bool visible = false;
    bool filled = false;
    bool operator==(const StarView &) const = default;
};
StarView starView(bool signedIn, bool stationIsUsers);

} // namespace halcyra
