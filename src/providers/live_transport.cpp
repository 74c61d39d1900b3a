// Choosing how a live station reaches the player: directly, through the service's HLS
// mirror, or through its relay when the mirror cannot be had.
#include "live_transport.h"

#include "audio_provider.h"
#include "core/logging.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "platform/platform.h"
#include "proxy_api_provider.h"

#include <QPointer>
#include <QRegularExpression>

namespace halcyra {

using namespace std::chrono_literals;

namespace {
// A token this close to its expiry is renewed before it goes into a stream address.
constexpr std::chrono::seconds tokenMargin{60};
} // namespace

bool isHlsUrl(const QString &address)
{
    // A case-blind substring test, so the extension matches anywhere in the address, including in
    // a query string.
    return address.contains(QStringLiteral(".m3u8"), Qt::CaseInsensitive);
}

QString schemeless(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    // remove changes the string in place, hence the copy of the const argument.
    QString rest = address;
    return rest.remove(scheme);
}

bool isSecureAddress(const QString &address)
{
    const qsizetype colon = address.indexOf(u':');
    return colon > 0 && address.left(colon).toLower() == u"https";
}

LiveTransport AudioNotifier::liveTransport() const
{
    // Only an account signed in through OIDC goes through the service's mirror; every other
    // listener plays the station's own address.
    return m_registry.read(storeProvider)->state().isOidcAuthenticated() ? LiveTransport::hls : LiveTransport::direct;
}

QCoro::Task<std::optional<QString>> AudioNotifier::ensureFreshStreamToken()
{
    std::shared_ptr<MarlowenNotifier> account = m_registry.read(storeProvider);
    const MarlowenState &current = account->state();
    // The held token is reused only while it stays valid for at least another 60 s; otherwise a
    // renewal is tried.
    if (current.accessToken && current.tokenExpiry
        && *current.tokenExpiry >= Scheduler::current().now().addSecs(tokenMargin.count())) {
        std::optional<QString> token = current.accessToken;
        co_return token;
    }
    std::shared_ptr<AuthService> auth = m_registry.read(authServiceProvider);
    std::optional<QString> renewed;
    try {
        // A failed renewal is logged, not thrown, so the play goes on with whatever token the
        // account then holds.
        renewed = co_await auth->refreshAccessToken();
    } catch (...) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Stream token renewal failed: ") + errorText(std::current_exception());
    }
    if (renewed)
        co_return renewed;
    // Whatever the account holds now, possibly nothing.
    std::optional<QString> held = account->state().accessToken;
    co_return held;
}

QCoro::Task<QUrl> AudioNotifier::resolveLiveAddress(RadioStation station, PlayToken token)
{
    const QString start = station.playUrl();
    // Direct transport needs no token and no service call: the station's address is parsed
    // strictly and played as it is.
    if (liveTransport() == LiveTransport::direct)
        co_return QUrl(start, QUrl::StrictMode);
    QPointer<AudioNotifier> self(this);
    const std::optional<QString> streamToken = co_await ensureFreshStreamToken();
    // After each await the play may have been replaced or the engine destroyed; an empty QUrl is
    // returned then.
    if (!self || !isCurrent(token))
        co_return QUrl();
    if (streamToken) {
        std::shared_ptr<ProxyApi> api = m_registry.read(proxyApiProvider);
        std::optional<HlsStartReply> mirror;
        std::exception_ptr failure;
        try {
            // A throwing hlsStart is kept as failure only for the log line below; the play then
            // falls back.
            mirror = co_await api->hlsStart(*streamToken, start);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !isCurrent(token))
            co_return QUrl();
        if (mirror) {
            // The mirror session (keep-alive, stall watch, window updates) is created only once
            // the start succeeded and the play is still current.
            startMirrorSession(mirror->stationKey, mirror->playlistUrl);
            QUrl playlist = mirror->playlistUrl;
            co_return playlist;
        }
        qCDebug(lcPlayback).noquote() << redactSecrets(QStringLiteral("HLS start failed for ") + station.name
                                                       + QStringLiteral(", falling back: ") + errorText(failure));
    }
    // Reached with no token at all, or when the mirror could not be started.
    QUrl fallback = hlsFallbackUrl(station, streamToken);
    co_return fallback;
}

QUrl AudioNotifier::hlsFallbackUrl(const RadioStation &station, const std::optional<QString> &token)
{
    const QString start = station.playUrl();
    const bool secure = isSecureAddress(start);
    // On a speaker the address itself is handed over without any relay, so only an https station
    // can play there without the mirror; a plain-http one throws.
    if (outputIsSpeaker()) {
        if (secure)
            return QUrl(start, QUrl::StrictMode);
        throw SonosCastUnavailableException(QStringLiteral("A speaker cannot play a plain-http stream without the service"));
    }
    // Without a token the relay cannot be used, so a plain-http address is then played directly.
    if (secure || !token)
        return QUrl(start, QUrl::StrictMode);
    // Only a plain-http station with a token goes through the relay; its source is kept and the
    // relay reconnect armed before the relay address is returned.
    m_relaySource = start;
    armRelayReconnect();
    return m_registry.read(proxyApiProvider)->relayUrl(*token, start);
}

void AudioNotifier::startMirrorSession(const QString &stationKey, const QUrl &playlist)
{
    Registry &registry = m_registry;
    // The API and token sources read the registry on every call, so keep-alives use the current
    // token; watchWanted limits stall checks to times when the engine plays.
    m_mirror = std::make_unique<MirrorSession>(
        stationKey, playlist, [&registry] { return registry.read(proxyApiProvider); },
        [&registry] { return registry.read(storeProvider)->state().accessToken; }, plainHttp(),
        MirrorSession::Hooks{
            .watchWanted = [this] { return !m_disposed && state().status == PlayStatus::playing; },
            .onStall = [this](bool gone) { onHlsStall(gone); },
            .onPlaylist = [this](const HlsMediaPlaylist &playlist) { onMirrorPlaylist(playlist); },
        });
}

std::shared_ptr<HttpClient> AudioNotifier::plainHttp() const
{
    // The platform outlives the engine; playlists and stations need none of the account's
    // headers (the playlist address is a capability of its own).
    return std::shared_ptr<HttpClient>(&m_registry.platform().http(), [](HttpClient *) { });
}

std::optional<QString> AudioNotifier::mirrorStationKey() const
{
    return m_mirror ? std::optional(m_mirror->stationKey()) : std::nullopt;
}

void AudioNotifier::onHlsStall(bool gone)
{
    const QString name = state().station ? state().station->name : QString();
    qCDebug(lcPlayback).noquote() << (gone ? QStringLiteral("HLS playlist gone; recovering ")
                                           : QStringLiteral("HLS playlist stalled; recovering "))
                                         + name;
    // Run from the event loop, not from inside the watch: giving up destroys the mirror
    // session, and with it the watch that is calling.
    QMetaObject::invokeMethod(this, [this, token = currentPlay()] {
        // The play token is taken when the stall is reported; if another play has begun before the
        // queued call runs, no recovery starts.
        if (isCurrent(token))
            recoverLiveRadio();
    }, Qt::QueuedConnection);
}

} // namespace halcyra
