#pragma once

#include <QStringList>
#include <QUrl>

#include <optional>

namespace halcyra {

// What the program was asked for on its command line:
//   --verbose     fine-level log lines of every category
//   --play URL    play that stream address at once (http or https)
struct CommandLine {
    bool verbose = false;
    std::optional<QUrl> playUrl;
    QString error; // non-empty when the arguments were not understood

    static CommandLine parse(const QStringList &arguments);
    bool operator==(const CommandLine &) const = default;
};

// Applies it: verbose logging now, and a start-up hook that plays the address.
void applyCommandLine(const CommandLine &commandLine);

} // namespace halcyra
