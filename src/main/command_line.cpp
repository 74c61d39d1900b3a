/*
 * Turns the program's arguments into a CommandLine and acts on it. parse walks the arguments once
 * and stops at the first one it cannot use, leaving a message in error. information is a separate
 * scan, so help and version still answer when the rest of the line would fail. applyCommandLine
 * turns the result into verbose logging and a start-up hook that plays the address through the
 * registry's audio player.
 */
#include "command_line.h"

#include "record_command.h"
#include "startup_hooks.h"

#include "core/logging.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "models/station.h"
#include "providers/audio_provider.h"
#include "services/playlist_reader.h"

#include <QFileInfo>

namespace halcyra {

namespace {
bool isHelp(const QString &argument)
{
    return argument == u"--help" || argument == u"-h";
}

// A file handed over by a file manager or launcher: a path, or a file:// address.
std::optional<QString> localFilePath(const QString &argument)
{
    const QUrl url(argument);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().isEmpty() || QFileInfo(argument).isAbsolute())
        return argument;
    return std::nullopt;
}
} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--verbose") {
            result.verbose = true;
        } else if (isHelp(argument) || argument == u"--version") {
            // Answered by information() before anything else starts.
        } else if (argument == u"--play") {
            // When --play is the last argument there is no address after it to read.
            if (i + 1 >= arguments.size()) {
                result.error = QStringLiteral("--play needs a stream address");
                return result;
            }
            const QUrl url(arguments.at(++i), QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
                result.error = QStringLiteral("--play needs an http or https address: ") + arguments.at(i);
                return result;
            }
            // A later --play or playlist overwrites this, so only the last address given is
            // played.
            result.playUrl = url;
        } else if (argument.startsWith(u'-')) {
            // Qt's own options (-platform, -style ...) were taken out by QGuiApplication.
            result.error = QStringLiteral("Unknown option: ") + argument;
            return result;
        } else if (const auto path = localFilePath(argument)) {
            // A playlist plays its first station that has a web address.
            const PlaylistReading playlist = PlaylistReader::readFile(*path);
            const QList<PlaylistEntry> stations = playlist.added();
            // An unreadable file reports the reader's own error, while a readable file without
            // stations reports the reader's summary in parentheses.
            if (stations.isEmpty()) {
                result.error = *path + QStringLiteral(": ")
                        + (playlist.error.isEmpty() ? QStringLiteral("no station to play (") + playlist.summary() + u')'
                                                    : playlist.error);
                return result;
            }
            result.playUrl = stations.constFirst().address;
        } else {
            result.error = QStringLiteral("Unexpected argument: ") + argument;
            return result;
        }
    }
    return result;
}

std::optional<QString> CommandLine::information(const QStringList &arguments, const QString &version)
{
    bool versionWanted = false;
    // Help wins over version wherever each appears: help returns at once, while version is only
    // answered after the full scan.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--play")
            ++i; // its address is never an option
        else if (isHelp(argument))
            return helpText(arguments.constFirst());
        else if (argument == u"--version")
            versionWanted = true;
    }
    if (versionWanted)
        return versionText(version);
    return std::nullopt;
}

QString CommandLine::usage(const QString &program)
{
    // Only the file name of the program path is shown, so "/usr/bin/halcyra" gives "Usage: halcyra
    // [OPTION]...".
    return QStringLiteral("Usage: ") + QFileInfo(program).fileName() + QStringLiteral(" [OPTION]...");
}

QString CommandLine::helpText(const QString &program)
{
    // The record options come from RecordCommand, so they are described next to the code that
    // parses them.
    return usage(program)
            + QStringLiteral("\nListen to internet radio.\n\n"
                             "  --play URL    play the stream at URL (http or https); when the program is\n"
                             "                already running, that window plays it\n"
                             "  FILE          play the first station of an M3U or PLS playlist\n"
                             ) + RecordCommand::helpLines() + QStringLiteral(
                             "  --verbose     write detailed log lines to the terminal\n"
                             "  -h, --help    show this help and exit\n"
                             "  --version     show the version and exit\n\n"
                             "Qt's own options (-platform NAME, -style NAME ...) are accepted too.\n"
                             "Starting the program again brings its window to the front.\n");
}

QString CommandLine::versionText(const QString &version)
{
    return QStringLiteral("Halcyra Radio ") + version + u'\n';
}

QString CommandLine::errorText(const QString &program) const
{
    const QString name = QFileInfo(program).fileName();
    // With program "/opt/app/halcyra" and error "Unknown option: -x" this yields "halcyra: Unknown
    // option: -x" followed by "Try 'halcyra --help' for more information.".
    return name + QStringLiteral(": ") + error + QStringLiteral("\nTry '") + name
            + QStringLiteral(" --help' for more information.\n");
}

void playAddress(Registry &registry, const QUrl &url)
{
    // An address from outside has no station record. The fully encoded address serves as both its
    // address and its resolved address, and the host becomes its name.
    const QString address = url.toString(QUrl::FullyEncoded);
    RadioStation station{.name = url.host(), .url = address, .urlResolved = address};
    startDetached(registry.read(audioPlayerProvider)->play(std::move(station)), QStringLiteral("Could not play: "));
}

void applyCommandLine(const CommandLine &commandLine)
{
    // Verbose logging starts immediately, while playing has to wait for the start-up hooks because
    // it needs the registry.
    if (commandLine.verbose)
        enableVerboseLogging();
    if (const auto url = commandLine.playUrl) {
        // The URL is copied into the hook, since the hook runs after this CommandLine may already
        // be gone.
        addStartupHook({.name = QStringLiteral("play from the command line"),
                        .run = [url = *url](Registry &registry) { playAddress(registry, url); }});
    }
}

} // namespace halcyra
