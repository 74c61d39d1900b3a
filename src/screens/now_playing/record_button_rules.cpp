/*
 * Pure functions behind the record button: whether the active recording belongs to this station,
 * the elapsed label and box height that follow from it, and what a tap means.
 */
#include "record_button_rules.h"

namespace halcyra::RecordButtonRules {

bool recordsStation(const ActiveRecordingState &state, const QString &stationuuid)
{
    return state.status == RecordingStatus::recording && state.stationUuid == stationuuid;
}

QString elapsedText(std::chrono::seconds elapsed)
{
    // A start time in the future gives a negative count, which is clamped to 00:00. For example,
    // 425 s gives 7 and 5, so "07:05".
    const qint64 total = std::max<qint64>(0, elapsed.count());
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
}

View view(const ActiveRecordingState &state, const QString &stationuuid, const QDateTime &now)
{
    View result;
    result.recordingThisStation = recordsStation(state, stationuuid);
    result.tooltip = result.recordingThisStation ? QStringLiteral("Stop recording") : QStringLiteral("Record");
    // Without a start time there is no label and the box keeps its default height of 38; with one
    // it grows to 54 to fit the label.
    if (result.recordingThisStation && state.startedAt) {
        result.elapsedText = elapsedText(std::chrono::seconds(state.startedAt->secsTo(now)));
        result.boxHeight = 54;
    }
    return result;
}

Tap tap(bool recordingThisStation, bool signedIn)
{
    // Stopping needs no sign-in; only starting does.
    if (recordingThisStation)
        return Tap::stopRecording;
    return signedIn ? Tap::startRecording : Tap::askToSignIn;
}

QString signInNotice()
{
    return QStringLiteral("Please log in to record");
}

} // namespace halcyra::RecordButtonRules
