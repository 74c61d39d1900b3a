#pragma once

#include <QStringList>
#include <QUrl>

#include <optional>

namespace halcyra {

class Registry;

// What the program was asked for on its command line:
//   --verbose       fine-level log lines of every category
//   --play URL      play that stream address at once (http or https)
//   FILE            play the first station of an M3U or PLS playlist (a path or file:// address)
//   -h, --help      the usage, then end
//   --version       the program's name and version, then end
struct CommandLine {
    bool verbose = false;
    std::optional<QUrl> playUrl;
    QString error; // non-empty when the arguments were not understood

    static CommandLine parse(const QStringList &arguments);
    // The help (or else the version) text when the arguments ask for either. Answered before
    // the window system is reached, so both work in a terminal without a display, and
    // whatever else is on the line (Qt's own options too) does not stand in the way.
    static std::optional<QString> information(const QStringList &arguments, const QString &version);
    static QString usage(const QString &program);
    static QString helpText(const QString &program);
    // "Halcyra Radio 0.1.0"
    static QString versionText(const QString &version);
    // The two lines a terminal shows for arguments that were not understood.
    QString errorText(const QString &program) const;

    bool operator==(const CommandLine &) const = default;
};

// Plays an address given from outside the window (the command line, a second start).
void playAddress(Registry &registry, const QUrl &url);

// Applies it: verbose logging now, and a start-up hook that plays the address.
void applyCommandLine(const CommandLine &commandLine);

} // namespace halcyra
