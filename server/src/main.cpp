/*
 * Starts the server process. It installs the epoll dispatcher and parses the options. It then
 * either runs the station import command, or runs ServerApp on the event loop until a termination
 * signal quits it. Bad options exit with 2; a failed start or a StorageError exits with 1;
 * otherwise the event loop's code is returned.
 */
#include "app/epoll_event_dispatcher.h"
#include "app/server_app.h"
#include "app/signal_watcher.h"
#include "directory/station_import.h"
#include "storage/sql.h"

#include <QCoreApplication>

#include <cstdio>

using namespace halcyra::server;

int main(int argc, char *argv[])
{
    // Thousands of idle keep-alive connections must not slow the busy ones down.
    auto *dispatcher = new EpollEventDispatcher;
    // The dispatcher has to be set before QCoreApplication is constructed. When it is not usable,
    // Qt's default dispatcher is used instead.
    if (dispatcher->isValid())
        QCoreApplication::setEventDispatcher(dispatcher);
    else
        delete dispatcher;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halcyra-server"));
    const std::optional<ServerOptions> options = parseServerOptions(QCoreApplication::arguments());
    if (!options)
        return 2;
    if (options->command == u"import-stations")
        return runImportStations(options->databaseUrl, options->commandArguments.first());

    SignalWatcher terminationSignals;
    QObject::connect(&terminationSignals, &SignalWatcher::terminationRequested, &app, &QCoreApplication::quit);
    int code = 0;
    try {
        {
            ServerApp server(*options);
            if (!server.start())
                return 1;
            code = QCoreApplication::exec();
            server.stop();
        }
        // What the shutdown handed to deleteLater (closed station sockets) goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::fprintf(stderr, "halcyra-server: stopped\n");
        return code;
    } catch (const StorageError &error) {
        std::fprintf(stderr, "halcyra-server: %s\n", error.what());
        return 1;
    }
}
