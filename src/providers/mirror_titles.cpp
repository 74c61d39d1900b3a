// Track titles while a station plays through the service's mirror or on a speaker: the
// mirror's segments carry no ICY titles and a speaker tells none, so the engine reads them
// from the station's own stream meanwhile.
#include "audio_provider.h"

#include "platform/platform.h"

namespace halcyra {

void AudioNotifier::startMirrorTitles(const QString &stationAddress, quint64 generation)
{
    stopMirrorTitles();
    if (!m_titleReader) {
        std::shared_ptr<HttpClient> plainHttp(&m_registry.platform().http(), [](HttpClient *) { });
        m_titleReader = std::make_unique<IcyMetadataReader>(std::move(plainHttp));
    }
    m_titleChannel = m_titleReader->titleStream(QUrl(stationAddress, QUrl::StrictMode));
    connect(m_titleChannel.get(), &IcyTitleChannel::titleReceived, this, [this, generation](const QString &title) {
        // Not the local player's event: it counts on a speaker too. An empty title (between
        // tracks) keeps the one shown.
        if (isCurrent(generation) && !m_disposed && !title.trimmed().isEmpty() && state().isLiveRadio())
            publish(state().copyWith({.streamTitle = title}));
    });
    connect(m_titleChannel.get(), &IcyTitleChannel::closed, this, [this, stationAddress, generation] {
        // The station's connection ended while its mirror or the speaker still plays: read again a little later.
        if (!isCurrent(generation) || !stationTitlesWanted() || m_disposed)
            return;
        m_titleRetry = Scheduler::current().singleShot(mirrorTitleRetry, [this, stationAddress, generation] {
            if (isCurrent(generation) && stationTitlesWanted() && !m_disposed)
                startMirrorTitles(stationAddress, generation);
        });
    });
}

void AudioNotifier::stopMirrorTitles()
{
    m_titleRetry.cancel();
    if (auto channel = std::exchange(m_titleChannel, nullptr))
        disconnect(channel.get(), nullptr, this, nullptr);
    if (m_titleReader)
        m_titleReader->close();
}

} // namespace halcyra
