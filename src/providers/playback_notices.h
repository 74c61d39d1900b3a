#pragma once

#include <QString>

#include <exception>

namespace halcyra {

// The one-shot notice for a station that could not be played, chosen by the kind of failure.
QString playbackErrorMessage(const std::exception_ptr &error, const QString &stationName);
// The notice when a live stream kept dropping and the engine gave up bringing it back.
QString liveRecoveryExhaustedMessage(const QString &stationName);
// The notice when this computer's audio output cannot be opened: no station is at fault.
QString audioOutputErrorMessage();

} // namespace halcyra
