/*
 * Starts a mirror play's keep-alive and stall watch when the session is built and stops both when
 * it is destroyed, so the session's lifetime bounds every timer the play runs.
 */
#include "mirror_session.h"

namespace halcyra {

MirrorSession::MirrorSession(QString stationKey, QUrl playlist, HlsKeepalive::ApiSource api, HlsKeepalive::TokenSource token,
                             std::shared_ptr<HttpClient> plainHttp, Hooks hooks)
    : m_stationKey(std::move(stationKey))
    , m_playlist(std::move(playlist))
    , m_keepalive(std::move(api), std::move(token))
    , m_stallWatch(std::move(plainHttp),
                   HlsStallWatch::Hooks{
                       .shouldCheck = std::move(hooks.watchWanted),
                       .onStall = std::move(hooks.onStall),
                       .onPlaylist = std::move(hooks.onPlaylist),
                   })
{
    // Started in the body, after every member (the window and titles too) exists: the keep-alive
    // from the station key, the stall watch from the playlist address.
    m_keepalive.start(m_stationKey);
    m_stallWatch.start(m_playlist);
}

MirrorSession::~MirrorSession()
{
    // Members stop by themselves; spelled out because this is what "the mirror stops" means.
    m_keepalive.stop();
    m_stallWatch.stop();
}

} // namespace halcyra
