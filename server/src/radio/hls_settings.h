#pragma once

#include <QString>

namespace halcyra::server {

// The HLS mirrors' settings (command line; tests make them short).
struct HlsSettings {
    QString root;                    // <data dir>/hls: one folder per mirror, emptied at start
    int segmentSeconds = 6;
    int windowSeconds = 600;         // how far back a listener can rewind
    int idleSeconds = 180;           // a mirror without keep-alive this long is stopped
    int maxMirrors = 64;
    int maxMirrorsPerUser = 4;       // mirrors one account keeps alive at once
    int startTimeoutMs = 35000;      // the first segment must exist by then (clients wait 40 s)
    int maxRestartDelayMs = 30000;   // back-off ceiling for a mirror whose ffmpeg or station fails
    int keepRetiredSeconds = 60;     // segments stay fetchable this long after leaving the window
    double readRate = 1.5;           // a station is read at most this much faster than it plays
    QString ffmpeg = QStringLiteral("ffmpeg");
};

} // namespace halcyra::server
