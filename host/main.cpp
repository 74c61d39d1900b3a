// Halcyra Radio desktop host: sets up the platform services and runs the app in its window.

#include "host_plugins.h"
#include "plugins/desktop_services.h"
#include "plugins/mpris/mpris_properties.h"
#include "plugins/mpris/single_instance.h"

#include "main/command_line.h"
#include "main/entry.h"
#include "main/record_command.h"
#include "platform/network_http_client.h"
#include "platform/platform.h"
#include "theme/neu_style.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    // Before the window system: help and version must work in a terminal without a display.
    if (const auto information = halcyra::CommandLine::information(rawArguments, QStringLiteral(HALCYRA_VERSION))) {
        std::fputs(qPrintable(*information), stdout);
        return 0;
    }

    QGuiApplication::setApplicationName(QStringLiteral("Halcyra Radio"));
    QGuiApplication::setOrganizationName(QStringLiteral("Halcyra"));
    QGuiApplication::setApplicationVersion(QStringLiteral(HALCYRA_VERSION));
    // Recording from a terminal or a timer: no window, no service, no sign-in.
    if (halcyra::RecordCommand::isWanted(rawArguments)) {
        QCoreApplication application(argc, argv);
        const auto command = halcyra::RecordCommand::parse(
            rawArguments, halcyra::host::StandardDirectories().dataDir() + QStringLiteral("/recordings"));
        if (!command.error.isEmpty()) {
            halcyra::CommandLine arguments{.verbose = false, .playUrl = std::nullopt, .error = command.error};
            std::fputs(qPrintable(arguments.errorText(rawArguments.constFirst())), stderr);
            return 2;
        }
        return halcyra::runRecordCommand(command);
    }
    QGuiApplication application(argc, argv);
    // Ties the window to its launcher entry: the Wayland app id, and the icon and name that
    // docks and task switchers show.
    QGuiApplication::setDesktopFileName(halcyra::host::mpris::desktopEntry());
    // Closing the last window ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    const auto commandLine = halcyra::CommandLine::parse(QGuiApplication::arguments());
    if (!commandLine.error.isEmpty()) {
        std::fputs(qPrintable(commandLine.errorText(rawArguments.constFirst())), stderr);
        return 2;
    }
    halcyra::applyCommandLine(commandLine);
    // One window per desktop session: a second start brings the first to the front.
    if (halcyra::host::handOverToRunningInstance(commandLine.playUrl))
        return 0;

    // The flat look (fills, outlines, hard shadows) needs no shaders: the software scene graph
    // starts in half the time and holds half the memory of OpenGL through Mesa, and scrolls
    // long lists with fewer late frames. QT_QUICK_BACKEND or QSG_RHI_BACKEND chooses another.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    halcyra::useNeuStyle();

    halcyra::Platform platform;
    // The app-side services that every plug-in may rely on.
    platform.setHttp(std::make_unique<halcyra::NetworkHttpClient>());
    platform.setDirectories(std::make_unique<halcyra::host::StandardDirectories>());
    halcyra::registerPlugins(platform, halcyra::host::nativePlugins());
    return halcyra::runApplication(platform);
}
