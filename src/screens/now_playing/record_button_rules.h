#pragma once

#include "providers/recording_provider.h"

#include <QString>

#include <chrono>

namespace halcyra {

// What the now-playing screen's record button shows and does, from the active recording,
// the station on the screen and whether somebody is signed in.
namespace RecordButtonRules {

enum class Tap { stopRecording, startRecording, askToSignIn };

struct View {
    bool recordingThisStation = false;
    QString elapsedText; // empty: no label
    int boxHeight = 38;
    QString tooltip;
    bool operator==(const View &) const = default;
};

bool recordsStation(const ActiveRecordingState &state, const QString &stationuuid);
// Whole minutes (not wrapped into hours), ":", seconds; both at least two digits: 07:05, 125:40.
QString elapsedText(std::chrono::seconds elapsed);
View view(const ActiveRecordingState &state, const QString &stationuuid, const QDateTime &now);
Tap tap(bool recordingThisStation, bool signedIn);
QString signInNotice();

} // namespace RecordButtonRules

} // namespace halcyra
