#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quor {

// One entry of a ConnectionManager protocol list: "http-get:*:audio/mpeg:*".
struct ProtocolInfo {
    QString protocol;
    QString network;
    QString contentFormat;
    QString additionalInfo;

    QString toString() const;
    friend bool operator==(const ProtocolInfo &, const ProtocolInfo &) = default;
};

// The entries of a comma-separated protocol list; malformed entries are left out.
QList<ProtocolInfo> parseProtocolInfoList(const QString &list);

// The content types a station's codec arrives as ("MP3", "AAC", "AAC+", "OGG", "FLAC").
// An unknown or empty codec counts as MP3, by far the most common one.
QStringList contentTypesForCodec(const QString &codec);

enum class LiveCastKind { mirror, relay };

// What the service offers for one live station.
struct LiveSources {
    std::optional<QUrl> mirrorPlaylist; // HLS mirror; rewind works
    std::optional<QUrl> relay;          // progressive stream in the station's codec
    QString codec;
};

struct LiveCastChoice {
    LiveCastKind kind = LiveCastKind::relay;
    QUrl url;
    QString protocolInfo; // for the DIDL-Lite res element
    bool rewindAvailable = false;
    friend bool operator==(const LiveCastChoice &, const LiveCastChoice &) = default;
};

// The mirror when the sink lists an HLS playlist type, else the relay when it lists the
// station's codec; none when the renderer can play neither.
std::optional<LiveCastChoice> chooseLiveCast(const QList<ProtocolInfo> &sink, const LiveSources &sources);

// The protocolInfo of a res element for a file of that content type (an episode, a
// recording), taken from the sink entry that accepts it; none when the sink takes no such file.
std::optional<QString> fileProtocolInfo(const QList<ProtocolInfo> &sink, const QString &contentType);

} // namespace quor
