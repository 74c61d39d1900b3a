// The live window on a speaker: the speaker follows the service's mirror from a chosen
// distance behind live, and the window's length is read from the mirror's playlist.
#include "sonos_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/start_detached.h"
#include "platform/platform.h"

#include <QPointer>

#include <cmath>

namespace halcyra {

double playlistWindowSec(const QString &playlist)
{
    static const QString tag = QStringLiteral("#EXTINF:");
    double total = 0;
    for (QStringView line : QStringView(playlist).split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(tag))
            continue;
        QStringView rest = line.mid(tag.size());
        if (const qsizetype comma = rest.indexOf(u','); comma >= 0)
            rest = rest.left(comma);
        bool ok = false;
        const double seconds = rest.trimmed().toDouble(&ok);
        // Unreadable, negative or endless durations add nothing rather than spoil the sum.
        if (ok && std::isfinite(seconds) && seconds > 0)
            total += seconds;
    }
    return total;
}

QCoro::Task<> AudioNotifier::sonosDvrSeek(int backSec)
{
    if (m_disposed || !speaker() || !m_hlsKeepalive.stationKey())
        co_return;
    const int clamped = std::clamp(backSec, sonosMinimumBehindSec, std::max(state().sonosDvrWindowSec, sonosMinimumBehindSec));
    QPointer<AudioNotifier> self(this);
    try {
        co_await sonosCastAt(clamped);
    } catch (...) {
        // The speaker plays on where it was; the listener can simply try again.
        qCDebug(lcPlayback).noquote() << QStringLiteral("sonos dvr seek failed: ") + errorText(std::current_exception());
        co_return;
    }
    if (self && !m_disposed)
        publish(state().copyWith({.sonosDvrBackSec = clamped}));
}

void AudioNotifier::startSonosWindowPoll()
{
    stopSonosWindowPoll();
    m_sonosWindowPoll = Scheduler::current().periodic(sonosWindowPollInterval, [this] { onSonosWindowTick(); });
}

void AudioNotifier::stopSonosWindowPoll()
{
    m_sonosWindowPoll.cancel();
}

void AudioNotifier::onSonosWindowTick()
{
    // One look at a time: a slow service does not pile up requests.
    if (m_disposed || !state().sonosDvrActive || !m_hlsPlaylistUrl || m_sonosWindowReading)
        return;
    startDetached(readSonosWindow(*m_hlsPlaylistUrl, m_generation), QStringLiteral("Speaker window read failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::readSonosWindow(QUrl playlist, quint64 generation)
{
    QPointer<AudioNotifier> self(this);
    // The platform outlives the engine; the playlist needs none of the account's headers.
    std::shared_ptr<HttpClient> http(&m_registry.platform().http(), [](HttpClient *) { });
    m_sonosWindowReading = true;
    HttpResponse reply;
    try {
        HttpRequest request{.method = "GET", .url = playlist, .headers = {}, .body = {}, .timeout = sonosWindowPollInterval};
        reply = co_await http->send(std::move(request));
    } catch (...) {
        // The next tick looks again.
    }
    if (!self)
        co_return;
    m_sonosWindowReading = false;
    if (reply.statusCode != 200 || m_disposed || !isCurrent(generation))
        co_return;
    const double window = playlistWindowSec(reply.text());
    if (window > 0)
        publish(state().copyWith({.sonosDvrWindowSec = int(std::lround(window))}));
}

} // namespace halcyra
