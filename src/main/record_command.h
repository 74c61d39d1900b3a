#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace halcyra {

// Recording without the window, for a cron job or a systemd timer:
//   --record URL [--out DIR] [--duration SECONDS] [--verbose]
// One file per track into DIR (default: the recordings folder), each finished file's path
// printed on its own line. Ends at SIGINT or SIGTERM, or after the duration, with the last
// file closed and printed; exits with 1 and a message when the station cannot be read or a
// file cannot be written, with 2 when the arguments are not understood.
struct RecordCommand {
    QUrl url;
    QString outputDir;
    std::optional<std::chrono::seconds> duration;
    bool verbose = false;
    QString error; // non-empty when the arguments were not understood

    static bool isWanted(const QStringList &arguments);
    static RecordCommand parse(const QStringList &arguments, const QString &defaultOutputDir);
    static QString helpLines();
    bool operator==(const RecordCommand &) const = default;
};

// Runs the recording on the running QCoreApplication's event loop; gives the exit code.
int runRecordCommand(const RecordCommand &command);

} // namespace halcyra
