/*
 * Turns a playback failure into the notice text shown to the listener. kindOf rethrows the stored
 * exception to sort it into a failure kind, and playbackErrorMessage picks the sentence for that
 * kind around the station's quoted name.
 */
#include "playback_notices.h"

#include "core/errors.h"
#include "live_transport.h"

namespace halcyra {

namespace {
QString quoted(const QString &name)
{
    return QStringLiteral("\"") + name + QStringLiteral("\"");
}

QString subject(const QString &stationName)
{
    // An empty name reads as "this stream", so these notices never show empty quotes;
    // liveRecoveryExhaustedMessage quotes the name directly and has no such fallback.
    return stationName.isEmpty() ? QStringLiteral("this stream") : quoted(stationName);
}

enum class FailureKind { timeLimit, connection, speakerRefused, other };

FailureKind kindOf(const std::exception_ptr &error)
{
    // A null pointer skips the rethrow and falls through to other. The first handler that matches
    // wins, and any exception type not listed here is swallowed and also counts as other.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutError &) {
        return FailureKind::timeLimit;
    } catch (const SocketError &) {
        return FailureKind::connection;
    } catch (const SonosCastUnavailableException &) {
        return FailureKind::speakerRefused;
    } catch (...) {
    }
    return FailureKind::other;
}
} // namespace

QString playbackErrorMessage(const std::exception_ptr &error, const QString &stationName)
{
    const QString who = subject(stationName);
    switch (kindOf(error)) {
    case FailureKind::timeLimit:
        return who + QStringLiteral(" took too long to respond \u2014 it may be offline.");
    case FailureKind::connection:
        return QStringLiteral("Couldn't reach ") + who + QStringLiteral(" \u2014 the address may be wrong or the station offline.");
    case FailureKind::speakerRefused:
        return QStringLiteral("Can't cast ") + who + QStringLiteral(" to the speaker right now \u2014 try again, or play it on this device.");
    case FailureKind::other:
        break;
    }
    return QStringLiteral("Couldn't play ") + who + QStringLiteral(" \u2014 the stream may be offline or unsupported.");
}

QString liveRecoveryExhaustedMessage(const QString &stationName)
{
    return QStringLiteral("Playback of ") + quoted(stationName) + QStringLiteral(" stopped \u2014 the stream may be down.");
}

QString audioOutputErrorMessage()
{
    return QStringLiteral("No sound: the audio output could not be opened \u2014 check that the sound system is running, "
                          "or choose another output with HALCYRA_AUDIO_OUTPUT (for example pulse, pipewire or alsa).");
}

} // namespace halcyra
