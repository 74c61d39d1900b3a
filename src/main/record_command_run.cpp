// The headless recording: one recorder on the event loop, ended by a signal, the duration
// or the station.
#include "record_command.h"

#include "core/logging.h"
#include "core/scheduler.h"
#include "core/start_detached.h"
#include "platform/network_http_client.h"
#include "services/stream_recorder_service.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace halcyra {

namespace {

// SIGINT and SIGTERM reach the event loop through a socket pair: a handler may only write.
int recordStopSocket[2] = {-1, -1};

// Runs inside the signal handler, so it only puts one byte on the write end; the notifier on the
// read end turns that byte into a call on the event loop. The write's result is ignored because
// nothing useful can be done about a failure here.
void onRecordStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(recordStopSocket[1], &byte, 1);
}

// Adds the newline and flushes at once, so a script reading the output sees each finished file's
// path as soon as the file is closed, not when the buffer fills.
void printRecordLine(FILE *to, const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), to);
    std::fflush(to);
}

class HeadlessRecording : public QObject {
public:
    explicit HeadlessRecording(const RecordCommand &command)
        : m_command(command)
    {
        // The callbacks tie the recorder to the process output: each completed file's path goes to
        // stdout, and a recorder that stops on its own ends the run with exit code 1 and its
        // notice on stderr. The file-started and bytes-written events are not used.
        StreamRecorderCallbacks callbacks{
            .onRecordingComplete = [](const RecordedFile &file) { printRecordLine(stdout, file.path); },
            .onFileStarted = {},
            .onBytesWritten = {},
            .onStoppedByItself = [this](const QString &notice) { finish(1, notice); },
        };
        // The address is all there is: its host names the files, the stream's type chooses
        // their extension.
        m_recorder = std::make_unique<StreamRecorderService>(
            std::make_shared<NetworkHttpClient>(),
            StreamRecorderSettings{.stationName = command.url.host(), .stationUuid = {}, .codec = {}, .bitrate = 0,
                                   .outputDir = command.outputDir},
            std::move(callbacks));
    }

    void begin()
    {
        // With a duration, a one-shot timer ends the run with code 0; without one, only a signal
        // or the recorder itself ends it.
        if (m_command.duration)
            m_deadline = Scheduler::current().singleShot(*m_command.duration, [this] { finish(0, {}); });
        // The start is not awaited; startDetached gets the prefix for reporting a failure.
        startDetached(m_recorder->start(m_command.url), QStringLiteral("Recording failed: "));
    }

    // Closes and prints the last file, then ends the loop once the connection has let go.
    void finish(int exitCode, const QString &message)
    {
        // A signal after the deadline, or the recorder stopping while a stop is under way, would
        // otherwise stop twice and print the message twice.
        if (m_finishing)
            return;
        m_finishing = true;
        m_deadline.cancel();
        startDetached(m_recorder->stop(), QStringLiteral("Stopping failed: "));
        // The notice is prefixed with the program's own file name, as command-line tools do on
        // stderr.
        if (!message.isEmpty())
            printRecordLine(stderr, QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(": ") + message);
        // Queued, so exec returns on a later turn of the loop rather than from inside the callback
        // that called finish.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); },
                                  Qt::QueuedConnection);
    }

private:
    // A copy, so the caller's command need not outlive the recording.
    RecordCommand m_command;
    std::unique_ptr<StreamRecorderService> m_recorder;
    TimerHandle m_deadline;
    // Set by the first finish; every later call returns at once.
    bool m_finishing = false;
};

} // namespace

int runRecordCommand(const RecordCommand &command)
{
    if (command.verbose)
        enableVerboseLogging();
    // Made before the handlers are installed, so a signal never finds the pair unopened;
    // close-on-exec keeps both ends out of child processes. On failure the run ends with 1 before
    // anything is recorded.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, recordStopSocket) != 0) {
        printRecordLine(stderr, QStringLiteral("Cannot watch for signals"));
        return 1;
    }
    HeadlessRecording recording(command);
    QSocketNotifier stopSignals(recordStopSocket[0], QSocketNotifier::Read);
    // Reading the byte empties the socket so the notifier does not fire again for the same signal;
    // a second signal only reaches the guard in finish. The recording object is the context, so
    // the connection ends with it.
    QObject::connect(&stopSignals, &QSocketNotifier::activated, &recording, [&recording] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(recordStopSocket[0], &byte, 1);
        recording.finish(0, {});
    });
    struct sigaction action {};
    action.sa_handler = onRecordStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    recording.begin();
    // Returns the code that finish passed to QCoreApplication::exit.
    const int exitCode = QCoreApplication::exec();

    // Default handlers come back before the sockets are closed, so a late signal never writes to a
    // closed descriptor.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    ::close(recordStopSocket[0]);
    ::close(recordStopSocket[1]);
    return exitCode;
}

} // namespace halcyra
