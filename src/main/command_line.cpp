#include "command_line.h"

#include "startup_hooks.h"

#include "core/logging.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "models/station.h"
#include "providers/audio_provider.h"

namespace halcyra {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--verbose") {
            result.verbose = true;
        } else if (argument == u"--play") {
            if (i + 1 >= arguments.size()) {
                result.error = QStringLiteral("--play needs a stream address");
                return result;
            }
            const QUrl url(arguments.at(++i), QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
                result.error = QStringLiteral("--play needs an http or https address: ") + arguments.at(i);
                return result;
            }
            result.playUrl = url;
        } else {
            // Qt's own options (-platform, -style ...) were taken out by QGuiApplication.
            result.error = QStringLiteral("Unknown argument: ") + argument;
            return result;
        }
    }
    return result;
}

void applyCommandLine(const CommandLine &commandLine)
{
    if (commandLine.verbose)
        enableVerboseLogging();
    if (const auto url = commandLine.playUrl) {
        addStartupHook({.name = QStringLiteral("play from the command line"), .run = [url = *url](Registry &registry) {
            const QString address = url.toString(QUrl::FullyEncoded);
            RadioStation station{.name = url.host(), .url = address, .urlResolved = address};
            startDetached(registry.read(audioPlayerProvider)->play(std::move(station)), QStringLiteral("Could not play: "));
        }});
    }
}

} // namespace halcyra
