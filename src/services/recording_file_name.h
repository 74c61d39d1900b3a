#pragma once

#include <QString>

namespace halcyra {

// Names of recorded files: station_title_millis.ext, lower case, safe on every file system.
namespace RecordingFileName {

// Keeps ASCII letters, digits, '_' and '-' and whitespace, turns each run of whitespace
// into one '_', and lowers the case; everything else (letters outside ASCII too) goes.
QString sanitize(const QString &text);

// From the station's codec text alone: aac, ogg, flac, wma, else mp3.
QString fileExtension(const QString &codec);

// sanitize(station) + "_" + sanitize(title) + "_" + epochMs + "." + fileExtension(codec).
// Each text part is cut to a length that keeps the whole name within the 255 bytes file
// systems allow: a stream may announce a title of thousands of characters.
QString fileName(const QString &stationName, const QString &title, qint64 epochMs, const QString &codec);

// The same name with "-n" before the extension, for a name already taken in the folder.
QString withSuffix(const QString &fileName, int n);

} // namespace RecordingFileName

} // namespace halcyra
