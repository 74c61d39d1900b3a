#pragma once

#include <QString>
#include <QUrl>

namespace quor {

// What a renderer is told about the address it is given.
struct RendererItem {
    QString title;
    QString station;      // the station, or the show of an episode
    QUrl artworkUrl;      // written only when it is an http(s) address
    QUrl url;
    QString protocolInfo; // "http-get:*:audio/mpeg:*"
    bool isBroadcast = true; // live radio; false for episodes and recordings
};

// The DIDL-Lite document for SetAVTransportURI's CurrentURIMetaData: one item with title,
// station, artwork and a res element. Text goes through the XML writer (escaped) after
// characters that XML cannot carry are removed.
QString rendererDidl(const RendererItem &item);

} // namespace quor
